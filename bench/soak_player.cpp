// Plays one unbroken tone through the player for a long time and listens on the sink's monitor
// for any break in it: an underrun, however short, is a stretch of silence in the middle of the
// tone. bench/soak runs it with every processor kept busy.
//   soak_player MINUTES [WAV_FOLDER]
// The tone is cut into 30-second files at 22.05 kHz mono, the narration's form, queued as one
// playlist: the decoder, the resampler and the change from file to file all run as they do for
// narration. Prints the minutes heard, the breaks found and the longest one.
#include "monitor_tap.h"

#include "core/reader/audio_file_player.h"
#include "support/audio_probe.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

using namespace yd;

namespace {

constexpr int kFileSeconds = 30;
constexpr int kRate = 22050;
constexpr float kLevel = 0.01f; // -40 dBFS: the tone, not silence
// A run of silence longer than this inside the tone is a break a listener could hear.
constexpr double kBreakMs = 1.0;

struct Breaks
{
    int count = 0;
    double longestMs = 0;
    double heardSeconds = 0;
};

Breaks findBreaks(const std::vector<float>& samples)
{
    Breaks breaks;
    size_t first = samples.size();
    size_t last = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::fabs(samples[i]) >= kLevel) {
            first = std::min(first, i);
            last = i;
        }
    }
    if (first >= samples.size())
        return breaks;
    breaks.heardSeconds = double(last - first) / bench::MonitorTap::kRate;
    size_t run = 0;
    for (size_t i = first; i <= last + 1 && i < samples.size(); ++i) {
        if (std::fabs(samples[i]) < kLevel) {
            ++run;
            continue;
        }
        const double ms = double(run) * 1000.0 / bench::MonitorTap::kRate;
        if (ms > kBreakMs) {
            ++breaks.count;
            breaks.longestMs = std::max(breaks.longestMs, ms);
            std::printf("soak-break-at-s %.3f %.2f ms\n",
                        double(i - run - first) / bench::MonitorTap::kRate, ms);
        }
        run = 0;
    }
    return breaks;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int minutes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    QTemporaryDir scratch;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    const int files = (minutes * 60 + kFileSeconds - 1) / kFileSeconds;
    QStringList playlist;
    for (int i = 0; i < files; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("tone%1.wav").arg(i));
        // 440 Hz fits a whole number of periods in each file: no step where files meet.
        if (!test::writeTone(path, 440, kFileSeconds, kRate, 1, test::SoundFileKind::Wav16, 0.4)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        playlist.append(path);
    }

    bench::MonitorTap monitor;
    if (!monitor.start()) {
        std::fprintf(stderr, "%s\n", monitor.error().c_str());
        return 1;
    }
    AudioFilePlayer player;
    player.setVolume(100);
    const int64_t from = monitor.sampleCount();
    player.newPlaylist(QStringLiteral("soak"));
    for (const QString& path : std::as_const(playlist))
        player.insertItem(player.currentPlaylistCount(), path);
    bool started = false;
    QObject::connect(&player, &MediaPlayer::stateChanged, &app, [&](MediaPlayer::State state) {
        if (state == MediaPlayer::State::Playing)
            started = true;
        else if (started && state == MediaPlayer::State::Stopped)
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
    });
    player.play();
    // Ends even if the player never reports its end.
    QTimer::singleShot((files * kFileSeconds + 30) * 1000, &app, &QCoreApplication::quit);
    app.exec();

    const Breaks breaks = findBreaks(monitor.samples(from));
    std::printf("soak-minutes-heard %.2f\n", breaks.heardSeconds / 60.0);
    std::printf("soak-breaks %d\n", breaks.count);
    std::printf("soak-longest-break-ms %.2f\n", breaks.longestMs);
    return breaks.heardSeconds >= files * kFileSeconds - 1 && breaks.count == 0 ? 0 : 1;
}
