// The reader over a narration library with two hostile files: piece 1's narration is a wave file
// whose header claims 1 Hz, piece 2's is a named pipe, piece 3's is sound. Opens the reader on
// piece 1, presses 下一首 twice, returns home and presses 退  出. Prints how long piece 3 took
// to start after its press ("next-piece-ms", -1 if it never did) and how much the process grew
// meanwhile ("growth-mb"); then the process must end by itself.
// Usage: hostile_narration APP_FOLDER
#include "core/app/session.h"
#include "core/reader/audio_file_player.h"
#include "gui/app/app_controller.h"
#include "support/fake_capture_device.h"
#include "support/fakes.h"
#include "support/system_faults.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace yd;
using namespace yd::test;

namespace {

void press(QWidget* window, const char* name)
{
    auto* button = window ? window->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
    if (!button) {
        std::fprintf(stderr, "no button %s\n", name);
        std::exit(2);
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    FakeClock clock;
    RecordingPageLauncher launcher;
    MemorySettingsStore settings;
    AudioFilePlayer player;
    FakeCaptureDevice capture;
    Session session({yd::AppFolder(folder), QString()}, clock, launcher);
    AppController app(session, {clock, launcher, settings, player, capture});
    QObject::connect(&app, &AppController::quitRequested, &application,
                     [] { QCoreApplication::exit(0); });

    QString started;
    QElapsedTimer sincePress;
    qint64 nextPieceMs = -1;
    QObject::connect(&player, &MediaPlayer::itemStarted, [&](int, const QString& path) {
        started = path;
        if (path.endsWith(QLatin1String("3.mp3")) && nextPieceMs < 0 && sincePress.isValid())
            nextPieceMs = sincePress.elapsed();
    });

    app.start();
    QTest::qWait(500);
    const qint64 before = residentBytes();
    press(app.homeWindow(), "Commandtext1"); // piece 1: the 1 Hz file
    QTest::qWait(1000);
    press(app.readerWindow(), "Command2"); // piece 2: the pipe
    QTest::qWait(500);
    sincePress.start();
    press(app.readerWindow(), "Command2"); // piece 3
    (void)QTest::qWaitFor([&] { return nextPieceMs >= 0; }, 5000);
    QTest::qWait(300);
    const qint64 after = residentBytes();
    std::printf("next-piece-ms %lld\n", static_cast<long long>(nextPieceMs));
    std::printf("growth-mb %lld\n", static_cast<long long>((after - before) >> 20));
    std::fflush(stdout);

    QTimer::singleShot(0, &app, [&] {
        press(app.readerWindow(), "Command4"); // 返回首页
        press(app.homeWindow(), "Command0");   // 退  出
    });
    return application.exec();
}
