// Resident memory as narrations start one after another, inside the real windows: the reader is
// opened on 全部朗读 in line group 1, and 下一首 and 上一首 are pressed in turn, each press
// starting the narration of the piece it shows once the previous one has reached the device.
// The two pieces stay the same, so the text caches are full after the first presses and any
// growth belongs to starting narrations. Prints the resident memory after 10 narrations started
// and after PRESSES (default 1000), in KiB.
// Usage: narration_memory APP_FOLDER [PRESSES]   (a laid-out application folder)
#include "app/app_controller.h"
#include "app/platform.h"
#include "app/session.h"
#include "reader/audio_file_player.h"
#include "recorder/qt_capture_device.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>

using namespace yd;

namespace {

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

// Linux only, as the benchmark is: the second field of statm is the resident page count.
qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readAll().split(' ').value(1).toLongLong() * 4;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: narration_memory APP_FOLDER [PRESSES]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int presses = argc > 2 ? std::atoi(argv[2]) : 1000;
    QFile state(folder + QStringLiteral("/txt/init.txt"));
    if (!state.open(QIODevice::WriteOnly) || state.write("\"1\",\"1\",3\r\n") < 0)
        return 1;
    state.close();

    SystemClock clock;
    NoPages pages;
    MemorySettings settings;
    AudioFilePlayer player;
    QtCaptureDevice capture;
    Session session({folder, QString()}, clock, pages);
    AppController controller(session, {clock, pages, settings, player, capture});
    controller.start();
    QTest::qWait(300);
    controller.OpenGroup(QStringLiteral("1"));
    QTest::qWait(300);

    int started = 0;
    QObject::connect(&player, &AudioFilePlayer::firstSampleWritten, [&started] { ++started; });
    auto* next = controller.readerWindow()->findChild<QPushButton*>(QStringLiteral("Command2"));
    auto* back = controller.readerWindow()->findChild<QPushButton*>(QStringLiteral("Command1"));
    qint64 after10 = -1;
    for (int press = 1; press <= presses; ++press) {
        QTest::mouseClick(press % 2 ? next : back, Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return started >= press; }, 2000);
        // A moment of sound before the next press, as a quick child gives it.
        QTest::qWait(30);
        if (press == 10)
            after10 = residentKiB();
    }
    player.setUrl(QString());
    QTest::qWait(300);
    std::printf("narrations-started %d\n", started);
    std::printf("rss-after-10-kib %lld\n", static_cast<long long>(after10));
    std::printf("rss-after-all-kib %lld\n", static_cast<long long>(residentKiB()));
    return 0;
}
