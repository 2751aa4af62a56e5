// How fast echo practice answers on the default audio devices, through the real player,
// microphone, speaker and timers:
//   - from the end of a pair's narration (the player reporting it heard) until the microphone
//     delivers its first sound;
//   - from the end of the child's pause (the moment its timer was due) until the first sound
//     of the attempt goes to the device.
// The child is a tone played into the output during each pause, which the test server's
// microphone (the output's monitor) records, so every attempt is played back.
// Usage: practice_latency [narration.mp3]   (without a file a generated tone is used)

#include "bench_figures.h"
#include "core/reader/audio_file_player.h"
#include "core/reader/echo_practice.h"
#include "support/audio_probe.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

using namespace yd;
using yd::bench::figures;
using yd::bench::nowNs;
using namespace yd::test;

namespace {

constexpr int kRuns = 2; // of 全文: six pairs each

// The program's own timers, noting when the call that fired last was due.
class TimingClock final : public PracticeClock
{
public:
    qint64 nowMs() const override { return m_clock.nowMs(); }
    QDateTime localTime() const override { return m_clock.localTime(); }
    int callAfter(qint64 ms, std::function<void()> fn) override
    {
        const qint64 due = nowNs() + ms * 1000000;
        return m_clock.callAfter(ms, [this, due, fn = std::move(fn)] {
            lastDueNs = due;
            lastFiredNs = nowNs();
            fn();
        });
    }
    void cancel(int id) override { m_clock.cancel(id); }

    qint64 lastDueNs = -1;
    qint64 lastFiredNs = -1;

private:
    QtPracticeClock m_clock;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString narration = app.arguments().value(1);
    if (narration.isEmpty()) {
        narration = dir.filePath(QStringLiteral("tone.mp3"));
        if (!writeTone(narration, 660, 0.8, 44100, 1, SoundFileKind::Mp3)) {
            std::fprintf(stderr, "cannot write the narration\n");
            return 1;
        }
    }
    if (!QFileInfo(narration).isFile()) {
        std::fprintf(stderr, "no such file: %s\n", qPrintable(narration));
        return 1;
    }
    for (int k = 1; k <= 6; ++k) {
        const QString folder = dir.filePath(QStringLiteral("app/mp3/1/%1").arg(k));
        if (!QDir().mkpath(folder) || !QFile::copy(narration, folder + QStringLiteral("/1.mp3"))) {
            std::fprintf(stderr, "cannot lay out the narration\n");
            return 1;
        }
    }
    if (!captureDelivers()) {
        std::fprintf(stderr, "the default input delivers nothing\n");
        return 1;
    }

    AudioFilePlayer player;
    player.setVolume(100);
    QtPracticeAudio audio;
    TimingClock clock;
    std::vector<double> toCapture;
    std::vector<double> toPlayback;
    std::vector<double> timerLate;
    qint64 narrationEndedNs = -1;
    // Connected before the practice, so it notes the moment before the practice acts on it.
    QObject::connect(&player, &MediaPlayer::stateChanged, [&](MediaPlayer::State state) {
        if (state == MediaPlayer::State::Stopped)
            narrationEndedNs = nowNs();
    });
    QObject::connect(&audio, &QtPracticeAudio::firstFramesCaptured, [&](qint64 ns) {
        if (narrationEndedNs >= 0)
            toCapture.push_back((ns - narrationEndedNs) / 1e6);
        narrationEndedNs = -1;
    });
    QObject::connect(&audio, &QtPracticeAudio::firstSampleWritten, [&](qint64 ns) {
        toPlayback.push_back((ns - clock.lastDueNs) / 1e6);
        timerLate.push_back((clock.lastFiredNs - clock.lastDueNs) / 1e6);
    });

    EchoPractice practice(player, audio, clock);
    std::unique_ptr<TonePlayer> child;
    QObject::connect(&practice, &EchoPractice::changed, [&] {
        std::fprintf(stderr, "phase %d at %.0f\n", int(practice.phase()), nowNs() / 1e6);
        if (practice.phase() == EchoPractice::Phase::YourTurn && !child)
            child = std::make_unique<TonePlayer>(1000, 0.5);
        else if (practice.phase() != EchoPractice::Phase::YourTurn)
            child.reset();
    });
    const PracticeInputs inputs{AppFolder(dir.filePath(QStringLiteral("app"))),
                                yd::Player::numbered(1),
                                PieceAddress{Volume::Upper, 1, *GroupCode::fromNumber(10)}};
    for (int run = 0; run < kRuns; ++run) {
        // A plain event loop, as in the program: QTest's waiting sleeps between its rounds of
        // events and would add its naps to every figure.
        QEventLoop loop;
        QObject::connect(&practice, &EchoPractice::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        practice.start(inputs);
        loop.exec();
        if (practice.phase() != EchoPractice::Phase::Done) {
            std::fprintf(stderr, "practice did not come to its end\n");
            return 1;
        }
    }
    std::printf("practice_latency, %s, file %s, %d pairs\n\n",
                qPrintable(QDate::currentDate().toString(Qt::ISODate)),
                qPrintable(QFileInfo(narration).fileName()), 6 * kRuns);
    std::printf("%-58s %s\n", "EchoPractice narration end -> capture running",
                qPrintable(figures(toCapture)));
    std::printf("%-58s %s\n", "EchoPractice pause end -> first sample of the attempt",
                qPrintable(figures(toPlayback)));
    std::printf("%-58s %s\n", "  of which the pause's timer firing late",
                qPrintable(figures(timerLate)));
    return 0;
}
