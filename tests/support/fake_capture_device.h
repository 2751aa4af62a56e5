#pragma once

#include "core/recorder/capture_device.h"

#include <QStringList>

#include <optional>

namespace yd::test {

// Logs every device command with its arguments, in order: "closeAll", "openNew", "seekToStart",
// "setFormat <alignment> <bits> <rate> <channels> <bytes/s>", "record", "stop", "close",
// "position", "playFrom <ms>", "save <path>". Position queries answer positionReply; saves
// succeed unless saveFailure is set.
class FakeCaptureDevice final : public CaptureDevice
{
public:
    void closeAll() override { log << QStringLiteral("closeAll"); }
    void openNew() override { log << QStringLiteral("openNew"); }
    void seekToStart() override { log << QStringLiteral("seekToStart"); }
    void setFormat(const WaveFormat& f) override;
    void record() override { log << QStringLiteral("record"); }
    void stop() override { log << QStringLiteral("stop"); }
    void close() override { log << QStringLiteral("close"); }
    qint32 positionMs() override
    {
        log << QStringLiteral("position");
        return positionReply;
    }
    void playFrom(qint32 ms) override { log << QStringLiteral("playFrom %1").arg(ms); }
    WriteResult save(const QString& path) override
    {
        log << QStringLiteral("save ") + path;
        return saveFailure ? WriteResult(*saveFailure) : WriteResult();
    }
    // The device tells its user that no sound device is there.
    void loseDevice() { reportUnavailable(); }

    // The log since the last call, which it clears.
    QStringList take();

    QStringList log;
    qint32 positionReply = 0;
    // Every save fails with this, when set.
    std::optional<WriteError> saveFailure;
};

} // namespace yd::test
