#include "core/backup/entry_policy.h"

#include "core/backup/zip_io.h"
#include "core/common/safe_name.h"
#include "core/common/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <zip.h>

#include <memory>

namespace yd::backup {

namespace {

// Unix file types in the upper half of a zip entry's external attributes.
constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;
constexpr quint32 kUnixDirectory = 0040000;
constexpr quint32 kUnixLink = 0120000;
// MS-DOS attributes in the lower half.
constexpr quint32 kDosDirectory = 0x10;
constexpr quint32 kDosReparsePoint = 0x400;

struct ZipFileClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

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

} // namespace

std::optional<Refused> listEntries(const ZipReader& archive, const EntryRules& rules,
                                   std::vector<ArchiveEntry>& entries)
{
    zip_t* handle = archive.handle();
    const qint64 archiveBytes = archive.bytes();
    const zip_int64_t count = zip_get_num_entries(handle, 0);
    if (count < 0)
        return Refused{Refusal::Unreadable, archive.path() + u": no entry list"};
    if (count > rules.maxEntries)
        return Refused{Refusal::TooMany, QStringLiteral("%1 entries; %2 holds at most %3")
                                             .arg(count)
                                             .arg(rules.kind)
                                             .arg(rules.maxEntries)};
    QSet<QString> seen;
    qint64 storedBytes = 0;
    for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(handle, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            return Refused{Refusal::Unreadable, QStringLiteral("entry %1 cannot be read").arg(i)};
        const QString name = QString::fromUtf8(st.name);
        bool directory = false;
        if (auto refused = nameProblem(name, directory))
            return refused;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(handle, i, 0, &system, &attributes) != 0)
            return Refused{Refusal::Unreadable, name + u": no file attributes"};
        if (auto refused = typeProblem(name, system, attributes, directory))
            return refused;
        const QString relative = directory ? name.chopped(1) : name;
        const QString key = relative.normalized(QString::NormalizationForm_C).toCaseFolded();
        if (seen.contains(key))
            return Refused{Refusal::Duplicate, name + u": a second entry for the same file"};
        seen.insert(key);
        if (directory)
            continue; // folders are made as their files need them
        if (!rules.accepts(relative))
            return Refused{Refusal::NotChildFile, name + u": " + rules.notAccepted};
        if (((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) ||
            !(st.valid & ZIP_STAT_COMP_METHOD) ||
            (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE))
            return Refused{Refusal::Unsupported, name + u": encrypted or packed in an unknown way"};
        if (st.size > zip_uint64_t(rules.maxEntryBytes))
            return Refused{Refusal::TooLarge,
                           QStringLiteral("%1: %2 bytes, over the %3 bytes any of its files takes")
                               .arg(name)
                               .arg(st.size)
                               .arg(rules.maxEntryBytes)};
        if (st.comp_size > zip_uint64_t(archiveBytes))
            return Refused{Refusal::Damaged, name + u": larger than the whole archive"};
        storedBytes += qint64(st.comp_size);
        entries.push_back({i, relative, qint64(st.size)});
    }
    // Entries that share their data would multiply the work of reading them.
    if (storedBytes > archiveBytes)
        return Refused{Refusal::Damaged, archive.path() + u": entries overlap"};
    return std::nullopt;
}

std::optional<Refused> streamEntry(const ZipReader& archive, const ArchiveEntry& entry,
                                   const std::function<bool(const char*, qint64)>& sink)
{
    ZipFileHandle file(zip_fopen_index(archive.handle(), entry.index, 0));
    if (!file)
        return Refused{Refusal::Damaged, entry.relative + u": " + zipErrorText(archive.handle())};
    std::vector<char> buffer(kStreamChunkBytes);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0)
            return Refused{Refusal::Damaged, entry.relative + u": damaged, " +
                                                 QString::fromUtf8(zip_error_strerror(
                                                     zip_file_get_error(file.get())))};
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

std::optional<Refused> readEntry(const ZipReader& archive, const ArchiveEntry& entry,
                                 QByteArray& bytes)
{
    bytes.clear();
    bytes.reserve(entry.size);
    return streamEntry(archive, entry, [&bytes](const char* data, qint64 size) {
        bytes.append(data, size);
        return true;
    });
}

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

bool insideFolder(const QString& folder, const QString& path)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !root.isEmpty() && (canonical == root || canonical.startsWith(root + u'/'));
}

bool copyAtomically(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly) || !QDir().mkpath(QFileInfo(to).absolutePath()))
        return false;
    return writeStreamAtomically(
        to, [&source](char* buffer, qint64 size) { return source.read(buffer, size); });
}

QString listed(const QStringList& names)
{
    constexpr qsizetype kShown = 5;
    QString text = names.mid(0, kShown).join(QStringLiteral(", "));
    if (names.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(names.size() - kShown);
    return text;
}

QString datedFolder(const QString& base, const QDateTime& now)
{
    const QString first = base + u'/' + now.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
    QString folder = first;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = first + u'-' + QString::number(n);
    return folder;
}

} // namespace yd::backup
