#pragma once

#include "core/common/sound_streams.h"
#include "core/recorder/capture_device.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace yd {

// Time as echo practice sees it: a monotonic clock, the wall clock that dates the takes, and
// one-shot calls. Tests put a clock of their own in its place and run a whole practice at once.
class PracticeClock
{
public:
    virtual ~PracticeClock() = default;
    virtual qint64 nowMs() const = 0;
    virtual QDateTime localTime() const = 0;
    // Calls fn once, ms from now, unless cancelled; the id is never 0.
    virtual int callAfter(qint64 ms, std::function<void()> fn) = 0;
    // An id that has fired or was cancelled already is ignored.
    virtual void cancel(int id) = 0;
};

// On the event loop, with precise timers: the end of a pause must not come late by the 5 %
// that a coarse timer allows.
class QtPracticeClock final : public QObject, public PracticeClock
{
    Q_OBJECT

public:
    explicit QtPracticeClock(QObject* parent = nullptr);
    ~QtPracticeClock() override;

    qint64 nowMs() const override;
    QDateTime localTime() const override;
    int callAfter(qint64 ms, std::function<void()> fn) override;
    void cancel(int id) override;

private:
    std::map<int, QTimer*> m_timers;
    int m_lastId = 0;
};

// One attempt of the child, as recorded: PCM frames in the machine's byte order.
struct PracticeTake
{
    WaveFormat format;
    QByteArray pcm;

    bool isEmpty() const { return format.alignment <= 0 || pcm.size() < format.alignment; }
    qint64 durationMs() const;
};

// The loudness of PCM frames in one of the storable wave formats, every channel together, as
// RMS of full scale (0 silent, about 0.707 a full-scale sine).
double rmsLevel(const WaveFormat& format, QByteArrayView pcm);

// The loudest 50 ms stretch of a take, as RMS of full scale: a word said anywhere in the take
// shows, however much silence lies around it.
double loudestLevel(const PracticeTake& take);

// The child's side of practice: a microphone that records one attempt into memory while it
// reports how loud it is, and a speaker that plays the attempt back from memory. One attempt at
// a time; capture and playback never run together.
class PracticeAudio : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Whether a microphone is there; asked as practice starts.
    virtual bool hasMicrophone() const = 0;
    // Starts recording a new attempt. False when nothing can be recorded; nothing runs then.
    virtual bool startCapture() = 0;
    // Ends the attempt and closes the microphone; what was captured comes back.
    virtual PracticeTake stopCapture() = 0;
    virtual bool isCapturing() const = 0;
    // Plays the take at once. False when no sound can be played; nothing runs then.
    virtual bool startPlayback(const PracticeTake& take) = 0;
    virtual void stopPlayback() = 0;
    virtual bool isPlaying() const = 0;

signals:
    // While capturing: the loudness of the sound that just came in, as RMS of full scale 0..1.
    void inputLevel(double rms);
    // The take has been played to its end.
    void playbackFinished();
    // The microphone or the speaker went away while in use; whatever ran has ended.
    void deviceLost();
};

// Records from the default input and plays on the default output of the sound system, mono
// 16-bit at 48 kHz where the device takes it (the device's own rate otherwise). Capture comes
// in small fragments, so the first sound and the level arrive within tens of milliseconds;
// playback writes the first of the take to the device within the call that starts it.
class QtPracticeAudio final : public PracticeAudio
{
    Q_OBJECT

public:
    using DeviceSource = std::function<QAudioDevice()>;

    // The devices are looked up at each use, so a headset plugged in later is picked up.
    // Without sources, the platform's sound system; with them, Qt's devices they name: tests
    // hand in null devices to stand for a machine without sound hardware.
    explicit QtPracticeAudio(DeviceSource input = {}, DeviceSource output = {},
                             QObject* parent = nullptr);
    // On the given sound system, which outlives this.
    explicit QtPracticeAudio(SoundSystem& sound, QObject* parent = nullptr);
    ~QtPracticeAudio() override;

    bool hasMicrophone() const override;
    bool startCapture() override;
    PracticeTake stopCapture() override;
    bool isCapturing() const override { return m_source != nullptr; }
    bool startPlayback(const PracticeTake& take) override;
    void stopPlayback() override;
    bool isPlaying() const override { return m_sink != nullptr; }

signals:
    // Moments in nanoseconds of std::chrono::steady_clock, for measuring how fast practice
    // answers: the first captured sound of an attempt arrived; the first sound of a playback
    // went to the device.
    void firstFramesCaptured(qint64 steadyClockNs);
    void firstSampleWritten(qint64 steadyClockNs);

private:
    void drainInput(bool reportLevel);
    void onSourceState();
    void endCapture();
    void feedOutput();
    void onSinkState();

    // The platform's, looked up at the first use: a practice that never sounds never starts it.
    SoundSystem& sound() const;

    std::unique_ptr<SoundSystem> m_ownSound;
    mutable SoundSystem* m_sound = nullptr;
    WaveFormat m_wave;
    QByteArray m_take;
    bool m_awaitingFirstFrames = false;
    std::unique_ptr<SoundInput> m_source;
    // Owned by the source, which deletes it on its own when the sound server goes away.
    QPointer<QIODevice> m_sourceIo;
    // Counts captures, so that the loss of one is never taken for the loss of the next.
    quint64 m_capture = 0;

    std::unique_ptr<SoundOutput> m_sink;
    QIODevice* m_sinkIo = nullptr; // owned by the sink
    QTimer* m_feedTimer = nullptr;
    QByteArray m_playing;    // the take being played
    qint64 m_playedUpTo = 0; // bytes of it handed to the sink
    qint64 m_playingUs = 0;  // its length
    quint64 m_playback = 0;  // counts playbacks, as m_capture counts captures
};

} // namespace yd
