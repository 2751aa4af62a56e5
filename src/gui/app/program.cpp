#include "app/program.h"

#include "app/app_controller.h"
#include "app/platform.h"
#include "app/session.h"
#include "app/single_instance.h"
#include "common/fonts.h"
#include "home/home_window.h"
#include "reader/audio_file_player.h"
#include "reader/reader_window.h"
#include "recorder/qt_capture_device.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

namespace yd {

namespace {

// Where the roster fallback leaves its names: C:\ on Windows as the program always did, the
// per-user data folder elsewhere (a program has no business writing to a system root there).
QString rosterFallbackFile()
{
#ifdef Q_OS_WIN
    return QStringLiteral("C:/") + AppFolder::rosterName();
#else
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir + u'/' + AppFolder::rosterName();
#endif
}

} // namespace

int runProgram(int& argc, char** argv, const StartedHook& started)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("yunduichendu"));
    QApplication::setOrganizationName(QStringLiteral("yunduichendu"));
    // Windows come and go (home closes while the reader opens); the controller decides when
    // the program ends.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(QStringLiteral("yunduichendu-") + qEnvironmentVariable("USER"));
    if (!instance.tryBecomePrimary())
        return 0;

    installFontSubstitutions();

    SystemClock clock;
    DesktopPageLauncher launcher;
    UserSettingsStore settings;
    // Lives for the whole run: the reader comes and goes, the player and its thread stay.
    AudioFilePlayer player;
    QtCaptureDevice capture;
    Session session({AppFolder(QCoreApplication::applicationDirPath()), rosterFallbackFile()},
                    clock, launcher);
    AppController controller(session, {clock, launcher, settings, player, capture});
    // exit(), not quit(): 退  出 ends the program without any window being told to close.
    QObject::connect(&controller, &AppController::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&instance, &SingleInstance::raiseRequested, &controller, [&controller] {
        QWidget* window = controller.readerWindow()
                              ? static_cast<QWidget*>(controller.readerWindow())
                              : static_cast<QWidget*>(controller.homeWindow());
        if (window) {
            window->showMaximized();
            window->raise();
            window->activateWindow();
        }
        // A recorder on display is modal over the reader and must stay in front of it.
        if (QWidget* recorder = controller.recorderWindow(); recorder && recorder->isVisible()) {
            recorder->raise();
            recorder->activateWindow();
        }
    });
    controller.start();
    if (started)
        started(controller, player);
    return app.exec();
}

} // namespace yd
