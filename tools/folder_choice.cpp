#include "folder_choice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace yd::data {

DataLocation chooseFolder(const QString& named, Console console)
{
    const QString toolDir = QCoreApplication::applicationDirPath();
    if (!named.isEmpty())
        return dataLocationAt(named, toolDir);
    const DataLocation location = locateData(toolDir, perUserDataFolder());
    const bool perUser = location.kind == DataLocation::Kind::PerUser;
    console.out << "data folder: " << QDir::toNativeSeparators(location.folder.root())
                << (perUser ? " (this user's)" : " (beside the program)") << Qt::endl;
    return location;
}

bool refuseNarrationChange(const QString& command, const QString& folder, Console console)
{
    const DataLocation location = dataLocationAt(folder, QCoreApplication::applicationDirPath());
    if (location.kind != DataLocation::Kind::PerUser ||
        !QFileInfo(location.folder.textFolder()).isDir())
        return false;
    const QString shared = QDir::toNativeSeparators(location.templateFolder);
    console.err << command << " refused: " << folder
                << " is a per-user data folder; it plays the narration installed in " << shared
                << ". Run the command on that folder (as administrator): every user's data "
                   "folder takes the new text at the program's next start"
                << Qt::endl;
    return true;
}

} // namespace yd::data
