#pragma once

#include "recorder/capture_device.h"

#include <QStringList>

namespace yd::test {

// Logs every device command with its arguments, in order: "closeAll", "openNew", "seekToStart",
// "setFormat <alignment> <bits> <rate> <channels> <bytes/s>", "record", "stop", "close",
// "position", "playFrom <ms>", "save <path>". Position queries answer positionReply.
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
    bool save(const QString& path) override
    {
        log << QStringLiteral("save ") + path;
        return true;
    }

    // The log since the last call, which it clears.
    QStringList take();

    QStringList log;
    qint32 positionReply = 0;
};

} // namespace yd::test
