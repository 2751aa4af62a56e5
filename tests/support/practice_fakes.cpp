#include "support/practice_fakes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yd::test {

int FakePracticeClock::callAfter(qint64 ms, std::function<void()> fn)
{
    const int id = ++m_lastId;
    m_calls.push_back({now + std::max<qint64>(ms, 0), id, std::move(fn)});
    return id;
}

void FakePracticeClock::cancel(int id)
{
    std::erase_if(m_calls, [id](const Call& call) { return call.id == id; });
}

void FakePracticeClock::advance(qint64 ms)
{
    const qint64 target = now + ms;
    for (;;) {
        const auto next =
            std::min_element(m_calls.begin(), m_calls.end(), [](const Call& a, const Call& b) {
                return a.due != b.due ? a.due < b.due : a.id < b.id;
            });
        if (next == m_calls.end() || next->due > target)
            break;
        now = next->due;
        const std::function<void()> fn = std::move(next->fn);
        m_calls.erase(next);
        fn();
    }
    now = target;
}

bool FakePracticeAudio::startCapture()
{
    log << QStringLiteral("startCapture");
    if (!microphone || refuseCapture)
        return false;
    m_capturing = true;
    return true;
}

PracticeTake FakePracticeAudio::stopCapture()
{
    log << QStringLiteral("stopCapture");
    // As a real input may: the last fragment's level comes as the capture closes.
    emit inputLevel(0.5);
    m_capturing = false;
    return attempts.isEmpty() ? silence(1000) : attempts.takeFirst();
}

bool FakePracticeAudio::startPlayback(const PracticeTake& take)
{
    log << QStringLiteral("startPlayback %1").arg(take.durationMs());
    if (refusePlayback)
        return false;
    played.append(take);
    m_playing = true;
    return true;
}

void FakePracticeAudio::stopPlayback()
{
    log << QStringLiteral("stopPlayback");
    m_playing = false;
}

void FakePracticeAudio::finishPlayback()
{
    m_playing = false;
    emit playbackFinished();
}

void FakePracticeAudio::loseDevice()
{
    m_capturing = false;
    m_playing = false;
    emit deviceLost();
}

namespace {

PracticeTake take16(int ms, double amplitude)
{
    PracticeTake take;
    take.format = {2, 16, 48000, 1, 96000};
    const int frames = 48 * ms;
    take.pcm.resize(qsizetype(frames) * 2);
    auto* samples = reinterpret_cast<qint16*>(take.pcm.data());
    for (int i = 0; i < frames; ++i)
        samples[i] = qint16(
            std::lround(32767 * amplitude * std::sin(2 * std::numbers::pi * 300 * i / 48000)));
    return take;
}

} // namespace

PracticeTake FakePracticeAudio::voice(int ms, double rms)
{
    return take16(ms, rms * std::numbers::sqrt2);
}

PracticeTake FakePracticeAudio::silence(int ms)
{
    return take16(ms, 0);
}

} // namespace yd::test
