// How fast the windows answer a child's press, measured inside the real program's windows on
// the default audio devices:
//   - a start button on the home window until the first narration sample goes to the device,
//     and until the narration is heard: its first sound (-40 dBFS) on the sink's monitor;
//   - 下一首 in the reader likewise;
//   - 录  音 in the recorder until the first captured sound arrives.
// Usage: reader_latency APP_FOLDER   (a laid-out application folder; its state file is set to
// player 1, 上卷, 全部朗读 first so that every press has a piece to play)
#include "bench_doubles.h"
#include "bench_figures.h"
#include "monitor_tap.h"

#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/reader/audio_file_player.h"
#include "core/recorder/qt_capture_device.h"
#include "gui/app/app_controller.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"
#include "gui/recorder/recorder_window.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace yd;
using yd::bench::figures;
using yd::bench::nowNs;

using yd::bench::MemorySettings;
using yd::bench::NoPages;

namespace {

constexpr int kRuns = 7;

void press(QWidget* window, const char* name)
{
    auto* button = window ? window->findChild<QPushButton*>(QString::fromLatin1(name)) : nullptr;
    if (!button) {
        std::fprintf(stderr, "no button %s\n", name);
        std::exit(1);
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// Milliseconds from the press until the signal's time stamp; -1 when it never came.
template <typename Sender, typename Signal>
double timeUntil(Sender* sender, Signal signal, const std::function<void()>& action)
{
    qint64 at = -1;
    const auto connection = QObject::connect(sender, signal, [&at](qint64 ns) {
        if (at < 0)
            at = ns;
    });
    const qint64 start = nowNs();
    action();
    (void)QTest::qWaitFor([&] { return at >= 0; }, 3000);
    QObject::disconnect(connection);
    return at < 0 ? -1 : double(at - start) / 1e6;
}

constexpr float kHeard = 0.01f; // -40 dBFS

// A press that starts a narration: milliseconds until its first sample went to the device and
// until its first sound came back from the sink's monitor (-1 when it never did).
struct Heard
{
    double written = -1;
    double heard = -1;
};

Heard pressUntilHeard(AudioFilePlayer& player, bench::MonitorTap& monitor,
                      const std::function<void()>& press)
{
    Heard result;
    qint64 written = -1;
    const auto connection =
        QObject::connect(&player, &AudioFilePlayer::firstSampleWritten, [&written](qint64 ns) {
            if (written < 0)
                written = ns;
        });
    const int64_t from = monitor.sampleCount();
    const qint64 start = nowNs();
    press();
    (void)QTest::qWaitFor([&] { return written >= 0 && monitor.firstSoundNs(from, kHeard) >= 0; },
                          3000);
    QObject::disconnect(connection);
    const int64_t heard = monitor.firstSoundNs(from, kHeard);
    if (written >= 0)
        result.written = double(written - start) / 1e6;
    if (heard >= 0)
        result.heard = double(heard - start) / 1e6;
    return result;
}

void printMedian(const char* what, std::vector<double> values)
{
    std::erase_if(values, [](double v) { return v < 0; });
    if (values.empty()) {
        std::printf("%s n/a\n", what);
        return;
    }
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%s %.1f (min %.1f, max %.1f, n=%zu)\n", what, median, values.front(),
                values.back(), n);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: reader_latency APP_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QFile state(folder + QStringLiteral("/txt/init.txt"));
    if (!state.open(QIODevice::WriteOnly) || state.write("\"1\",\"1\",3\r\n") < 0)
        return 1;
    state.close();

    SystemClock clock;
    NoPages pages;
    MemorySettings settings;
    AudioFilePlayer player;
    // Full volume, as QMediaPlayer plays in player_latency: the level that counts as heard is
    // the same for both.
    player.setVolume(100);
    QtCaptureDevice capture;
    Session session({yd::AppFolder(folder), QString()}, clock, pages);
    AppController controller(session, {clock, pages, settings, player, capture});
    controller.start();
    bench::MonitorTap monitor;
    if (!monitor.start()) {
        std::fprintf(stderr, "%s\n", monitor.error().c_str());
        return 1;
    }
    QTest::qWait(300);

    std::vector<double> startButton, nextPiece, record, startHeard, nextHeard;
    for (int run = 0; run < kRuns; ++run) {
        const Heard start = pressUntilHeard(
            player, monitor, [&] { press(controller.homeWindow(), "Commandtext1"); });
        startButton.push_back(start.written);
        startHeard.push_back(start.heard);
        // The narration is stopped before the press, so that the sound heard after it is the
        // next one's.
        QTest::qWait(300);
        player.setUrl(QString());
        QTest::qWait(200);
        const Heard next =
            pressUntilHeard(player, monitor, [&] { press(controller.readerWindow(), "Command2"); });
        nextPiece.push_back(next.written);
        nextHeard.push_back(next.heard);
        QTest::qWait(300);

        press(controller.readerWindow(), "Command8");
        QTest::qWait(200);
        newrecorder* recorder = controller.recorderWindow();
        record.push_back(timeUntil(&capture, &QtCaptureDevice::firstFramesCaptured,
                                   [&] { press(recorder, "Command1"); }));
        QTest::qWait(300);
        press(recorder, "Command1"); // 停  止
        QTest::qWait(200);
        recorder->close();
        QTest::qWait(100);

        press(controller.readerWindow(), "Command4"); // 返回首页
        QTest::qWait(300);
    }
    printMedian("start-button-ms", startButton);
    printMedian("next-piece-ms", nextPiece);
    printMedian("start-button-heard-ms", startHeard);
    printMedian("next-piece-heard-ms", nextHeard);
    printMedian("record-start-ms", record);
    return 0;
}
