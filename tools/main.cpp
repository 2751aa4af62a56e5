// yd-data: lays out, checks and updates the application folder of the recitation trainer.

#include "app_layout.h"
#include "backup_command.h"
#include "companion.h"
#include "folder_choice.h"
#include "own_voice.h"
#include "report_command.h"
#include "speech.h"

#include "app/platform.h"

#include <QCoreApplication>
#include <QMap>
#include <QTextStream>

#include <cstdio>

using namespace yd::data;

namespace {

void usage(QTextStream& err)
{
    err << "usage:\n"
           "  yd-data layout --app DIR --source DIR\n"
           "      lay out the application folder from the project's data folder\n"
           "  yd-data validate --source DIR|FILE [--volume 1|2]\n"
           "      check volume texts (a data folder, or one file in the record form)\n"
           "  yd-data validate [--app DIR]\n"
           "      check an application folder or a per-user data folder\n"
           "  yd-data import --app DIR --volume 1|2 FILE\n"
           "      replace one volume with a school's own text (UTF-8 or GBK) and its pinyin\n"
           "      FILE.pinyin.txt (made by the converter when missing)\n"
           "  yd-data backup [--app DIR] [--player NAME] FILE.zip\n"
           "      pack every child's (or one player's) status files and recordings, with the\n"
           "      roster and state when packing all; 1号选手's recordings are those of number 1,\n"
           "      2号选手's those of number 2\n"
           "  yd-data restore [--app DIR] [--force] FILE.zip\n"
           "      unpack a backup; --force replaces differing files, keeping each old copy in\n"
           "      DIR/replaced-by-restore/<date_time>/\n"
           "  yd-data pinyin FILE\n"
           "      make the pinyin companion of a volume text with the converter\n"
           "  yd-data narration import --app DIR --volume 1|2 FOLDER\n"
           "      use a teacher's recordings FOLDER/<pair>/<piece>.<ext> as the narration\n"
           "  yd-data narration reset --app DIR --volume 1|2 [PAIR|PAIR/PIECE ...]\n"
           "      bring the machine voice back for the chosen pairs (all when none given)\n"
           "  yd-data report [--app DIR] --player NAME --out FILE.pdf\n"
           "      print a player's progress: a summary page and an award page\n"
           "--app DIR names an application folder or a per-user data folder (whose narration\n"
           "is the installed template's). Without it, validate, backup, restore and report use\n"
           "the folder the program uses: the application folder beside it, or else this\n"
           "user's data folder.\n"
        << Qt::flush;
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
    if (parsed.command == u"narration") {
        if (args.size() < 3) {
            parsed.error = QStringLiteral("narration needs import or reset");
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
        } else if (arg == u"--force" && parsed.command == u"restore") {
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
    // The report draws text and so runs its own GUI application.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return reportCommand(argc, argv);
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
        return layoutApp(appFolder, source, speech, converter, kParallelJobs, console);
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
        return importVolume(appFolder, volume, args.positional.at(0), speech, converter,
                            kParallelJobs, console);
    }
    if ((args.command == u"backup" || args.command == u"restore") && source.isEmpty() &&
        volume == 0 && args.positional.size() == 1) {
        const QString folder = chooseFolder(appFolder, console).folder.root();
        if (args.command == u"backup")
            return backupChildren(folder, args.options.value(QStringLiteral("player")),
                                  args.positional.at(0), console);
        return restoreChildren(folder, args.positional.at(0),
                               args.options.contains(QStringLiteral("force")), console);
    }
    if (args.command == u"pinyin" && appFolder.isEmpty() && source.isEmpty() && volume == 0 &&
        args.positional.size() == 1)
        return makeCompanion(args.positional.at(0), converter, console);
    if (args.command.startsWith(u"narration ") && !appFolder.isEmpty() && source.isEmpty() &&
        volume > 0 && refuseNarrationChange(args.command, appFolder, console))
        return kExitRefused;
    if (args.command == u"narration import" && !appFolder.isEmpty() && source.isEmpty() &&
        volume > 0 && args.positional.size() == 1)
        return importRecordings(appFolder, volume, args.positional.at(0), QStringLiteral("lame"),
                                console);
    if (args.command == u"narration reset" && !appFolder.isEmpty() && source.isEmpty() &&
        volume > 0)
        return resetRecordings(appFolder, volume, args.positional, speech, kParallelJobs, console);
    usage(err);
    return kExitUsage;
}
