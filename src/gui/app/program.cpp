#include "gui/app/program.h"

#include "core/app/command_line.h"
#include "core/app/data_location.h"
#include "core/app/platform.h"
#include "core/app/session.h"
#include "core/app/single_instance.h"
#include "core/common/codec.h"
#include "core/common/sound_streams.h"
#include "core/reader/audio_file_player.h"
#include "core/recorder/qt_capture_device.h"
#include "gui/app/app_controller.h"
#include "gui/common/fonts.h"
#include "gui/home/home_window.h"
#include "gui/reader/reader_window.h"

#include <QApplication>
#include <QDateTime>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// The program has no dialogs: what went wrong at start goes in full to stderr and to the
// start-up log of the data folder (on Windows the program has no console), and in short to a
// notice on the home window.
void report(const QStringList& lines, const AppFolder& folder)
{
    QStringList prefixed;
    for (const QString& line : lines)
        prefixed.append(u"yunduichendu: "_s + line);
    QTextStream err(stderr);
    for (const QString& line : prefixed)
        err << line << Qt::endl;
    // A log that cannot be written either has nowhere else to go.
    appendStartupLog(folder, prefixed, QDateTime::currentDateTime());
}

// --help and --version print and end; a command line the program refuses prints the usage.
// Returns the exit code, or nothing when the program is to run.
std::optional<int> answerCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine command = readCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Run:
        return std::nullopt;
    case CommandLine::Action::ShowHelp:
        QTextStream(stdout) << programHelp() << Qt::flush;
        return 0;
    case CommandLine::Action::ShowVersion:
        QTextStream(stdout) << programVersion() << Qt::flush;
        return 0;
    case CommandLine::Action::Refuse:
        break;
    }
    QTextStream(stderr) << "yunduichendu: " << command.problem << "\n"
                        << programHelp() << Qt::flush;
    return kExitBadCommandLine;
}

} // namespace

int runProgram(int& argc, char** argv, const StartedHook& started)
{
    // Before the application: it would connect to the display, which a console may not have.
    if (const std::optional<int> answered = answerCommandLine(argc, argv))
        return *answered;
    QApplication app(argc, argv);
    setProgramNames();
    QGuiApplication::setDesktopFileName(QStringLiteral(YD_APP_ID));
    // Windows come and go (home closes while the reader opens); the controller decides when
    // the program ends.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(singleInstanceKey(currentUserName(), perUserDataFolder()));
    if (!instance.tryBecomePrimary())
        return 0;

    QStringList notices;
    QStringList problems;
    // Checked before any file is read: without a GBK converter every text would read as empty.
    if (const QString notice = gbkMissingNotice(); !notice.isEmpty()) {
        problems.append(u"neither Qt nor Qt5Compat converts GBK; no text file can be read"_s);
        notices.append(notice);
    }
    const DataLocation location =
        locateData(QCoreApplication::applicationDirPath(), perUserDataFolder());
    const SeedResult seeded = seedDataFolder(location);
    problems += seedProblemLines(seeded, location);
    report(problems, location.folder);
    if (const QString notice = seedNotice(seeded); !notice.isEmpty())
        notices.append(notice);

    installProgramFonts(programFontFolder(QCoreApplication::applicationDirPath()));

    SystemClock clock;
    DesktopPageLauncher launcher;
    UserSettingsStore settings;
    // Lives for the whole run: the reader comes and goes, the player and its thread stay.
    AudioFilePlayer player;
    QtCaptureDevice capture;
    Session session({location.folder, rosterFallbackFile()}, clock, launcher, &settings);
    AppServices services{clock, launcher, settings, player, capture};
    services.sound = &platformSoundSystem();
    AppController controller(session, services);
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
        // So is the voice studio, maximized over it.
        if (QWidget* studio = controller.studioWindow(); studio && studio->isVisible()) {
            studio->raise();
            studio->activateWindow();
        }
    });
    controller.start();
    if (!notices.isEmpty() && controller.homeWindow())
        controller.homeWindow()->showNotice(notices.join(u'\n'));
    if (started)
        started(controller, player);
    return app.exec();
}

} // namespace yd
