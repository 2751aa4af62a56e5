#include "core/app/data_location.h"

#include "core/common/text_file.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

bool isNarrationLibraryIn(const QString& folder)
{
    return QFileInfo(AppFolder(folder).narrationFolder()).isDir();
}

// A path that names something already, also a link whose target is gone: a seed writing
// through it would land wherever the link points.
bool isTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Files that belong to the program rather than to the children.
bool followsTemplate(const QString& relative)
{
    return relative == AppFolder::volumeName(Volume::Upper) ||
           relative == AppFolder::volumeName(Volume::Lower) ||
           relative.startsWith(AppFolder::pagesFolderName() + u'/');
}

// The template's files that a data folder takes, relative, in a fixed order.
QStringList templateFiles(const QString& templateFolder)
{
    QStringList files;
    const QDir root(templateFolder);
    for (const QString& area : {AppFolder::textFolderName(), AppFolder::imageFolderName(),
                                AppFolder::pagesFolderName()}) {
        // Hidden files are the data tool's bookkeeping; links and special files are no data.
        QDirIterator it(root.filePath(area), QDir::Files | QDir::NoSymLinks,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(root.relativeFilePath(it.next()));
    }
    if (QFileInfo(root.filePath(AppFolder::rosterName())).isFile())
        files.append(AppFolder::rosterName());
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<QByteArray> readWhole(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

WriteResult copyAtomically(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return WriteError{WriteError::Kind::Other, from + u": " + source.errorString()};
    return writeStreamAtomically(to, [&source](char* buffer, qint64 size) {
        const qint64 n = source.read(buffer, size);
        return n < 0 ? qint64(-1) : n;
    });
}

// QDir::mkpath gives no reason; the nearest folder that exists tells the usual one.
WriteError folderFailure(const QString& path)
{
    QFileInfo nearest(path);
    while (!nearest.exists() && nearest.absoluteFilePath() != nearest.absolutePath())
        nearest = QFileInfo(nearest.absolutePath());
    if (nearest.exists() && !nearest.isWritable())
        return {WriteError::Kind::Permission, nearest.absoluteFilePath() + u" is read-only"};
    return {WriteError::Kind::Other, u"the folder could not be made"_s};
}

} // namespace

void setProgramNames()
{
    QCoreApplication::setOrganizationName(u"yunduichendu"_s);
    QCoreApplication::setApplicationName(u"yunduichendu"_s);
}

QString installedTemplate(const QString& programDir)
{
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(YD_TEMPLATE_FROM_BIN)));
}

QString perUserDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool isPortableFolder(const QString& folder)
{
    const QString text = AppFolder(folder).textFolder();
    if (!QFileInfo(text).isDir())
        return false;
    // Permission bits do not tell (Windows decides by access lists); making a file does.
    QTemporaryFile probe(text + u"/.write-probe-XXXXXX");
    return probe.open();
}

QString narrationRootFor(const QString& dataFolder, const QString& templateFolder)
{
    return isNarrationLibraryIn(dataFolder) || templateFolder.isEmpty() ? dataFolder
                                                                        : templateFolder;
}

DataLocation locateData(const QString& programDir, const QString& perUserFolder)
{
    if (isPortableFolder(programDir))
        return {DataLocation::Kind::Portable, AppFolder(programDir), {}};
    // An application folder that cannot be written (a read-only share, a CD) is the template
    // itself.
    const QString templateFolder = QFileInfo(AppFolder(programDir).textFolder()).isDir()
                                       ? AppFolder(programDir).root()
                                       : installedTemplate(programDir);
    return {DataLocation::Kind::PerUser,
            AppFolder(perUserFolder, narrationRootFor(perUserFolder, templateFolder)),
            templateFolder};
}

DataLocation dataLocationAt(const QString& folder, const QString& programDir)
{
    if (isNarrationLibraryIn(folder))
        return {DataLocation::Kind::Portable, AppFolder(folder), {}};
    const QString templateFolder = installedTemplate(programDir);
    return {DataLocation::Kind::PerUser, AppFolder(folder, templateFolder), templateFolder};
}

SeedResult seedDataFolder(const DataLocation& location)
{
    SeedResult result;
    if (location.kind != DataLocation::Kind::PerUser)
        return result;
    const AppFolder& folder = location.folder;
    const QDir templateRoot(location.templateFolder);
    result.templateMissing = !QFileInfo(location.templateFolder).isDir();

    // The folders come from the program itself: recordings can be saved even when the template
    // is damaged.
    for (const QString& name : QStringList{QString()} + AppFolder::dataFolderNames()) {
        const QString path = name.isEmpty() ? folder.root() : folder.file(name);
        if (!QDir().mkpath(path)) {
            result.failedName = name;
            result.lastWrite = folderFailure(path);
            return result;
        }
    }
    if (result.templateMissing)
        return result;

    // Only what this folder lacks too: a file seeded before the template lost it is no problem.
    for (const QString& name : AppFolder::fixedFileNames()) {
        if (!QFileInfo(templateRoot.filePath(name)).isFile() && !isTaken(folder.file(name)))
            result.missingInTemplate.append(name);
    }
    const bool templateNarration =
        folder.narrationRoot() == AppFolder(location.templateFolder).root();
    for (const QString& name : templateFiles(location.templateFolder)) {
        const QString source = templateRoot.filePath(name);
        const QString target = folder.file(name);
        if (isTaken(target)) {
            // The atomic writer replaces the target of a link, which may be anyone's file.
            const QFileInfo held(target);
            if (!templateNarration || !followsTemplate(name) || held.isSymLink() || !held.isFile())
                continue;
            const std::optional<QByteArray> ours = readWhole(target);
            const std::optional<QByteArray> theirs = readWhole(source);
            if (!theirs || (ours && *ours == *theirs))
                continue;
        }
        WriteResult written;
        if (!QDir().mkpath(QFileInfo(target).path()))
            written = folderFailure(QFileInfo(target).path());
        else
            written = copyAtomically(source, target);
        if (!written) {
            result.failedName = name;
            result.lastWrite = written;
            return result;
        }
        result.written.append(name);
    }
    return result;
}

QStringList seedProblemLines(const SeedResult& result, const DataLocation& location)
{
    QStringList lines;
    if (result.templateMissing)
        lines.append(u"the data-set template "_s +
                     QDir::toNativeSeparators(location.templateFolder) +
                     u" is not there: the program has no texts to show and no narration to play"_s);
    for (const QString& name : result.missingInTemplate)
        lines.append(u"the data-set template "_s +
                     QDir::toNativeSeparators(location.templateFolder) + u" lacks "_s +
                     AppFolder::displayName(name));
    if (!result.lastWrite) {
        const QString what = result.failedName.isEmpty()
                                 ? QString()
                                 : u": "_s + AppFolder::displayName(result.failedName);
        lines.append(
            u"the data folder "_s + QDir::toNativeSeparators(location.folder.root()) +
            u" could not be completed"_s + what + u" (" + result.lastWrite.error().message +
            u"); the files already there are unchanged, and the next start completes it"_s);
    }
    return lines;
}

QString seedNotice(const SeedResult& result)
{
    QStringList notices;
    if (!result.lastWrite) {
        switch (result.lastWrite.error().kind) {
        case WriteError::Kind::DiskFull:
            notices.append(u"磁盘已满，数据文件夹未能准备好。"_s);
            break;
        case WriteError::Kind::Permission:
            notices.append(u"没有写入权限，数据文件夹未能准备好。"_s);
            break;
        case WriteError::Kind::Busy:
        case WriteError::Kind::Refused:
        case WriteError::Kind::NotFound:
        case WriteError::Kind::Other:
            notices.append(u"数据文件夹未能准备好。"_s);
            break;
        }
    }
    if (result.templateMissing || !result.missingInTemplate.isEmpty())
        notices.append(u"安装不完整，缺少数据文件。"_s);
    return notices.join(u'\n');
}

WriteResult appendStartupLog(const AppFolder& folder, const QStringList& lines,
                             const QDateTime& now)
{
    // Years of starts with a problem each; more is cut from the front.
    constexpr qint64 kMaxLogBytes = 64 * 1024;
    if (lines.isEmpty())
        return {};
    const QString path = folder.startupLogFile();
    QByteArray log;
    if (isRegularFile(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const qint64 size = file.size();
            const bool cut = size > kMaxLogBytes && file.seek(size - kMaxLogBytes / 2);
            log = file.read(kMaxLogBytes);
            if (cut)
                log.remove(0, log.indexOf('\n') + 1);
        }
    }
    // Notepad before Windows 10 guesses the encoding of a file without the mark.
    if (!log.startsWith("\xEF\xBB\xBF"))
        log.prepend("\xEF\xBB\xBF");
    const QString stamp = now.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    for (const QString& line : lines)
        log += (stamp + u' ' + line + u"\r\n").toUtf8();
    return writeFileAtomically(path, log);
}

QString currentUserName()
{
#ifdef Q_OS_WIN
    const char* const names[] = {"USERNAME", "USER"};
#else
    const char* const names[] = {"USER", "LOGNAME", "USERNAME"};
#endif
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString singleInstanceKey(const QString& userName, const QString& perUserFolder)
{
    const QString identity =
        userName.isEmpty() ? u"folder:"_s + QDir::cleanPath(perUserFolder) : u"user:"_s + userName;
    const QByteArray hash =
        QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"yunduichendu-"_s + QString::fromLatin1(hash.left(16));
}

QString rosterFallbackFile()
{
#ifdef Q_OS_WIN
    return u"C:/"_s + AppFolder::rosterName();
#else
    const QString dir = QFileInfo(perUserDataFolder()).path();
    QDir().mkpath(dir);
    return dir + u'/' + AppFolder::rosterName();
#endif
}

} // namespace yd
