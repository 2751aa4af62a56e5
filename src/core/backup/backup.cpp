#include "backup/backup.h"

#include "common/app_folder.h"
#include "common/platform_files.h"
#include "common/safe_name.h"
#include "common/text_file.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace yd::backup {

namespace {

const QString kRoster = AppFolder::rosterName();
const QString kState = AppFolder::stateName();
constexpr int kLineGroups = 10;

// Unix file types in the upper half of a zip entry's external attributes.
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;
constexpr quint32 kUnixDirectory = 0040000;
constexpr quint32 kUnixLink = 0120000;
// MS-DOS attributes in the lower half.
constexpr quint32 kDosDirectory = 0x10;
constexpr quint32 kDosReparsePoint = 0x400;
// What a packed file says of itself: a plain file, readable by everyone, written by its owner.
constexpr quint32 kPackedFileAttributes = (kUnixRegular | 0644) << 16;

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

// ---- libzip sources over Qt files, so that every path goes through Qt (Chinese names on every
// platform) and the archive is written through QSaveFile.

zip_int64_t fail(zip_error_t& error, int code)
{
    zip_error_set(&error, code, 0);
    return -1;
}

struct ZipError
{
    ZipError() { zip_error_init(&error); }
    ~ZipError() { zip_error_fini(&error); }
    ZipError(const ZipError&) = delete;
    ZipError& operator=(const ZipError&) = delete;
    zip_error_t error{};
};

// A file packed into the archive, read in pieces when libzip asks for them.
struct PackedFile
{
    QFile file;
    ZipError zipError;
    zip_error_t& error = zipError.error;
    qint64 size = 0;
    std::time_t modified = 0;
};

zip_int64_t packedFileCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* ctx = static_cast<PackedFile*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        return ctx->file.open(QIODevice::ReadOnly) ? 0 : fail(ctx->error, ZIP_ER_OPEN);
    case ZIP_SOURCE_READ: {
        const qint64 wanted = qint64(std::min<zip_uint64_t>(len, kStreamChunkBytes));
        const qint64 got = ctx->file.read(static_cast<char*>(data), wanted);
        return got < 0 ? fail(ctx->error, ZIP_ER_READ) : got;
    }
    case ZIP_SOURCE_CLOSE:
        ctx->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &ctx->error);
        if (!st)
            return -1;
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        st->size = zip_uint64_t(ctx->size);
        st->mtime = ctx->modified;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ctx->error, data, len);
    case ZIP_SOURCE_FREE:
        delete ctx;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_READABLE;
    default:
        return fail(ctx->error, ZIP_ER_OPNOTSUPP);
    }
}

// The archive being written: a new file, replaced in one step when libzip commits.
struct ArchiveOut
{
    explicit ArchiveOut(const QString& path) : file(path) {}
    QSaveFile file;
    ZipError zipError;
    zip_error_t& error = zipError.error;
};

zip_int64_t archiveOutCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* ctx = static_cast<ArchiveOut*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_STAT:
        // A new archive: there is nothing to read back, which libzip learns from this error.
        zip_error_set(&ctx->error, ZIP_ER_READ, noSuchFileError());
        return -1;
    case ZIP_SOURCE_BEGIN_WRITE:
        return ctx->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
                   ? 0
                   : fail(ctx->error, ZIP_ER_OPEN);
    case ZIP_SOURCE_WRITE: {
        if (len > zip_uint64_t(std::numeric_limits<qint64>::max()))
            return fail(ctx->error, ZIP_ER_INVAL);
        const qint64 written = ctx->file.write(static_cast<const char*>(data), qint64(len));
        return written == qint64(len) ? written : fail(ctx->error, ZIP_ER_WRITE);
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t pos = zip_source_seek_compute_offset(
            zip_uint64_t(ctx->file.pos()), zip_uint64_t(ctx->file.size()), data, len, &ctx->error);
        if (pos < 0)
            return -1;
        return ctx->file.seek(pos) ? 0 : fail(ctx->error, ZIP_ER_SEEK);
    }
    case ZIP_SOURCE_TELL_WRITE:
        return ctx->file.pos();
    case ZIP_SOURCE_COMMIT_WRITE:
        return ctx->file.commit() ? 0 : fail(ctx->error, ZIP_ER_WRITE);
    case ZIP_SOURCE_ROLLBACK_WRITE:
        ctx->file.cancelWriting();
        return 0;
    case ZIP_SOURCE_REMOVE:
        return 0; // nothing was ever committed
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ctx->error, data, len);
    case ZIP_SOURCE_FREE:
        return 0; // owned by the caller
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    default:
        return fail(ctx->error, ZIP_ER_OPNOTSUPP);
    }
}

// An archive being read.
struct ArchiveIn
{
    explicit ArchiveIn(const QString& path) : file(path) {}
    QFile file;
    ZipError zipError;
    zip_error_t& error = zipError.error;
};

zip_int64_t archiveInCallback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto* ctx = static_cast<ArchiveIn*>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        if (!ctx->file.isOpen() && !ctx->file.open(QIODevice::ReadOnly))
            return fail(ctx->error, ZIP_ER_OPEN);
        return ctx->file.seek(0) ? 0 : fail(ctx->error, ZIP_ER_SEEK);
    case ZIP_SOURCE_READ: {
        const qint64 wanted = qint64(std::min<zip_uint64_t>(len, kStreamChunkBytes));
        const qint64 got = ctx->file.read(static_cast<char*>(data), wanted);
        return got < 0 ? fail(ctx->error, ZIP_ER_READ) : got;
    }
    case ZIP_SOURCE_CLOSE:
        ctx->file.close();
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t pos = zip_source_seek_compute_offset(
            zip_uint64_t(ctx->file.pos()), zip_uint64_t(ctx->file.size()), data, len, &ctx->error);
        if (pos < 0)
            return -1;
        return ctx->file.seek(pos) ? 0 : fail(ctx->error, ZIP_ER_SEEK);
    }
    case ZIP_SOURCE_TELL:
        return ctx->file.pos();
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &ctx->error);
        if (!st)
            return -1;
        if (!QFileInfo(ctx->file.fileName()).isFile()) {
            zip_error_set(&ctx->error, ZIP_ER_READ, noSuchFileError());
            return -1;
        }
        zip_stat_init(st);
        st->valid = ZIP_STAT_SIZE;
        st->size = zip_uint64_t(ctx->file.size());
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&ctx->error, data, len);
    case ZIP_SOURCE_FREE:
        return 0; // owned by the caller
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
    default:
        return fail(ctx->error, ZIP_ER_OPNOTSUPP);
    }
}

QString errorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

struct ZipDiscard
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipDiscard>;

struct ZipFileClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

// ---- restore

struct Entry
{
    zip_uint64_t index = 0;
    QString relative;
    qint64 size = 0;
    enum class State
    {
        New,
        Same,
        Different,
    } state = State::New;
};

struct Refused
{
    Refusal refusal;
    QString reason;
};

// What is wrong with an entry's name, or nothing. `directory` tells a folder entry ("txt/").
std::optional<Refused> nameProblem(const QString& name, bool& directory)
{
    const QString shown = u'"' + name + u'"';
    if (name.isEmpty())
        return Refused{Refusal::UnsafeName, QStringLiteral("an entry has no name")};
    if (name.contains(QChar::ReplacementCharacter))
        return Refused{Refusal::UnsafeName, shown + u": not a readable file name"};
    if (name.startsWith(u'/') || name.startsWith(u'\\') || (name.size() >= 2 && name.at(1) == u':'))
        return Refused{Refusal::UnsafeName, shown + u": an absolute path"};
    if (name.contains(u'\\'))
        return Refused{Refusal::UnsafeName, shown + u": a backslash, a folder break on Windows"};
    if (name.size() > 255)
        return Refused{Refusal::UnsafeName, shown + u": too long a name"};
    directory = name.endsWith(u'/');
    const QStringList parts = (directory ? name.chopped(1) : name).split(u'/');
    for (const QString& part : parts) {
        if (part == u"..")
            return Refused{Refusal::UnsafeName, shown + u": \"..\" would leave the folder"};
        if (!isSafeFileNamePart(part))
            return Refused{Refusal::UnsafeName,
                           shown + u": \"" + part + u"\" cannot be a file name everywhere"};
    }
    return std::nullopt;
}

std::optional<Refused> typeProblem(const QString& name, zip_uint8_t system, zip_uint32_t attributes,
                                   bool directory)
{
    const quint32 unixType = (attributes >> 16) & kUnixTypeMask;
    if ((system == ZIP_OPSYS_UNIX && unixType == kUnixLink) || (attributes & kDosReparsePoint) != 0)
        return Refused{Refusal::Link, u'"' + name + u"\": a link, which could point anywhere"};
    const bool special = system == ZIP_OPSYS_UNIX && unixType != 0 &&
                         unixType != (directory ? kUnixDirectory : kUnixRegular);
    if (special || (!directory && (attributes & kDosDirectory) != 0))
        return Refused{Refusal::NotAFile, u'"' + name + u"\": not a plain file"};
    return std::nullopt;
}

// Every folder between the target and the file must be a real folder (or not yet exist), and
// the file itself must not be a folder: a link planted there would carry the write elsewhere.
std::optional<Refused> targetProblem(const QString& target, const QString& relative)
{
    QString path = target;
    const QStringList parts = relative.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        path += u'/' + parts.at(i);
        const QFileInfo info(path);
        if (info.isSymLink() || info.isJunction())
            return Refused{Refusal::UnsafeTarget, path + u": a link stands in the way"};
        if (!info.exists())
            return std::nullopt;
        const bool last = i + 1 == parts.size();
        if (last ? !info.isFile() : !info.isDir())
            return Refused{Refusal::UnsafeTarget,
                           path + (last ? u": not a plain file" : u": not a folder")};
    }
    return std::nullopt;
}

// Reads an entry through to its end in pieces, checking it holds exactly its stated size; libzip
// checks the checksum on reaching the end. `sink` gets each piece (false stops with a failure).
std::optional<Refused> streamEntry(zip_t* archive, const Entry& entry,
                                   const std::function<bool(const char*, qint64)>& sink)
{
    ZipFileHandle file(zip_fopen_index(archive, entry.index, 0));
    if (!file)
        return Refused{Refusal::Damaged,
                       entry.relative + u": " + errorText(zip_get_error(archive))};
    std::vector<char> buffer(kStreamChunkBytes);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            return Refused{Refusal::Damaged, entry.relative + u": damaged, " +
                                                 errorText(zip_file_get_error(file.get()))};
        if (got == 0)
            break;
        total += got;
        if (total > entry.size)
            return Refused{Refusal::Damaged, entry.relative + u": more data than it states"};
        if (!sink(buffer.data(), got))
            return Refused{Refusal::WriteFailed, entry.relative};
    }
    if (total != entry.size)
        return Refused{Refusal::Damaged, entry.relative + u": less data than it states"};
    return std::nullopt;
}

// Whether the existing file holds what the entry holds, compared piece by piece.
std::optional<Refused> compareWithExisting(zip_t* archive, Entry& entry, const QString& path)
{
    QFile existing(path);
    const bool comparable =
        QFileInfo(path).size() == entry.size && existing.open(QIODevice::ReadOnly);
    bool same = comparable;
    std::vector<char> mine(comparable ? kStreamChunkBytes : 0);
    const auto refused = streamEntry(archive, entry, [&](const char* data, qint64 size) {
        if (same) {
            same = existing.read(mine.data(), size) == size &&
                   std::equal(data, data + size, mine.data());
        }
        return true;
    });
    if (refused)
        return refused;
    if (!QFileInfo::exists(path))
        entry.state = Entry::State::New;
    else
        entry.state = same ? Entry::State::Same : Entry::State::Different;
    return std::nullopt;
}

QString listed(const QStringList& names)
{
    constexpr qsizetype kShown = 5;
    QString text = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(names.size() - kShown);
    return text;
}

QString keptFolderFor(const QString& target, const QDateTime& now)
{
    const QString base = target + u'/' + QString::fromUtf16(kKeptFolder) + u'/' +
                         now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString folder = base;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = base + u'-' + QString::number(n);
    return folder;
}

bool copyAtomically(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    return writeStreamAtomically(
        to, [&source](char* buffer, qint64 size) { return source.read(buffer, size); });
}

// Whether `path` (an existing folder) is `folder` or lies inside it, links resolved.
bool insideFolder(const QString& folder, const QString& path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && (canonical == root || canonical.startsWith(root + u'/'));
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
    // A practice attempt: wav/<volume>/<player>/practice/<piece>/<pair>-<yyyyMMdd-HHmmss>.wav.
    static const QRegularExpression practiceTake(QStringLiteral("^[1-6]-\\d{8}-\\d{6}\\.wav$"));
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

    ArchiveOut out(zipPath);
    ZipError error;
    zip_source_t* target = zip_source_function_create(archiveOutCallback, &out, &error.error);
    ZipHandle archive(target ? zip_open_from_source(target, ZIP_CREATE | ZIP_TRUNCATE, &error.error)
                             : nullptr);
    if (!archive) {
        result.error = zipPath + u": " + errorText(&error.error);
        if (target)
            zip_source_free(target);
        return result;
    }

    for (const QString& relative : files) {
        const QFileInfo info(appFolder + u'/' + relative);
        if (!isChildFile(relative) || !info.isFile() || info.isSymLink()) {
            result.error = relative + u": not a child's file";
            return result;
        }
        auto* packed = new PackedFile;
        packed->file.setFileName(info.filePath());
        packed->size = info.size();
        packed->modified = std::time_t(info.lastModified().toSecsSinceEpoch());
        zip_source_t* source = zip_source_function_create(packedFileCallback, packed, &error.error);
        if (!source) {
            delete packed;
            result.error = relative + u": " + errorText(&error.error);
            return result;
        }
        const QByteArray name = relative.toUtf8();
        const zip_int64_t index =
            zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            result.error = relative + u": " + errorText(zip_get_error(archive.get()));
            return result;
        }
        zip_file_set_external_attributes(archive.get(), zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         kPackedFileAttributes);
        ++result.files;
        result.bytes += packed->size;
    }

    // Writes the archive: every file is read and compressed now, in pieces.
    if (zip_close(archive.get()) != 0) {
        result.error = zipPath + u": " + errorText(zip_get_error(archive.get()));
        result.files = 0;
        result.bytes = 0;
        return result;
    }
    (void)archive.release();
    result.ok = true;
    return result;
}

RestoreResult restoreBackup(const QString& zipPath, const QString& targetFolder,
                            const RestoreOptions& options)
{
    RestoreResult result;
    const auto refuse = [&result](const Refused& refused) {
        result.refusal = refused.refusal;
        result.reason = refused.reason;
        return result;
    };
    const QString target = QDir::cleanPath(QDir(targetFolder).absolutePath());

    ArchiveIn in(zipPath);
    if (!QFileInfo(zipPath).isFile())
        return refuse({Refusal::Unreadable, zipPath + u": no such file"});
    const qint64 archiveBytes = QFileInfo(zipPath).size();
    ZipError error;
    zip_source_t* source = zip_source_function_create(archiveInCallback, &in, &error.error);
    ZipHandle archive(
        source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error.error) : nullptr);
    if (!archive) {
        if (source)
            zip_source_free(source);
        // Checking the archive's consistency, libzip already refuses two entries of one name.
        if (zip_error_code_zip(&error.error) == ZIP_ER_EXISTS)
            return refuse({Refusal::Duplicate, zipPath + u": two entries of the same name"});
        return refuse({Refusal::Unreadable,
                       zipPath + u": not a whole zip archive (" + errorText(&error.error) + u')'});
    }

    // Everything about the entries that can be told without reading their data.
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0)
        return refuse({Refusal::Unreadable, zipPath + u": no entry list"});
    if (count > kMaxEntries)
        return refuse(
            {Refusal::TooMany,
             QStringLiteral("%1 entries; a backup holds at most %2").arg(count).arg(kMaxEntries)});
    std::vector<Entry> entries;
    QSet<QString> seen;
    qint64 storedBytes = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            return refuse({Refusal::Unreadable, QStringLiteral("entry %1 cannot be read").arg(i)});
        const QString name = QString::fromUtf8(st.name);
        bool directory = false;
        if (auto refused = nameProblem(name, directory))
            return refuse(*refused);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), i, 0, &system, &attributes) != 0)
            return refuse({Refusal::Unreadable, name + u": no file attributes"});
        if (auto refused = typeProblem(name, system, attributes, directory))
            return refuse(*refused);
        const QString relative = directory ? name.chopped(1) : name;
        const QString key = relative.normalized(QString::NormalizationForm_C).toCaseFolded();
        if (seen.contains(key))
            return refuse({Refusal::Duplicate, name + u": a second entry for the same file"});
        seen.insert(key);
        if (directory)
            continue; // folders are made as their files need them
        if (!isChildFile(relative))
            return refuse({Refusal::NotChildFile, name + u": not a file a backup holds"});
        if (((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) ||
            !(st.valid & ZIP_STAT_COMP_METHOD) ||
            (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
            return refuse(
                {Refusal::Unsupported, name + u": encrypted or packed in an unknown way"});
        if (st.size > zip_uint64_t(kMaxEntryBytes))
            return refuse({Refusal::TooLarge,
                           QStringLiteral("%1: %2 bytes, over the %3 bytes any child's file takes")
                               .arg(name)
                               .arg(st.size)
                               .arg(kMaxEntryBytes)});
        if (st.comp_size > zip_uint64_t(archiveBytes))
            return refuse({Refusal::Damaged, name + u": larger than the whole archive"});
        storedBytes += qint64(st.comp_size);
        if (auto refused = targetProblem(target, relative))
            return refuse(*refused);
        entries.push_back({i, relative, qint64(st.size)});
    }
    // Entries that share their data would multiply the work of reading them.
    if (storedBytes > archiveBytes)
        return refuse({Refusal::Damaged, zipPath + u": entries overlap"});

    // Every entry read through and checked, and compared with what is already there.
    QStringList different;
    qint64 neededBytes = 0;
    for (Entry& entry : entries) {
        if (auto refused =
                compareWithExisting(archive.get(), entry, target + u'/' + entry.relative))
            return refuse(*refused);
        if (entry.state == Entry::State::Different)
            different.append(entry.relative);
        if (entry.state != Entry::State::Same)
            neededBytes += entry.size * (entry.state == Entry::State::Different ? 2 : 1);
    }
    if (!different.isEmpty() && !options.force)
        return refuse({Refusal::Exists, QStringLiteral("%1 files hold something else already (%2); "
                                                       "nothing was replaced")
                                            .arg(different.size())
                                            .arg(listed(different))});
    QString existing = target;
    while (!QFileInfo::exists(existing)) {
        const QString parent = QFileInfo(existing).absolutePath();
        if (parent == existing)
            break;
        existing = parent;
    }
    const QStorageInfo storage(existing);
    if (storage.isValid() && storage.bytesAvailable() >= 0 &&
        storage.bytesAvailable() < neededBytes)
        return refuse({Refusal::NoRoom, QStringLiteral("%1 bytes needed, %2 free on %3")
                                            .arg(neededBytes)
                                            .arg(storage.bytesAvailable())
                                            .arg(storage.rootPath())});

    // The writes.
    if (!QDir().mkpath(target))
        return refuse({Refusal::WriteFailed, target + u": cannot be created"});
    if (!different.isEmpty())
        result.keptFolder = keptFolderFor(target, options.now);
    for (const Entry& entry : entries) {
        const QString path = target + u'/' + entry.relative;
        if (entry.state == Entry::State::Same) {
            result.unchanged.append(entry.relative);
            continue;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            return refuse({Refusal::WriteFailed, folder + u": cannot be created"});
        if (!insideFolder(target, folder))
            return refuse({Refusal::UnsafeTarget, folder + u": leads out of " + target});
        if (entry.state == Entry::State::Different) {
            if (!copyAtomically(path, result.keptFolder + u'/' + entry.relative))
                return refuse({Refusal::WriteFailed,
                               entry.relative + u": the old copy could not be kept; not replaced"});
        }
        ZipFileHandle file(zip_fopen_index(archive.get(), entry.index, 0));
        qint64 total = 0;
        bool broken = !file;
        const bool written =
            file && writeStreamAtomically(path, [&](char* buffer, qint64 size) -> qint64 {
                const zip_int64_t got = zip_fread(file.get(), buffer, zip_uint64_t(size));
                total += std::max<zip_int64_t>(got, 0);
                broken = got < 0 || total > entry.size || (got == 0 && total != entry.size);
                return broken ? -1 : got;
            });
        if (!written)
            return refuse({broken ? Refusal::Damaged : Refusal::WriteFailed,
                           entry.relative + u": could not be written"});
        (entry.state == Entry::State::Different ? result.replaced : result.restored)
            .append(entry.relative);
    }
    return result;
}

} // namespace yd::backup
