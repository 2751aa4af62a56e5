#pragma once

#include "core/backup/entry_policy.h"
#include "core/common/app_folder.h"
#include "core/common/write_result.h"
#include "core/voice/voice_manifest.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// Voice packs: a teacher's voices of one volume in a zip archive, so that one recording serves a
// whole school. A pack holds the manifest (manifest.json: the volume, the reader, the date, and
// for each pair the hash of its piece's text and the checksums of its files) and the files,
// pairs/<pair>/<piece>.mp3 in the library's form with the take it was made from beside it as
// .flac where there is one.
namespace yd::voice {

// A 30-second take at 96 kHz in stereo is 11 MB; an mp3 of it 240 KB.
inline constexpr qint64 kMaxPackEntryBytes = 16LL * 1024 * 1024;
// Two files for each of 270 pairs and the manifest.
inline constexpr qint64 kMaxPackEntries = 2 * kPairs * kPieces + 1;

QString packManifestName();
// "pairs/3/12.mp3"; extension "mp3" or "flac".
QString packEntryName(PairId id, QStringView extension);

struct ExportResult
{
    WriteResult written; // on failure, why no archive was written
    int pairs = 0;
    bool ok() const { return written.ok(); }
};

// Packs every teacher's voice of a volume of the folder (the studio's, and those the data tool
// put into the library) into a new archive at zipPath, with their takes when withTakes.
// Refuses a volume without a teacher's voice, and an existing zipPath unless told to replace it
// (a file dialog has asked already).
ExportResult exportPack(const AppFolder& folder, Volume volume, const QString& zipPath,
                        bool withTakes, const QDateTime& now, bool replaceExisting = false);

struct ImportOptions
{
    bool force = false; // replace voices recorded here too, keeping each first
    QDateTime now = QDateTime::currentDateTime();
    // The book the teacher is working in: a pack of another book's voices is refused, naming
    // its book, rather than filled into a book the teacher is not looking at.
    std::optional<Book> book;
};

struct ImportResult
{
    backup::Refused refused; // refusal None when the pack was taken
    Volume volume;
    QString reader;
    QList<PairId> installed;
    QList<PairId> unchanged;    // held the same voice already
    QList<PairId> otherText;    // the pack's text of the piece is not this folder's
    QList<PairId> recordedHere; // left as they are: recorded on this computer, force not given
    QList<PairId> replaced;     // recorded here, replaced with force; kept in keptFolders
    QStringList keptFolders;
    // On failure the writes stopped part way: the voices before stay, the rest keep what they
    // had.
    WriteResult written;
    bool ok() const { return refused.refusal == backup::Refusal::None && written; }
};

// Takes the voices of a pack into the folder's volume. The whole pack is checked first, every
// entry read and checked against its checksum and its format, so a refused pack changes
// nothing. Pairs whose piece text differs from the folder's are left out and named; a voice
// recorded on this computer is replaced only with force.
ImportResult importPack(const QString& zipPath, const AppFolder& folder,
                        const ImportOptions& options = {});

} // namespace yd::voice
