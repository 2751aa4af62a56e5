#pragma once

#include <QAudio>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QIODevice;

namespace yd {

// The default output or input as the sound system found it when asked. Qt's back end names its
// device; other back ends play on the sound server's default, and only say whether there is one.
struct SoundEndpoint
{
    bool present = false;
    QAudioDevice qtDevice;

    friend bool operator==(const SoundEndpoint&, const SoundEndpoint&) = default;
};

// A stream to the output. It belongs to the thread that opened it; its state changes are
// reported there. Push mode: start() gives a device to write to, bytesFree() says how much it
// takes now. Pull mode: start(source) reads the source on its own until the source runs dry.
// A stream that failed (its device or the sound server went away) stays failed: it reports
// StoppedState with an error, and a new stream is opened for the next sound.
class SoundOutput : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QAudioFormat format() const = 0;
    // How much sound the device holds ahead of what is heard, in bytes; asked before start().
    // The device may grant less.
    virtual void setBufferSize(qsizetype bytes) = 0;
    // Null, with error() set, when the stream could not be opened.
    virtual QIODevice* start() = 0;
    virtual void start(QIODevice* source) = 0;
    // Ends the stream at once; whatever was not heard yet is dropped.
    virtual void stop() = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // What may be written now without blocking; negative when the stream has failed.
    virtual qint64 bytesFree() const = 0;
    // How much of the written sound has been heard, in microseconds.
    virtual qint64 processedUSecs() const = 0;
    // Linear gain, 0..1, applied to what is written from now on.
    virtual void setVolume(qreal gain) = 0;
    virtual QAudio::State state() const = 0;
    virtual QAudio::Error error() const = 0;

signals:
    void stateChanged(QAudio::State state);
};

// A stream from the input in push mode: start() gives a device that signals readyRead as sound
// arrives. Belongs to the thread that opened it, as SoundOutput does.
class SoundInput : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QAudioFormat format() const = 0;
    // The size of the fragments in which sound arrives, in bytes; asked before start().
    virtual void setBufferSize(qsizetype bytes) = 0;
    // Null, with error() set, when the stream could not be opened.
    virtual QIODevice* start() = 0;
    virtual void stop() = 0;
    virtual QAudio::State state() const = 0;
    virtual QAudio::Error error() const = 0;

signals:
    void stateChanged(QAudio::State state);
};

// The platform's sound: where the default output and input are, which formats they take, and
// streams to and from them. Endpoints are asked for on the thread that owns the system; streams
// may be opened on any thread and belong to it.
//
// Where sound goes through a sound server (PulseAudio on Linux), the system also tells when the
// server went away and when it is back; it reaches the server again on its own, and streams
// opened after that play. Elsewhere it never reports either.
class SoundSystem : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual SoundEndpoint output() const = 0;
    virtual SoundEndpoint input() const = 0;
    virtual bool isFormatSupported(const SoundEndpoint& endpoint,
                                   const QAudioFormat& format) const = 0;
    virtual QAudioFormat preferredFormat(const SoundEndpoint& endpoint) const = 0;
    // Null when the endpoint is not present.
    virtual std::unique_ptr<SoundOutput> openOutput(const SoundEndpoint& endpoint,
                                                    const QAudioFormat& format) = 0;
    virtual std::unique_ptr<SoundInput> openInput(const SoundEndpoint& endpoint,
                                                  const QAudioFormat& format) = 0;
    // The sound server went away and has not been reached again yet.
    bool reconnecting() const { return m_reconnecting; }

signals:
    void serverLost();
    void serverBack();

protected:
    // On the system's own thread: records the change and reports it.
    void setReconnecting(bool reconnecting);

private:
    bool m_reconnecting = false;
};

// The sound system of this platform, made at the first call and kept for the whole run; on
// Linux it plays through the sound server's own client library, elsewhere through Qt.
SoundSystem& platformSoundSystem();

// Qt Multimedia's devices and streams. Devices are looked up at each use, so a headset plugged
// in later is picked up; tests hand in null devices to stand for a machine without sound.
class QtSoundSystem final : public SoundSystem
{
    Q_OBJECT

public:
    using DeviceSource = std::function<QAudioDevice()>;

    // Without a source, the default device of Qt's back end.
    explicit QtSoundSystem(DeviceSource input = {}, DeviceSource output = {},
                           QObject* parent = nullptr);

    SoundEndpoint output() const override;
    SoundEndpoint input() const override;
    bool isFormatSupported(const SoundEndpoint& endpoint,
                           const QAudioFormat& format) const override;
    QAudioFormat preferredFormat(const SoundEndpoint& endpoint) const override;
    std::unique_ptr<SoundOutput> openOutput(const SoundEndpoint& endpoint,
                                            const QAudioFormat& format) override;
    std::unique_ptr<SoundInput> openInput(const SoundEndpoint& endpoint,
                                          const QAudioFormat& format) override;

private:
    DeviceSource m_input;
    DeviceSource m_output;
};

// What the user is told when nothing can sound: that the sound server is being reached again
// while it is, otherwise that there is no sound device.
QString soundUnavailableNotice();
// "声音服务断开了，正在重新连接…" and "声音恢复了。"
QString soundServerLostNotice();
QString soundServerBackNotice();

} // namespace yd
