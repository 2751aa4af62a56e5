// How fast the windows answer a child's press, measured inside the real program's windows on
// the default audio devices:
//   - a start button on the home window until the first narration sample goes to the device;
//   - 下一首 in the reader likewise;
//   - 录  音 in the recorder until the first captured sound arrives.
// Usage: reader_latency APP_FOLDER   (a laid-out application folder; its state file is set to
// player 1, 上卷, 全部朗读 first so that every press has a piece to play)
#include "app/app_controller.h"
#include "app/platform.h"
#include "app/session.h"
#include "home/home_window.h"
#include "reader/audio_file_player.h"
#include "reader/reader_window.h"
#include "recorder/qt_capture_device.h"
#include "recorder/recorder_window.h"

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

namespace {

constexpr int kRuns = 7;

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class NoPages final : public PageLauncher
{
public:
    void openPage(const QUrl&) override {}
};

class MemorySettings final : public SettingsStore
{
public:
    QString value(const QString&, const QString&, const QString&,
                  const QString& defaultValue) const override
    {
        return defaultValue;
    }
    void setValue(const QString&, const QString&, const QString&, const QString&) override {}
};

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
    QtCaptureDevice capture;
    Session session({yd::AppFolder(folder), QString()}, clock, pages);
    AppController controller(session, {clock, pages, settings, player, capture});
    controller.start();
    QTest::qWait(300);

    std::vector<double> startButton, nextPiece, record;
    for (int run = 0; run < kRuns; ++run) {
        startButton.push_back(timeUntil(&player, &AudioFilePlayer::firstSampleWritten,
                                        [&] { press(controller.homeWindow(), "Commandtext1"); }));
        QTest::qWait(300);
        nextPiece.push_back(timeUntil(&player, &AudioFilePlayer::firstSampleWritten,
                                      [&] { press(controller.readerWindow(), "Command2"); }));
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
    printMedian("record-start-ms", record);
    return 0;
}
