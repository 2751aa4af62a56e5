// How soon narration sounds again once the sound server is back, by the two ways the program
// could get its sound back after Qt's own back end has given up on the server:
//   in place   the running program's player, on its own connection to the server made anew,
//              asked for a narration the moment the server answers again (its start script
//              has returned): until the first sample is handed to the server; and, on a
//              settled server, from a request until the narration is heard;
//   restart    the program started anew (the measuring build, reader mode: the home window, its
//              first start button, the narration), from its start until its narration is heard.
//              A supervisor would add the time to notice the server and to bring back the
//              window, piece and take.
// Usage: sound_return MEASURED_PROGRAM NARRATION.mp3
// Needs the private sound server of scripts/common.sh (YD_TEST_AUDIO_SERVER): it stops and
// starts it; and a display for the restarted program.
#include "monitor_tap.h"

#include "core/reader/audio_file_player.h"
#include "support/system_faults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace yd;

namespace {

constexpr int kRuns = 5;
constexpr float kLoud = 0.01f; // -40 dBFS: sound, not noise
// Past Qt's own single try to reach the server again, three seconds after losing it.
constexpr int kServerGoneMs = 4000;

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Waits, with events running, until the monitor hears sound after `from`; its arrival or -1.
qint64 waitHeard(const bench::MonitorTap& tap, qint64 from, int timeoutMs)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeoutMs) {
        const qint64 heard = tap.firstSoundNs(from, kLoud);
        if (heard >= 0)
            return heard;
        idle(1);
    }
    return -1;
}

void print(const char* what, std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty()) {
        std::printf("%-58s n/a\n", what);
        return;
    }
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-58s %.1f ms (min %.1f, max %.1f, n=%zu)\n", what, median, values.front(),
                values.back(), n);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3 || !test::privateSoundServerAvailable()) {
        std::fprintf(stderr, "usage: sound_return MEASURED_PROGRAM NARRATION.mp3 (with the "
                             "private sound server of scripts/common.sh)\n");
        return 2;
    }
    const QString program = QString::fromLocal8Bit(argv[1]);
    const QString narration = QString::fromLocal8Bit(argv[2]);

    AudioFilePlayer player;
    player.setVolume(100);
    qint64 written = -1;
    QObject::connect(&player, &AudioFilePlayer::firstSampleWritten,
                     [&written](qint64 ns) { written = ns; });
    player.setUrl(narration);
    idle(1000);
    player.setUrl(QString());

    // The narration is asked for the moment the server answers again. A listener started then
    // hears nothing for a second or more (the restarted null sink's monitor is slow to deliver),
    // so the sound is timed to its first sample handed to the server, and from there until it
    // is heard on a server that has settled.
    std::vector<double> toServer;
    for (int run = 0; run < kRuns; ++run) {
        if (!test::stopSoundServer())
            return 1;
        idle(kServerGoneMs);
        written = -1;
        if (!test::startSoundServer())
            return 1;
        const qint64 serverBack = bench::steadyNowNs();
        player.setUrl(narration);
        QElapsedTimer waited;
        waited.start();
        while (written < 0 && waited.elapsed() < 5000)
            idle(1);
        idle(800);
        player.setUrl(QString());
        if (written >= 0)
            toServer.push_back(double(written - serverBack) / 1e6);
    }
    idle(2000);
    std::vector<double> toHeard;
    {
        bench::MonitorTap tap;
        if (!tap.start())
            return 1;
        for (int run = 0; run < kRuns; ++run) {
            const qint64 from = tap.sampleCount();
            const qint64 request = bench::steadyNowNs();
            player.setUrl(narration);
            const qint64 heard = waitHeard(tap, from, 5000);
            idle(800);
            player.setUrl(QString());
            idle(300);
            if (heard >= 0)
                toHeard.push_back(double(heard - request) / 1e6);
        }
    }

    std::vector<double> restart;
    bench::MonitorTap tap;
    if (!tap.start())
        return 1;
    for (int run = 0; run <= kRuns; ++run) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("YD_BENCH"), QStringLiteral("reader"));
        child.setProcessEnvironment(environment);
        child.setStandardOutputFile(QProcess::nullDevice());
        child.setStandardErrorFile(QProcess::nullDevice());
        const qint64 from = tap.sampleCount();
        const qint64 start = bench::steadyNowNs();
        child.start(program, {});
        const qint64 heard = waitHeard(tap, from, 8000);
        child.waitForFinished(10000);
        if (run > 0 && heard >= 0) // the first is a warm-up of the disk cache
            restart.push_back(double(heard - start) / 1e6);
        idle(300);
    }

    print("in place: server back -> first narration sample sent", toServer);
    print("in place: request -> narration heard", toHeard);
    print("restart: program start -> narration heard", restart);
    return 0;
}
