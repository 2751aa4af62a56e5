// yd-data: lays out, checks and updates the application folder of the recitation trainer.

#include "app_layout.h"
#include "backup_command.h"
#include "companion.h"
#include "core/common/version.h"
#include "folder_choice.h"
#include "own_voice.h"
#include "report_command.h"
#include "speech.h"
#include "voice_command.h"

#include "core/app/platform.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

#include <cstdio>

using namespace yd::data;
using yd::AppFolder;

namespace {

// The --help text, which is also the source of the tool's manual page: every command and exit
// code the tool has belongs here.
const char* const kHelp =
    "Usage: yd-data COMMAND [OPTION]... [ARGUMENT]...\n"
    "Lays out, checks and updates the data folder of the recitation trainer\n"
    "yunduichendu, and backs up and restores the children's work.\n"
    "\n"
    "Commands:\n"
    "  layout --app DIR --source DIR\n"
    "                      lay out the application folder from the project's data\n"
    "                      folder\n"
    "  validate --source DIR|FILE [--volume 1|2]\n"
    "                      check volume texts (a data folder, or one file in the\n"
    "                      record form)\n"
    "  validate [--app DIR]\n"
    "                      check an application folder or a per-user data folder\n"
    "  import --app DIR --volume 1|2 FILE\n"
    "                      replace one volume with a school's own text (UTF-8 or\n"
    "                      GBK) and its pinyin FILE.pinyin.txt (made by the\n"
    "                      converter when missing)\n"
    "  backup [--app DIR] [--player NAME] FILE.zip\n"
    "                      pack every child's (or one player's) status files and\n"
    "                      recordings, with the roster and state when packing all;\n"
    "                      1号选手's recordings are kept under 1, 2号选手's under 2,\n"
    "                      any other child's in a folder of its own\n"
    "  restore [--app DIR] [--force] FILE.zip\n"
    "                      unpack a backup; --force replaces differing files,\n"
    "                      keeping each old copy in\n"
    "                      DIR/replaced-by-restore/<date_time>/; a child whose\n"
    "                      name the roster lacks is added to it\n"
    "  pinyin FILE\n"
    "                      make the pinyin companion of a volume text with the\n"
    "                      converter\n"
    "  narration import --app DIR --volume 1|2 FOLDER\n"
    "                      use a teacher's recordings FOLDER/<pair>/<piece>.<ext>\n"
    "                      as the narration\n"
    "  narration reset --app DIR --volume 1|2 [PAIR|PAIR/PIECE]...\n"
    "                      bring the machine voice back for the chosen pairs (all\n"
    "                      when none given)\n"
    "  voice export [--app DIR] --volume 1|2 [--no-takes] --out FILE.zip\n"
    "                      pack the teacher's voices of a volume (recorded in the\n"
    "                      studio, or put into the narration), with the takes they\n"
    "                      were made from unless --no-takes\n"
    "  voice import [--app DIR] [--force] FILE.zip\n"
    "                      take a voice pack's voices; pairs of another text are\n"
    "                      skipped, and voices recorded on this computer are\n"
    "                      replaced only with --force, each kept first in\n"
    "                      DIR/voice/replaced/<date_time>/\n"
    "  report [--app DIR] --player NAME --out FILE.pdf\n"
    "                      print a player's progress: a summary page and an award\n"
    "                      page\n"
    "  class-report [--app DIR] --volume 1|2 --out FILE.pdf|FILE.csv\n"
    "                      print the class page: every child of the roster by\n"
    "                      piece (whole text), with pieces known, streak and last\n"
    "                      practice; CSV is UTF-8 with a byte-order mark, one row\n"
    "                      per child\n"
    "\n"
    "Options:\n"
    "      --app DIR      an application folder or a per-user data folder (whose\n"
    "                     narration is the installed template's). Without it,\n"
    "                     validate, backup, restore, voice and the reports use\n"
    "                     the folder the program uses: the application folder\n"
    "                     beside it, or else this user's data folder.\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status:\n"
    "  0   done; validate: the folder or the text is complete and sound\n"
    "  1   refused: the text, the archive or the folder has a problem, named on\n"
    "      standard error; validate: problems were found\n"
    "  2   the command line is wrong\n"
    "  3   failed: a file could not be written, a narration or pinyin could not be\n"
    "      made, or a teacher's recording or voice could not be imported\n";

void usage(QTextStream& err)
{
    err << QString::fromUtf8(kHelp) << Qt::flush;
}

struct Arguments
{
    QString command;
    QMap<QString, QString> options;
    QStringList positional;
    QString error;
};

Arguments parse(const QStringList& args)
{
    Arguments parsed;
    if (args.size() < 2) {
        parsed.error = QStringLiteral("no command given");
        return parsed;
    }
    parsed.command = args.at(1);
    qsizetype first = 2;
    if (parsed.command == u"narration" || parsed.command == u"voice") {
        if (args.size() < 3) {
            parsed.error = parsed.command == u"voice"
                               ? QStringLiteral("voice needs export or import")
                               : QStringLiteral("narration needs import or reset");
            return parsed;
        }
        parsed.command += u' ' + args.at(2);
        first = 3;
    }
    for (qsizetype i = first; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == u"--app" || arg == u"--source" || arg == u"--volume") {
            if (i + 1 >= args.size()) {
                parsed.error = arg + QStringLiteral(" needs a value");
                return parsed;
            }
            parsed.options.insert(arg.mid(2), args.at(++i));
        } else if (arg == u"--player" && parsed.command == u"backup") {
            if (i + 1 >= args.size()) {
                parsed.error = arg + QStringLiteral(" needs a value");
                return parsed;
            }
            parsed.options.insert(QStringLiteral("player"), args.at(++i));
        } else if (arg == u"--out" && parsed.command == u"voice export") {
            if (i + 1 >= args.size()) {
                parsed.error = arg + QStringLiteral(" needs a value");
                return parsed;
            }
            parsed.options.insert(QStringLiteral("out"), args.at(++i));
        } else if (arg == u"--no-takes" && parsed.command == u"voice export") {
            parsed.options.insert(QStringLiteral("no-takes"), QString());
        } else if (arg == u"--force" &&
                   (parsed.command == u"restore" || parsed.command == u"voice import")) {
            parsed.options.insert(QStringLiteral("force"), QString());
        } else if (arg.startsWith(u"--")) {
            parsed.error = QStringLiteral("unknown option ") + arg;
            return parsed;
        } else {
            parsed.positional.append(arg);
        }
    }
    return parsed;
}

// 1 or 2; 0 when absent; -1 when given but wrong.
int volumeOption(const Arguments& args)
{
    if (!args.options.contains(QStringLiteral("volume")))
        return 0;
    const QString value = args.options.value(QStringLiteral("volume"));
    return value == u"1" ? 1 : value == u"2" ? 2 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    const yd::Utf8Console utf8Console;
    if (argc == 2 && (qstrcmp(argv[1], "--help") == 0 || qstrcmp(argv[1], "-h") == 0)) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (argc == 2 && qstrcmp(argv[1], "--version") == 0) {
        std::printf("yd-data %s\n", yd::kVersion);
        return kExitOk;
    }
    // The report draws text and so runs its own GUI application.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return reportCommand(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "class-report") == 0)
        return classReportCommand(argc, argv);
    QCoreApplication app(argc, argv);
    yd::setProgramNames();
    QTextStream out(stdout);
    QTextStream err(stderr);
    const Console console{out, err};

    const Arguments args = parse(app.arguments());
    if (!args.error.isEmpty()) {
        err << args.error << "\n";
        usage(err);
        return kExitUsage;
    }
    const QString appFolder = args.options.value(QStringLiteral("app"));
    const QString source = args.options.value(QStringLiteral("source"));
    const int volume = volumeOption(args);

    EspeakSynthesizer speech;
    NodePinyinConverter converter(QString::fromUtf8(YD_PINYIN_GENERATOR));
    if (args.command == u"layout" && !appFolder.isEmpty() && !source.isEmpty() &&
        args.positional.isEmpty() && volume == 0) {
        return layoutApp(AppFolder(appFolder), source, speech, converter, kParallelJobs, console);
    }
    if (args.command == u"validate" && args.positional.isEmpty() && volume >= 0) {
        if (!source.isEmpty() && appFolder.isEmpty())
            return validateSource(source, volume, console);
        if (source.isEmpty() && volume == 0)
            return validateApp(chooseFolder(appFolder, console).folder, speech, kParallelJobs,
                               console);
    }
    if (args.command == u"import" && !appFolder.isEmpty() && source.isEmpty() && volume > 0 &&
        args.positional.size() == 1) {
        if (refuseNarrationChange(args.command, appFolder, console))
            return kExitRefused;
        return importVolume(AppFolder(appFolder), volume, args.positional.at(0), speech, converter,
                            kParallelJobs, console);
    }
    if ((args.command == u"backup" || args.command == u"restore") && source.isEmpty() &&
        volume == 0 && args.positional.size() == 1) {
        const AppFolder folder = chooseFolder(appFolder, console).folder;
        if (args.command == u"backup")
            return backupChildren(folder, args.options.value(QStringLiteral("player")),
                                  args.positional.at(0), console);
        return restoreChildren(folder, args.positional.at(0),
                               args.options.contains(QStringLiteral("force")), console);
    }
    if (args.command == u"voice export" && source.isEmpty() && volume > 0 &&
        args.positional.isEmpty() && args.options.contains(QStringLiteral("out")))
        return exportVoices(chooseFolder(appFolder, console).folder, volume,
                            args.options.value(QStringLiteral("out")),
                            !args.options.contains(QStringLiteral("no-takes")), console);
    if (args.command == u"voice import" && source.isEmpty() && volume == 0 &&
        args.positional.size() == 1)
        return importVoices(chooseFolder(appFolder, console).folder, args.positional.at(0),
                            args.options.contains(QStringLiteral("force")), console);
    if (args.command == u"pinyin" && appFolder.isEmpty() && source.isEmpty() && volume == 0 &&
        args.positional.size() == 1)
        return makeCompanion(args.positional.at(0), converter, console);
    if (args.command.startsWith(u"narration ") && !appFolder.isEmpty() && source.isEmpty() &&
        volume > 0 && refuseNarrationChange(args.command, appFolder, console))
        return kExitRefused;
    if (args.command == u"narration import" && !appFolder.isEmpty() && source.isEmpty() &&
        volume > 0 && args.positional.size() == 1)
        return importRecordings(AppFolder(appFolder), volume, args.positional.at(0), console);
    if (args.command == u"narration reset" && !appFolder.isEmpty() && source.isEmpty() &&
        volume > 0)
        return resetRecordings(AppFolder(appFolder), volume, args.positional, speech, kParallelJobs,
                               console);
    usage(err);
    return kExitUsage;
}
