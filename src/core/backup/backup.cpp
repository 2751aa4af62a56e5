#include "backup/backup.h"

#include "backup/zip_io.h"
#include "common/app_folder.h"
#include "common/safe_name.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace yd::backup {

namespace {

const QString kRoster = AppFolder::rosterName();
const QString kState = AppFolder::stateName();
constexpr int kLineGroups = 10;

bool isVolume(QStringView part)
{
    return part == u"1" || part == u"2";
}

// 1 to 3 ASCII digits: player numbers, line groups and pieces.
bool isSmallNumber(QStringView part)
{
    return !part.isEmpty() && part.size() <= 3 &&
           std::all_of(part.begin(), part.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool isChildFile(QStringView relative)
{
    if (relative == kRoster || relative == kState)
        return true;
    const QList<QStringView> parts = relative.split(u'/');
    for (QStringView part : parts) {
        if (!isSafeFileNamePart(part))
            return false;
    }
    if (parts.size() == 3 && parts.at(0) == AppFolder::textFolderName() && isVolume(parts.at(1)))
        return parts.at(2).size() > 4 && parts.at(2).endsWith(u".txt");
    // A player's history; the lock file beside it is only there while a line is written.
    if (parts.size() == 3 && relative.startsWith(QString(AppFolder::journalFolderName() + u'/')))
        return parts.at(2).size() > 4 && parts.at(2).endsWith(u".csv");
    if (parts.size() == 5 && parts.at(0) == AppFolder::recordingsFolderName() &&
        isVolume(parts.at(1)) && isSmallNumber(parts.at(2)) && isSmallNumber(parts.at(3)) &&
        parts.at(4).endsWith(u".wav"))
        return isSmallNumber(parts.at(4).chopped(4));
    // A practice attempt: wav/<volume>/<player>/practice/<piece>/<pair>-<yyyyMMdd-HHmmss>.wav,
    // or r-<yyyyMMdd-HHmmss>.wav for a recitation of the whole piece.
    static const QRegularExpression practiceTake(QStringLiteral("^[1-6r]-\\d{8}-\\d{6}\\.wav$"));
    if (parts.size() == 6 && parts.at(0) == AppFolder::recordingsFolderName() &&
        isVolume(parts.at(1)) && isSmallNumber(parts.at(2)) && parts.at(3) == u"practice" &&
        isSmallNumber(parts.at(4)))
        return practiceTake.match(parts.at(5)).hasMatch();
    return false;
}

QString playerNumber(QStringView playerName)
{
    const QStringView name = playerName.trimmed();
    if (name == u"1号选手")
        return QStringLiteral("1");
    if (name == u"2号选手")
        return QStringLiteral("2");
    return {};
}

namespace {

void addIfChildFile(const QString& appFolder, const QString& relative, QStringList& files)
{
    const QFileInfo info(appFolder + u'/' + relative);
    if (isChildFile(relative) && info.isFile() && !info.isSymLink())
        files.append(relative);
}

// Files under a folder of the application folder, never through a link.
void addFolder(const QString& appFolder, const QString& folder, QStringList& files)
{
    const QDir root(QDir(appFolder).absolutePath());
    QDirIterator it(root.filePath(folder), QDir::Files | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        addIfChildFile(appFolder, root.relativeFilePath(it.next()), files);
}

} // namespace

QStringList allChildFiles(const QString& appFolder)
{
    QStringList files;
    addIfChildFile(appFolder, kRoster, files);
    addIfChildFile(appFolder, kState, files);
    for (int volume = 1; volume <= 2; ++volume) {
        const QString folder = AppFolder::statusFolderName(volume);
        const QDir dir(AppFolder(appFolder).file(folder));
        for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files))
            addIfChildFile(appFolder, folder + u'/' + name, files);
    }
    const QString journals = AppFolder::journalFolderName();
    for (const QString& name : QDir(AppFolder(appFolder).file(journals))
                                   .entryList({QStringLiteral("*.csv")}, QDir::Files))
        addIfChildFile(appFolder, journals + u'/' + name, files);
    addFolder(appFolder, AppFolder::recordingsFolderName(), files);
    files.sort();
    return files;
}

QStringList playerFiles(const QString& appFolder, const QString& playerName)
{
    QStringList files;
    const QString name = playerName.trimmed();
    const QString number = playerNumber(name);
    for (int volume = 1; volume <= 2; ++volume) {
        for (int group = 1; group <= kLineGroups; ++group) {
            if (const std::optional<QString> status =
                    AppFolder::statusName(QString::number(volume), name, QString::number(group)))
                addIfChildFile(appFolder, *status, files);
        }
        if (!number.isEmpty())
            addFolder(appFolder, AppFolder::recordingsFolderName(volume, number.toInt()), files);
    }
    if (const std::optional<QString> journal = AppFolder::journalName(name))
        addIfChildFile(appFolder, *journal, files);
    files.sort();
    return files;
}

BackupResult writeBackup(const QString& appFolder, const QStringList& files, const QString& zipPath)
{
    BackupResult result;
    if (files.isEmpty()) {
        result.error = QStringLiteral("there is nothing to back up");
        return result;
    }
    if (QFileInfo::exists(zipPath)) {
        result.error = zipPath + u" already exists; choose a new name";
        return result;
    }
    ZipWriter archive(zipPath);
    if (!archive.isOpen()) {
        result.error = archive.error();
        return result;
    }
    qint64 packed = 0;
    qint64 bytes = 0;
    for (const QString& relative : files) {
        const QFileInfo info(appFolder + u'/' + relative);
        if (!isChildFile(relative) || !info.isFile() || info.isSymLink()) {
            result.error = relative + u": not a child's file";
            return result;
        }
        if (!archive.addFile(relative, info.filePath())) {
            result.error = archive.error();
            return result;
        }
        ++packed;
        bytes += info.size();
    }
    // Writes the archive: every file is read and compressed now, in pieces.
    if (!archive.commit()) {
        result.error = archive.error();
        return result;
    }
    result.ok = true;
    result.files = packed;
    result.bytes = bytes;
    return result;
}

} // namespace yd::backup
