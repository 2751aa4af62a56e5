#pragma once

#include "core/backup/entry_policy.h"
#include "core/common/app_folder.h"
#include "core/common/write_result.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Backup and restore of the children's work: status files, journals, recordings, roster and
// state, packed into a zip archive with paths relative to the application folder
// ("txt/1/2号选手3.txt").
namespace yd::backup {

// The largest file a child's work holds is a recording, and the recorder stops at 30 seconds:
// even at 96 kHz, 32-bit stereo that is 23 MB; status files, roster and state stay under a
// megabyte. An entry that claims more is not a child's file, and refusing it up front keeps an
// archive that claims gigabytes from filling the disk.
inline constexpr qint64 kMaxEntryBytes = 64LL * 1024 * 1024;
// Two volumes of ten status files for each of at most 101 roster names, 2 × 2 × 6 × 45
// recordings and the two shared files come to about 3,100 entries.
inline constexpr qint64 kMaxEntries = 10000;

// Whether a relative path ('/' between parts) names a file a backup may hold: the roster
// "选手名单.txt", the state "txt/init.txt", a status file "txt/<volume>/<name><group>.txt", a
// journal "txt/journal/<name>.csv" or a recording
// "wav/<volume>/<player key>/<group>/<piece>.wav" (or a practice take beside them). Nothing else
// is packed or unpacked.
bool isChildFile(QStringView relative);

// The files to pack, relative and sorted; only files that exist, never through a link.
// Every child: roster, state, all status files, journals and recordings.
QStringList allChildFiles(const AppFolder& appFolder);
// One child: its status files and journal (by name) and its recordings (by its player key).
QStringList playerFiles(const AppFolder& appFolder, const QString& playerName);

struct BackupResult
{
    WriteResult written; // on failure, why no archive was written
    qint64 files = 0;
    qint64 bytes = 0; // before compression
};

// Packs the files (relative to appFolder) into a new zip archive at zipPath. The archive
// appears whole or not at all; files are streamed, never held in memory whole. Refuses an
// empty list, a name that isChildFile rejects and an existing zipPath.
BackupResult writeBackup(const AppFolder& appFolder, const QStringList& files,
                         const QString& zipPath);

struct RestoreOptions
{
    bool force = false; // replace differing files, keeping each first in a dated folder
    QDateTime now = QDateTime::currentDateTime(); // names that folder
};

struct RestoreResult
{
    Refusal refusal = Refusal::None;
    QString reason;        // the entry and what is wrong with it
    QStringList restored;  // written, relative paths
    QStringList unchanged; // already held the same bytes
    QStringList replaced;  // held other bytes; their old copies are in keptFolder
    QString keptFolder;
    QStringList namesAdded; // children put on the roster, whose files came without their name
    bool ok() const { return refusal == Refusal::None; }
};

// What a restore would do, told before it does it: the same checks, nothing written.
struct RestorePreview
{
    Refusal refusal = Refusal::None;
    QString reason;
    QStringList added;     // not there yet
    QStringList replaced;  // there with other bytes; a restore keeps their old copies
    QStringList unchanged; // there with the same bytes
    bool ok() const { return refusal == Refusal::None; }
};

RestorePreview previewRestore(const QString& zipPath, const AppFolder& targetFolder);

// Unpacks an archive made by writeBackup into the target folder (created when missing). Every entry
// is checked and every entry's data decompressed and verified before the first write, so a
// refused archive changes nothing anywhere. Each file is written atomically and streamed.
// Files already holding the same bytes are left alone; a differing file is replaced only with
// force, and then its old copy is kept under "<target>/replaced-by-restore/<date_time>/".
RestoreResult restoreBackup(const QString& zipPath, const AppFolder& target,
                            const RestoreOptions& options = {});

// Where replaced files are kept, relative to the target folder.
inline constexpr char16_t kKeptFolder[] = u"replaced-by-restore";

} // namespace yd::backup
