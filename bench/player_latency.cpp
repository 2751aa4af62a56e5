// How fast the player answers, on the default audio output, with QMediaPlayer beside it in the
// same run:
//   - from a request (setUrl, or a six-item playlist and play) until the first sample is handed
//     to the device, and until the sound shows up on the output's monitor; setUrl also with
//     the tempo at 0.75 (慢速);
//   - the silence between two queued files, measured in the monitor recording;
//   - the CPU the program uses while nothing plays;
//   - QMediaPlayer from setSource/play until its position first moves and until its sound shows
//     up on the monitor.
// Usage: player_latency [file.mp3]   (without a file a generated tone is used)
// Needs a sound server whose default sink has a monitor that can be recorded, such as the
// null sink the test script starts.

#include "bench_figures.h"
#include "monitor_tap.h"

#include "core/reader/audio_file_player.h"
#include "support/audio_probe.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QAudioSink>
#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace yd;
using yd::bench::figures;
using yd::bench::nowNs;
using namespace yd::test;

namespace {

constexpr int kRuns = 7;
constexpr float kLoud = 0.01f; // -40 dBFS: sound, not noise

struct Figures
{
    std::vector<double> values;

    void add(double v) { values.push_back(v); }
    QString text() const { return figures(values); }
};

void print(const QString& what, const QString& value)
{
    std::printf("%-58s %s\n", qPrintable(what), qPrintable(value));
    std::fflush(stdout);
}

void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// An endless silent stream that keeps the sink running: an idle null sink renders in large
// blocks, and its monitor then delivers sound in bursts.
class Silence final : public QIODevice
{
public:
    Silence() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return 1 << 20; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        std::fill_n(data, max, 0);
        return max;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

class KeepAlive
{
public:
    KeepAlive()
    {
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(2);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
        m_sink->setBufferSize(format.bytesForDuration(40000));
        m_sink->start(&m_silence);
    }
    ~KeepAlive() { m_sink->stop(); }

private:
    Silence m_silence;
    std::unique_ptr<QAudioSink> m_sink;
};

// Time from the request to the moment the monitor delivered the block with the first sound.
double soundDelayMs(const bench::MonitorTap& monitor, qint64 fromSample, qint64 requestNs)
{
    const qint64 arrived = monitor.firstSoundNs(fromSample, kLoud);
    return arrived < 0 ? -1 : (arrived - requestNs) / 1e6;
}

struct Latency
{
    Figures toDevice;
    Figures toMonitor;
};

Latency measureStarts(AudioFilePlayer& player, bench::MonitorTap& recorder,
                      const std::function<void()>& request)
{
    Latency result;
    qint64 written = -1;
    const auto connection = QObject::connect(&player, &AudioFilePlayer::firstSampleWritten,
                                             [&written](qint64 ns) { written = ns; });
    for (int run = 0; run <= kRuns; ++run) {
        written = -1;
        const qint64 fromSample = recorder.sampleCount();
        const qint64 start = nowNs();
        request();
        (void)QTest::qWaitFor([&] { return written >= 0; }, 3000); // a miss shows as -1
        idle(500);
        player.setUrl(QString());
        const double toDevice = written < 0 ? -1 : (written - start) / 1e6;
        if (run > 0) { // the first is a warm-up: the monitor recording may not have settled
            result.toDevice.add(toDevice);
            result.toMonitor.add(soundDelayMs(recorder, fromSample, start));
        }
        idle(300);
    }
    QObject::disconnect(connection);
    return result;
}

Figures measureGaps(AudioFilePlayer& player, bench::MonitorTap& recorder, const QString& first,
                    const QString& second)
{
    Figures gaps;
    for (int run = 0; run < kRuns; ++run) {
        const qint64 fromSample = recorder.sampleCount();
        player.newPlaylist(QStringLiteral("wav"));
        player.insertItem(0, first);
        player.insertItem(1, second);
        player.play();
        const bool ended =
            QTest::qWaitFor([&] { return player.state() == MediaPlayer::State::Playing; }, 3000) &&
            QTest::qWaitFor([&] { return player.state() == MediaPlayer::State::Stopped; }, 5000);
        idle(300);
        gaps.add(ended ? recorder.longestSilenceMs(fromSample, kLoud) : -1);
    }
    return gaps;
}

struct Reference
{
    Figures toPosition;
    Figures toMonitor;
};

Reference measureQMediaPlayer(const QString& file, bench::MonitorTap& recorder)
{
    Reference result;
    QMediaPlayer player;
    QAudioOutput output;
    output.setVolume(1.0f);
    player.setAudioOutput(&output);
    qint64 moved = -1;
    QObject::connect(&player, &QMediaPlayer::positionChanged, [&moved](qint64 position) {
        if (position > 0 && moved < 0)
            moved = nowNs();
    });
    for (int run = 0; run < kRuns; ++run) {
        moved = -1;
        const qint64 fromSample = recorder.sampleCount();
        const qint64 start = nowNs();
        player.setSource(QUrl::fromLocalFile(file));
        player.play();
        (void)QTest::qWaitFor([&] { return moved >= 0; }, 3000); // a miss shows as -1
        idle(500);
        player.stop();
        player.setSource(QUrl());
        result.toPosition.add(moved < 0 ? -1 : (moved - start) / 1e6);
        result.toMonitor.add(soundDelayMs(recorder, fromSample, start));
        idle(300);
    }
    return result;
}

// QMediaPlayer runs in a child process per backend: each starts cold, and a backend that
// crashes (GStreamer without its plugins does) costs only its own rows.
int runReference(const QString& file)
{
    KeepAlive keepAlive;
    bench::MonitorTap recorder;
    if (!recorder.start()) {
        std::fprintf(stderr, "%s\n", recorder.error().c_str());
        return 1;
    }
    const Reference reference = measureQMediaPlayer(file, recorder);
    const QString backend = qEnvironmentVariable("QT_MEDIA_BACKEND");
    print(QStringLiteral("QMediaPlayer (%1) play -> position first > 0").arg(backend),
          reference.toPosition.text());
    print(QStringLiteral("QMediaPlayer (%1) play -> sound on the monitor").arg(backend),
          reference.toMonitor.text());
    return 0;
}

void printReference(const QString& program, const QString& file, const QString& backend)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_MEDIA_BACKEND"), backend);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QStringLiteral("--reference"), file});
    const bool finished = child.waitForFinished(120000);
    std::fputs(child.readAllStandardOutput().constData(), stdout);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    if (!finished || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        print(QStringLiteral("QMediaPlayer (%1)").arg(backend),
              finished ? QStringLiteral("n/a: crashed or failed") : QStringLiteral("n/a: hung"));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == u"--reference")
        return runReference(args.at(2));

    QTemporaryDir dir;
    const QString wavA = dir.filePath(QStringLiteral("a.wav"));
    const QString wavB = dir.filePath(QStringLiteral("b.wav"));
    const QString mp3A = dir.filePath(QStringLiteral("a.mp3"));
    const QString mp3B = dir.filePath(QStringLiteral("b.mp3"));
    bool written = writeTone(wavA, 880, 0.5, 48000, 2, SoundFileKind::Wav16) &&
                   writeTone(wavB, 880, 0.5, 48000, 2, SoundFileKind::Wav16) &&
                   writeTone(mp3A, 880, 0.5, 44100, 1, SoundFileKind::Mp3) &&
                   writeTone(mp3B, 880, 0.5, 44100, 1, SoundFileKind::Mp3);
    if (!written) {
        std::fprintf(stderr, "cannot write the tone files\n");
        return 1;
    }
    const QString file = args.size() > 1 ? QFileInfo(args.at(1)).absoluteFilePath() : mp3A;
    if (!QFileInfo::exists(file)) {
        std::fprintf(stderr, "no such file: %s\n", qPrintable(file));
        return 1;
    }

    AudioFilePlayer player;
    player.setVolume(100);
    // The very first request, before anything in this process has talked to the sound server,
    // as when the program's first piece starts.
    qint64 firstWritten = -1;
    const auto connection = QObject::connect(&player, &AudioFilePlayer::firstSampleWritten,
                                             [&firstWritten](qint64 ns) { firstWritten = ns; });
    const qint64 coldStart = nowNs();
    player.setUrl(file);
    const bool sounded = QTest::qWaitFor([&] { return firstWritten >= 0; }, 3000);
    QObject::disconnect(connection);
    player.setUrl(QString());

    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull() || !sounded) {
        std::fprintf(stderr, "no audio output device\n");
        return 1;
    }
    std::printf("player_latency, %s, output \"%s\", file %s\n",
                qPrintable(QDate::currentDate().toString(Qt::ISODate)),
                qPrintable(output.description()), qPrintable(QFileInfo(file).fileName()));
    std::printf("medians over %d runs\n\n", kRuns);
    print(QStringLiteral("AudioFilePlayer first request of the process (cold)"),
          QStringLiteral("%1 ms").arg((firstWritten - coldStart) / 1e6, 0, 'f', 1));

    auto keepAlive = std::make_unique<KeepAlive>();
    auto recorder = std::make_unique<bench::MonitorTap>();
    if (!recorder->start()) {
        std::fprintf(stderr, "%s\n", recorder->error().c_str());
        return 1;
    }
    const Latency single = measureStarts(player, *recorder, [&] { player.setUrl(file); });
    print(QStringLiteral("AudioFilePlayer setUrl -> first sample to device"),
          single.toDevice.text());
    // 慢速: the same start with the narration stretched to 0.75 of its tempo.
    player.setTempo(0.75);
    const Latency slowed = measureStarts(player, *recorder, [&] { player.setUrl(file); });
    player.setTempo(1.0);
    print(QStringLiteral("AudioFilePlayer setUrl at tempo 0.75 -> first sample"),
          slowed.toDevice.text());
    const Latency list = measureStarts(player, *recorder, [&] {
        player.newPlaylist(QStringLiteral("wav"));
        for (int k = 0; k < 6; ++k)
            player.insertItem(player.currentPlaylistCount(), file);
        player.play();
    });
    print(QStringLiteral("AudioFilePlayer 6-item playlist -> first sample to device"),
          list.toDevice.text());
    print(QStringLiteral("AudioFilePlayer setUrl -> sound on the monitor"),
          single.toMonitor.text());
    // The floor: a bare libpulse stream, opened as the player opens one for every narration.
    for (const int target : {20, 500}) {
        Figures bare;
        for (int run = 0; run <= kRuns; ++run) {
            const double ms = bench::bareStreamToMonitorMs(*recorder, target);
            if (run > 0)
                bare.add(ms);
            idle(300);
        }
        print(QStringLiteral("bare libpulse stream, %1 ms buffer -> sound on monitor").arg(target),
              bare.text());
    }
    print(QStringLiteral("AudioFilePlayer gap between queued wav files"),
          measureGaps(player, *recorder, wavA, wavB).text());
    print(QStringLiteral("AudioFilePlayer gap between queued mp3 files"),
          measureGaps(player, *recorder, mp3A, mp3B).text());

    // Nothing but the stopped player left in the process.
    recorder.reset();
    keepAlive.reset();
    idle(500);
    const std::clock_t before = std::clock();
    idle(3000);
    const double cpuMs = double(std::clock() - before) * 1000.0 / CLOCKS_PER_SEC;
    print(QStringLiteral("CPU used over 3 s with the player stopped"),
          QStringLiteral("%1 ms").arg(cpuMs, 0, 'f', 1));

    for (const char* backend : {"gstreamer", "ffmpeg"})
        printReference(app.applicationFilePath(), file, QString::fromLatin1(backend));
    return 0;
}
