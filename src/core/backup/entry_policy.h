#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// What an archive from outside may hold before anything is taken from it: the same rules for a
// child's backup and a teacher's voice pack.
namespace yd::backup {

class ZipReader;

// Why an archive was refused, or an unpacking stopped.
enum class Refusal
{
    None,
    Unreadable,   // not a zip archive, or cut short
    Damaged,      // an entry's data does not match its checksum or size
    UnsafeName,   // an absolute path, "..", a drive, a device or an empty part
    NotChildFile, // a path the archive's kind never holds
    Link,         // a symbolic link or reparse point
    NotAFile,     // a device, pipe or other special entry
    Unsupported,  // encrypted, or compressed by a method other than store or deflate
    TooLarge,     // an entry over the kind's largest
    TooMany,      // more entries than the kind ever holds
    Duplicate,    // two entries for one file (letter case ignored, as on Windows)
    Exists,       // would replace a different file, and force was not given
    UnsafeTarget, // a link or a file stands in the way inside the target folder
    NoRoom,       // the disk cannot take the files
    WriteFailed,  // a write failed part way; files already written are whole
};

struct Refused
{
    Refusal refusal = Refusal::None;
    QString reason;
};

struct ArchiveEntry
{
    quint64 index = 0;
    QString relative; // '/' between its parts
    qint64 size = 0;
};

// What a kind of archive may hold.
struct EntryRules
{
    // Whether a relative name is one this kind of archive holds.
    std::function<bool(QStringView relative)> accepts;
    // Ends "name: ..." for a name it does not, such as "not a file a backup holds".
    QString notAccepted;
    qint64 maxEntryBytes = 0;
    qint64 maxEntries = 0;
    // "a backup", "a voice pack": in "%1 entries; a backup holds at most %2".
    QString kind;
};

// Every entry checked without reading its data: its name, its type, duplicates, what the rules
// accept, how it is packed and its size. Folder entries are left out of `entries`.
std::optional<Refused> listEntries(const ZipReader& archive, const EntryRules& rules,
                                   std::vector<ArchiveEntry>& entries);

// Reads an entry through to its end in pieces, checking it holds exactly its stated size;
// libzip checks the checksum on reaching the end. `sink` gets each piece (false stops with a
// failure).
std::optional<Refused> streamEntry(const ZipReader& archive, const ArchiveEntry& entry,
                                   const std::function<bool(const char*, qint64)>& sink);
// The same into memory, for entries known to be small.
std::optional<Refused> readEntry(const ZipReader& archive, const ArchiveEntry& entry,
                                 QByteArray& bytes);

// Every folder between the target and the file must be a real folder (or not yet exist), and
// the file itself must not be a folder: a link planted there would carry the write elsewhere.
std::optional<Refused> targetProblem(const QString& target, const QString& relative);

// Whether `path` (an existing folder) is `folder` or lies inside it, links resolved.
bool insideFolder(const QString& folder, const QString& path);

// A copy written in one step, folders made as needed.
bool copyAtomically(const QString& from, const QString& to);

// "a, b, c, d, e and 3 more".
QString listed(const QStringList& names);

// "<base>/<yyyy-MM-dd_HHmmss>", with "-2", "-3"... when that is taken.
QString datedFolder(const QString& base, const QDateTime& now);

} // namespace yd::backup
