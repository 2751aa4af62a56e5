#include "core/backup/backup.h"

#include "core/backup/zip_io.h"
#include "core/common/app_folder.h"
#include "core/common/safe_name.h"
#include "core/common/volumes_in_use.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

namespace yd::backup {

namespace {

const QString kRoster = AppFolder::rosterName();
const QString kState = AppFolder::stateName();

} // namespace

bool isChildFile(QStringView relative)
{
    return AppFolder::classify(relative) != AppFolder::FileKind::Other;
}

namespace {

void addIfChildFile(const AppFolder& appFolder, const QString& relative, QStringList& files)
{
    const QFileInfo info(appFolder.file(relative));
    if (isChildFile(relative) && info.isFile() && !info.isSymLink())
        files.append(relative);
}

// Files under a folder of the application folder, never through a link.
void addFolder(const AppFolder& appFolder, const QString& folder, QStringList& files)
{
    const QDir root(QDir(appFolder.root()).absolutePath());
    QDirIterator it(root.filePath(folder), QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        addIfChildFile(appFolder, root.relativeFilePath(it.next()), files);
}

} // namespace

QStringList allChildFiles(const AppFolder& appFolder)
{
    QStringList files;
    addIfChildFile(appFolder, kRoster, files);
    addIfChildFile(appFolder, kState, files);
    for (const Volume volume : volumesInUse(appFolder)) {
        const QString folder = AppFolder::statusFolderName(volume);
        const QDir dir(appFolder.file(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files))
            addIfChildFile(appFolder, folder + u'/' + name, files);
        if (!volume.isPrimer())
            addFolder(appFolder,
                      AppFolder::bookFolderName(volume.book()) + u'/' +
                          AppFolder::recordingsFolderName() + u'/' + volume.numberText(),
                      files);
    }
    const QString journals = AppFolder::journalFolderName();
    for (const QString& name :
         QDir(appFolder.file(journals)).entryList({QStringLiteral("*.csv")}, QDir::Files))
        addIfChildFile(appFolder, journals + u'/' + name, files);
    addFolder(appFolder, AppFolder::recordingsFolderName(), files);
    // Children taken off the roster come along: the teacher may bring them back.
    addFolder(appFolder, AppFolder::archiveFolderName(), files);
    files.sort();
    return files;
}

QStringList playerFiles(const AppFolder& appFolder, const QString& playerName)
{
    QStringList files;
    const std::optional<Player> player = Player::fromText(playerName);
    if (!player)
        return files;
    const QString& name = player->name();
    for (const Volume volume : volumesInUse(appFolder)) {
        for (const GroupCode group : GroupCode::all()) {
            if (const std::optional<QString> status = AppFolder::statusName(volume, name, group))
                addIfChildFile(appFolder, *status, files);
        }
        addFolder(appFolder, AppFolder::playerRecordingsFolderName(volume, *player), files);
    }
    if (const std::optional<QString> journal = AppFolder::journalName(name))
        addIfChildFile(appFolder, *journal, files);
    files.sort();
    return files;
}

BackupResult writeBackup(const AppFolder& appFolder, const QStringList& files,
                         const QString& zipPath)
{
    BackupResult result;
    const auto fail = [&result](WriteError::Kind kind, const QString& why) {
        result.written = WriteResult(kind, why);
        return result;
    };
    if (files.isEmpty())
        return fail(WriteError::Kind::NotFound, QStringLiteral("there is nothing to back up"));
    if (QFileInfo::exists(zipPath))
        return fail(WriteError::Kind::Refused, zipPath + u" already exists; choose a new name");
    ZipWriter archive(zipPath);
    if (!archive.isOpen())
        return fail(WriteError::Kind::Other, archive.error());
    qint64 packed = 0;
    qint64 bytes = 0;
    for (const QString& relative : files) {
        const QFileInfo info(appFolder.file(relative));
        if (!isChildFile(relative) || !info.isFile() || info.isSymLink())
            return fail(WriteError::Kind::Refused, relative + u": not a child's file");
        if (!archive.addFile(relative, info.filePath()))
            return fail(WriteError::Kind::Other, archive.error());
        ++packed;
        bytes += info.size();
    }
    // Writes the archive: every file is read and compressed now, in pieces.
    if (!archive.commit())
        return fail(WriteError::Kind::Other, archive.error());
    result.files = packed;
    result.bytes = bytes;
    return result;
}

} // namespace yd::backup
