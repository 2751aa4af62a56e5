#pragma once

#include "core/common/sound_streams.h"

namespace yd::test {

// A sound system with no devices whose server a test takes away and brings back.
class FakeSoundSystem final : public SoundSystem
{
public:
    SoundEndpoint output() const override { return {}; }
    SoundEndpoint input() const override { return {}; }
    bool isFormatSupported(const SoundEndpoint&, const QAudioFormat&) const override
    {
        return false;
    }
    QAudioFormat preferredFormat(const SoundEndpoint&) const override { return {}; }
    std::unique_ptr<SoundOutput> openOutput(const SoundEndpoint&, const QAudioFormat&) override
    {
        return nullptr;
    }
    std::unique_ptr<SoundInput> openInput(const SoundEndpoint&, const QAudioFormat&) override
    {
        return nullptr;
    }

    void loseServer() { setReconnecting(true); }
    void bringServerBack() { setReconnecting(false); }
};

} // namespace yd::test
