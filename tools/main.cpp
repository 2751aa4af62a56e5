// yd-data: lays out, checks and updates the application folder of the recitation trainer.

#include "app_layout.h"
#include "report_command.h"
#include "speech.h"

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
           "  yd-data validate --app DIR\n"
           "      check an installed application folder\n"
           "  yd-data import --app DIR --volume 1|2 FILE\n"
           "      replace one volume with a school's own text (UTF-8 or GBK)\n"
           "  yd-data report --app DIR --player NAME --out FILE.pdf\n"
           "      print a player's progress: a summary page and an award page\n"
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
    for (qsizetype i = 2; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == u"--app" || arg == u"--source" || arg == u"--volume") {
            if (i + 1 >= args.size()) {
                parsed.error = arg + QStringLiteral(" needs a value");
                return parsed;
            }
            parsed.options.insert(arg.mid(2), args.at(++i));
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
    // The report draws text and so runs its own GUI application.
    if (argc > 1 && qstrcmp(argv[1], "report") == 0)
        return reportCommand(argc, argv);
    QCoreApplication app(argc, argv);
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

    if (args.command == u"layout" && !appFolder.isEmpty() && !source.isEmpty() &&
        args.positional.isEmpty() && volume == 0) {
        EspeakSynthesizer speech;
        return layoutApp(appFolder, source, speech, kParallelJobs, console);
    }
    if (args.command == u"validate" && args.positional.isEmpty() && volume >= 0) {
        if (!source.isEmpty() && appFolder.isEmpty())
            return validateSource(source, volume, console);
        if (source.isEmpty() && !appFolder.isEmpty() && volume == 0)
            return validateApp(appFolder, console);
    }
    if (args.command == u"import" && !appFolder.isEmpty() && source.isEmpty() && volume > 0 &&
        args.positional.size() == 1) {
        EspeakSynthesizer speech;
        return importVolume(appFolder, volume, args.positional.at(0), speech, kParallelJobs,
                            console);
    }
    usage(err);
    return kExitUsage;
}
