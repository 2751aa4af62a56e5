#include "report_command.h"

#include "app_layout.h"
#include "core/progress/class_progress.h"
#include "core/progress/progress_report.h"
#include "core/roster/class_roster.h"
#include "folder_choice.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace yd::data {

namespace {

// Drawing text needs a GUI application; the reports are made without any window or display.
void drawWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The "--name value" pairs after the command word into their targets. False for a name not
// asked for, a name without a value, or a name given twice.
bool readOptions(const QStringList& args,
                 std::initializer_list<std::pair<QStringView, QString*>> options)
{
    for (qsizetype i = 2; i < args.size(); ++i) {
        QString* target = nullptr;
        for (const auto& [name, value] : options) {
            if (args.at(i) == name)
                target = value;
        }
        if (!target || i + 1 >= args.size() || !target->isEmpty())
            return false;
        *target = args.at(++i);
    }
    return true;
}

} // namespace

int reportCommand(int argc, char** argv)
{
    drawWithoutDisplay();
    QGuiApplication app(argc, argv);
    setProgramNames();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString appFolder, player, outFile;
    const bool valid = readOptions(
        app.arguments(), {{u"--app", &appFolder}, {u"--player", &player}, {u"--out", &outFile}});
    if (!valid || player.isEmpty() || outFile.isEmpty()) {
        err << "usage: yd-data report [--app DIR] --player NAME --out FILE.pdf\n";
        return kExitUsage;
    }
    const yd::AppFolder folder = chooseFolder(appFolder, {out, err}).folder;
    const yd::WriteResult written =
        yd::writeProgressReport(folder, player, QDateTime::currentDateTime(), outFile);
    if (written) {
        out << "report written: " << outFile << "\n";
        return kExitOk;
    }
    if (written.failedWith(yd::WriteError::Kind::Refused)) {
        err << "refused: the player name cannot be part of a file name: " << player << "\n";
        return kExitRefused;
    }
    if (written.failedWith(yd::WriteError::Kind::NotFound)) {
        err << "refused: no status files and no journal for " << player << " in " << folder.root()
            << "\n";
        return kExitRefused;
    }
    err << "failed: could not write " << outFile << yd::failureReason(written) << "\n";
    return kExitFailed;
}

int classReportCommand(int argc, char** argv)
{
    drawWithoutDisplay();
    QGuiApplication app(argc, argv);
    setProgramNames();
    QTextStream out(stdout);
    QTextStream err(stderr);

    QString appFolder, volume, outFile;
    const bool valid = readOptions(
        app.arguments(), {{u"--app", &appFolder}, {u"--volume", &volume}, {u"--out", &outFile}});
    const bool csv = outFile.endsWith(u".csv", Qt::CaseInsensitive);
    if (!valid || (volume != u"1" && volume != u"2") ||
        (!csv && !outFile.endsWith(u".pdf", Qt::CaseInsensitive))) {
        err << "usage: yd-data class-report [--app DIR] --volume 1|2 --out FILE.pdf|FILE.csv\n";
        return kExitUsage;
    }
    const yd::AppFolder folder = chooseFolder(appFolder, {out, err}).folder;
    const yd::ClassRoster roster(folder);
    for (const QString& skipped : roster.skipped())
        err << "skipped a roster name that cannot be used: \"" << skipped << "\"\n";
    // The whole text is what the class page shows by default.
    const yd::ClassProgress progress = yd::loadClassProgress(
        folder, roster.children(), volume == u"2" ? yd::Volume::Lower : yd::Volume::Upper, 10,
        QDate::currentDate());
    const yd::WriteResult written = yd::writeClassReport(progress, outFile);
    if (written) {
        out << "class report written: " << outFile << " (" << progress.children.size()
            << " children)\n";
        return kExitOk;
    }
    err << "failed: could not write " << outFile << yd::failureReason(written) << "\n";
    return kExitFailed;
}

} // namespace yd::data
