#include "backup_command.h"

#include "core/common/app_folder.h"

#include "core/backup/backup.h"
#include "core/common/safe_name.h"

#include <QDir>
#include <QFileInfo>

namespace yd::data {

int backupChildren(const AppFolder& appFolder, const QString& playerName, const QString& zipPath,
                   Console console)
{
    if (!QFileInfo(appFolder.textFolder()).isDir()) {
        console.err << "backup refused: " << appFolder.root() << " holds no installed program"
                    << Qt::endl;
        return kExitRefused;
    }
    QStringList files;
    if (playerName.isNull()) {
        files = backup::allChildFiles(appFolder);
    } else {
        if (!isSafeFileNamePart(playerName.trimmed())) {
            console.err << "backup refused: \"" << playerName << "\" is not a player's name"
                        << Qt::endl;
            return kExitRefused;
        }
        files = backup::playerFiles(appFolder, playerName);
    }
    const backup::BackupResult result = backup::writeBackup(appFolder, files, zipPath);
    if (!result.written) {
        console.err << "backup refused: " << result.written.error().message << Qt::endl;
        return kExitRefused;
    }
    console.out << zipPath << ": " << result.files << " files, " << result.bytes << " bytes"
                << Qt::endl;
    return kExitOk;
}

int restoreChildren(const AppFolder& appFolder, const QString& zipPath, bool force, Console console)
{
    const backup::RestoreResult result =
        backup::restoreBackup(zipPath, appFolder, {force, QDateTime::currentDateTime()});
    for (const QString& file : result.restored)
        console.out << file << ": restored" << Qt::endl;
    for (const QString& file : result.replaced)
        console.out << file << ": replaced, the old copy is kept" << Qt::endl;
    for (const QString& name : result.namesAdded)
        console.out << name << ": added to the roster" << Qt::endl;
    if (!result.ok()) {
        const bool partly = !result.restored.isEmpty() || !result.replaced.isEmpty();
        console.err << "restore " << (partly ? "stopped" : "refused") << ": " << result.reason
                    << Qt::endl;
        if (result.refusal == backup::Refusal::Exists)
            console.err << "give --force to replace them; each replaced file is kept first in "
                        << appFolder.root() << "/" << QString::fromUtf16(backup::kKeptFolder)
                        << "/<date_time>/" << Qt::endl;
        if (!partly)
            console.err << "nothing in " << appFolder.root() << " was changed" << Qt::endl;
        return result.refusal == backup::Refusal::WriteFailed ? kExitFailed : kExitRefused;
    }
    console.out << result.restored.size() << " files restored, " << result.replaced.size()
                << " replaced, " << result.unchanged.size() << " already the same" << Qt::endl;
    if (!result.keptFolder.isEmpty())
        console.out << "the replaced files are kept in " << result.keptFolder << Qt::endl;
    return kExitOk;
}

} // namespace yd::data
