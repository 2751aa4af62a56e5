#pragma once

#include "core/reader/practice_devices.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace yd::test {

// A clock that stands still until a test moves it: advance() runs the calls that fall due on
// the way, in time order, each at its own moment.
class FakePracticeClock final : public PracticeClock
{
public:
    qint64 nowMs() const override { return now; }
    QDateTime localTime() const override { return startTime.addMSecs(now); }
    int callAfter(qint64 ms, std::function<void()> fn) override;
    void cancel(int id) override;

    void advance(qint64 ms);
    // Calls waiting to fire.
    int pending() const { return int(m_calls.size()); }

    qint64 now = 0;
    QDateTime startTime{QDate(2025, 3, 14), QTime(16, 5, 0)};

private:
    struct Call
    {
        qint64 due = 0;
        int id = 0;
        std::function<void()> fn;
    };
    std::vector<Call> m_calls;
    int m_lastId = 0;
};

// A microphone and speaker that a test plays the part of. Logs every command in order:
// "startCapture", "stopCapture", "startPlayback <ms>", "stopPlayback". What the child says on
// each attempt is taken from `attempts` in turn; once they run out, attempts are silent.
class FakePracticeAudio final : public PracticeAudio
{
public:
    bool hasMicrophone() const override { return microphone; }
    bool startCapture() override;
    PracticeTake stopCapture() override;
    bool isCapturing() const override { return m_capturing; }
    bool startPlayback(const PracticeTake& take) override;
    void stopPlayback() override;
    bool isPlaying() const override { return m_playing; }

    // The attempt has been heard to its end.
    void finishPlayback();
    // The device goes away: whatever ran ends, and the loss is reported.
    void loseDevice();
    // The child is this loud now (RMS of full scale).
    void speak(double rms) { emit inputLevel(rms); }

    // 48 kHz mono 16-bit: a 300 Hz voice at the given RMS, or silence.
    static PracticeTake voice(int ms, double rms = 0.1);
    static PracticeTake silence(int ms);

    bool microphone = true;
    bool refuseCapture = false;
    bool refusePlayback = false;
    QList<PracticeTake> attempts;
    QList<PracticeTake> played;
    QStringList log;

private:
    bool m_capturing = false;
    bool m_playing = false;
};

} // namespace yd::test
