#pragma once

#include "core/common/sound_streams.h"
#include "core/recorder/capture_device.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QBuffer>
#include <QByteArray>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace yd {

// The recording element on the sound system: records from the default audio input into memory
// and plays the take on the default output. Opening fails on a machine without an audio input,
// after which every command is refused, as a missing wave device would refuse it. A sound
// server that goes away during a take ends it, keeping what had arrived; every command stays
// safe afterwards, and the next recording opens the device afresh.
class QtCaptureDevice final : public QObject, public CaptureDevice
{
    Q_OBJECT

public:
    using DeviceSource = std::function<QAudioDevice()>;

    // The devices are looked up at each use, so a headset plugged in later is picked up.
    // Without sources, the platform's sound system; with them, Qt's devices they name: tests
    // hand in null devices to stand for a machine without sound hardware.
    explicit QtCaptureDevice(DeviceSource input = {}, DeviceSource output = {},
                             QObject* parent = nullptr);
    // On the given sound system, which outlives this.
    explicit QtCaptureDevice(SoundSystem& sound, QObject* parent = nullptr);
    ~QtCaptureDevice() override;

    void closeAll() override;
    void openNew() override;
    void seekToStart() override;
    void setFormat(const WaveFormat& format) override;
    void record() override;
    void stop() override;
    void close() override;
    qint32 positionMs() override;
    void playFrom(qint32 positionMs) override;
    WriteResult save(const QString& path) override;

signals:
    // The first captured sound of a recording arrived, at this moment in nanoseconds of
    // std::chrono::steady_clock. For measuring how fast recording answers.
    void firstFramesCaptured(qint64 steadyClockNs);

private:
    void drainInput();
    void onSourceState();
    void onSinkState();
    void endRecording();
    void endPlayback();
    void release();
    qint64 takeFrames() const;
    qint64 playbackFrame() const;

    // The platform's, looked up at the first use: a recorder that never opens never starts it.
    SoundSystem& sound();

    std::unique_ptr<SoundSystem> m_ownSound;
    SoundSystem* m_sound = nullptr;
    bool m_open = false;
    bool m_awaitingFirstFrames = false;
    WaveFormat m_wave;
    QAudioFormat m_format; // invalid until the device accepted a format
    QByteArray m_take;
    qint64 m_positionFrames = 0;

    std::unique_ptr<SoundInput> m_source;
    // Owned by the source, which deletes it on its own when the sound server goes away.
    QPointer<QIODevice> m_sourceIo;
    std::unique_ptr<SoundOutput> m_sink;
    QBuffer m_playBuffer;
    qint64 m_playStartFrame = 0;
};

} // namespace yd
