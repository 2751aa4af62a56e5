#include "core/voice/voice_pack.h"

#include "core/backup/zip_io.h"
#include "core/reader/volume_text.h"
#include "core/voice/library_form.h"
#include "core/voice/voice_overlay.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStorageInfo>

#include <vector>

using namespace Qt::StringLiterals;

namespace yd::voice {

namespace {

using backup::ArchiveEntry;
using backup::Refusal;
using backup::Refused;

// A model reading of two lines runs a few seconds; anything past this is not one.
constexpr double kLongestReadingSeconds = 60;
constexpr qint64 kMaxManifestBytes = 1 << 20;

const QRegularExpression& entryPattern()
{
    static const QRegularExpression pattern(u"^pairs/([1-6])/([1-9][0-9]?)\\.(mp3|flac)$"_s);
    return pattern;
}

struct PackFile
{
    PairId id;
    bool mp3 = true;
};

std::optional<PackFile> packFileOf(QStringView relative)
{
    const QRegularExpressionMatch match = entryPattern().match(relative.toString());
    if (!match.hasMatch())
        return std::nullopt;
    const PairId id{match.captured(1).toInt(), match.captured(2).toInt()};
    if (!id.isValid())
        return std::nullopt;
    return PackFile{id, match.captured(3) == u"mp3"};
}

QByteArray fileSha256(const QString& path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// The piece texts' hashes of a volume of the folder, piece 1 first; empty when it cannot be read.
QList<QByteArray> textHashes(const AppFolder& folder, Volume volume)
{
    QList<QByteArray> hashes;
    const std::optional<QList<QStringList>> pieces = readAllPieces(folder, volume);
    if (!pieces)
        return hashes;
    for (const QStringList& fields : *pieces)
        hashes.append(pieceTextHash(fields));
    return hashes;
}

QString shown(PairId id)
{
    return u"piece %1, pair %2"_s.arg(id.piece).arg(id.pair);
}

} // namespace

QString packManifestName()
{
    return u"manifest.json"_s;
}

QString packEntryName(PairId id, QStringView extension)
{
    return u"pairs/%1/%2.%3"_s.arg(id.pair).arg(id.piece).arg(extension);
}

ExportResult exportPack(const AppFolder& folder, Volume volume, const QString& zipPath,
                        bool withTakes, const QDateTime& now, bool replaceExisting)
{
    ExportResult result;
    if (QFileInfo::exists(zipPath) && (!replaceExisting || !QFileInfo(zipPath).isFile())) {
        result.written = {WriteError::Kind::Refused,
                          zipPath + u" already exists; choose a new name"_s};
        return result;
    }
    const VoiceOverlay overlay(folder, volume);
    const QList<QByteArray> texts = textHashes(folder, volume);
    VoiceManifest manifest;
    manifest.volume = volume;
    manifest.made = now;
    struct Packed
    {
        PairId id;
        QString mp3;
        QString take;
    };
    QList<Packed> files;
    QStringList readers;
    for (int piece = 1; piece <= kPieces; ++piece) {
        for (int pair = 1; pair <= kPairs; ++pair) {
            const PairId id{pair, piece};
            if (!overlay.isTeacher(id))
                continue;
            Packed packed{id, {}, {}};
            PairRecord record = overlay.manifest().pairs.value(id);
            if (overlay.hasOwnVoice(id)) {
                packed.mp3 = overlay.mp3File(id);
                if (withTakes && QFileInfo(overlay.takeFile(id)).isFile())
                    packed.take = overlay.takeFile(id);
            } else {
                // A teacher's recording the data tool put into the library.
                packed.mp3 = folder.narrationFile(volume, pair, piece);
                record = PairRecord{};
            }
            if (record.textHash.isEmpty())
                record.textHash = texts.value(piece - 1);
            record.mp3Sha256 = fileSha256(packed.mp3);
            record.flacSha256 = packed.take.isEmpty() ? QByteArray() : fileSha256(packed.take);
            if (record.textHash.isEmpty() || record.mp3Sha256.isEmpty() ||
                (!packed.take.isEmpty() && record.flacSha256.isEmpty())) {
                result.written = {WriteError::Kind::Other,
                                  shown(id) + u": its files or its piece's text cannot be read"_s};
                return result;
            }
            manifest.pairs.insert(id, record);
            readers.append(record.reader);
            files.append(packed);
        }
    }
    if (files.isEmpty()) {
        result.written = {
            WriteError::Kind::NotFound,
            u"volume %1 has no teacher's voice; nothing to pack"_s.arg(volumeTag(volume))};
        return result;
    }
    readers.removeDuplicates();
    if (readers.size() == 1)
        manifest.reader = readers.first();

    backup::ZipWriter archive(zipPath);
    bool written = archive.isOpen() && archive.addBytes(packManifestName(), manifest.toJson());
    for (const Packed& packed : files) {
        written = written && archive.addFile(packEntryName(packed.id, u"mp3"), packed.mp3);
        if (!packed.take.isEmpty())
            written = written && archive.addFile(packEntryName(packed.id, u"flac"), packed.take);
    }
    if (!written || !archive.commit()) {
        result.written = {WriteError::Kind::Other, archive.error()};
        return result;
    }
    result.pairs = int(files.size());
    return result;
}

ImportResult importPack(const QString& zipPath, const AppFolder& folder,
                        const ImportOptions& options)
{
    ImportResult result;
    const auto refuse = [&result](Refusal refusal, const QString& reason) {
        result.refused = {refusal, reason};
        return result;
    };
    backup::ZipReader archive(zipPath);
    if (!archive.open())
        return refuse(archive.duplicateNames() ? Refusal::Duplicate : Refusal::Unreadable,
                      archive.error());
    const backup::EntryRules rules{
        [](QStringView relative) { return relative == packManifestName() || packFileOf(relative); },
        u"not a file a voice pack holds"_s, kMaxPackEntryBytes, kMaxPackEntries, u"a voice pack"_s};
    std::vector<ArchiveEntry> entries;
    if (auto refused = backup::listEntries(archive, rules, entries))
        return refuse(refused->refusal, refused->reason);

    // The manifest, and a file for every voice it names and nothing else.
    const auto manifestEntry = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
        return e.relative == packManifestName();
    });
    if (manifestEntry == entries.end() || manifestEntry->size > kMaxManifestBytes)
        return refuse(Refusal::NotChildFile, zipPath + u": no manifest; not a voice pack"_s);
    QByteArray json;
    if (auto refused = backup::readEntry(archive, *manifestEntry, json))
        return refuse(refused->refusal, refused->reason);
    QString why;
    const std::optional<VoiceManifest> manifest = VoiceManifest::fromJson(json, &why);
    if (!manifest)
        return refuse(Refusal::Damaged, packManifestName() + u": "_s + why);
    result.volume = manifest->volume;
    result.reader = manifest->reader;
    if (options.book && *options.book != manifest->volume.book())
        return refuse(Refusal::NotChildFile,
                      u"the voices of 《%1》, not of 《%2》"_s.arg(
                          bookTitle(manifest->volume.book()), bookTitle(*options.book)));
    QMap<PairId, const ArchiveEntry*> mp3s;
    QMap<PairId, const ArchiveEntry*> takes;
    for (const ArchiveEntry& entry : entries) {
        const std::optional<PackFile> file = packFileOf(entry.relative);
        if (!file)
            continue;
        const PairRecord record = manifest->pairs.value(file->id);
        if (!manifest->pairs.contains(file->id) || (!file->mp3 && record.flacSha256.isEmpty()))
            return refuse(Refusal::Damaged, entry.relative + u": not in the manifest"_s);
        (file->mp3 ? mp3s : takes).insert(file->id, &entry);
    }
    for (auto it = manifest->pairs.cbegin(); it != manifest->pairs.cend(); ++it) {
        if (!mp3s.contains(it.key()) || (!it->flacSha256.isEmpty() && !takes.contains(it.key())))
            return refuse(Refusal::Damaged,
                          packEntryName(it.key(), u"mp3") + u": named in the manifest, missing"_s);
    }

    // Every file read, against its checksum and as the sound it claims to be. The voices are
    // small and kept; the takes are read again when written.
    QMap<PairId, QByteArray> voices;
    for (auto it = mp3s.cbegin(); it != mp3s.cend(); ++it) {
        QByteArray bytes;
        if (auto refused = backup::readEntry(archive, *it.value(), bytes))
            return refuse(refused->refusal, refused->reason);
        if (sha256Hex(bytes) != manifest->pairs.value(it.key()).mp3Sha256)
            return refuse(Refusal::Damaged,
                          it.value()->relative + u": not what the manifest says"_s);
        const std::optional<SoundHeader> header = soundHeader(bytes);
        if (!header || header->container != SoundHeader::Container::Mp3 || header->channels != 1 ||
            header->rate != kNarrationRate || header->seconds > kLongestReadingSeconds)
            return refuse(Refusal::Unsupported,
                          it.value()->relative + u": not an mp3 in the narration's form"_s);
        voices.insert(it.key(), bytes);
    }
    for (auto it = takes.cbegin(); it != takes.cend(); ++it) {
        QByteArray bytes;
        if (auto refused = backup::readEntry(archive, *it.value(), bytes))
            return refuse(refused->refusal, refused->reason);
        if (sha256Hex(bytes) != manifest->pairs.value(it.key()).flacSha256)
            return refuse(Refusal::Damaged,
                          it.value()->relative + u": not what the manifest says"_s);
        const std::optional<SoundHeader> header = soundHeader(bytes);
        if (!header || header->container != SoundHeader::Container::Flac ||
            header->seconds > kLongestReadingSeconds)
            return refuse(Refusal::Unsupported, it.value()->relative + u": not a FLAC take"_s);
    }

    // What the folder holds: its texts, and the voices there already.
    const QList<QByteArray> texts = textHashes(folder, manifest->volume);
    if (texts.isEmpty())
        return refuse(Refusal::Unreadable, u"the volume's text in the folder cannot be read"_s);
    VoiceOverlay overlay(folder, manifest->volume);
    QList<PairId> chosen;
    qint64 neededBytes = 0;
    for (auto it = manifest->pairs.cbegin(); it != manifest->pairs.cend(); ++it) {
        const PairId id = it.key();
        if (texts.value(id.piece - 1) != it->textHash) {
            result.otherText.append(id);
            continue;
        }
        if (overlay.hasOwnVoice(id) &&
            overlay.manifest().pairs.value(id).mp3Sha256 == it->mp3Sha256 &&
            fileSha256(overlay.mp3File(id)) == it->mp3Sha256) {
            result.unchanged.append(id);
            continue;
        }
        // A voice of unknown origin counts as recorded here: nobody can say otherwise.
        const bool fromPack = overlay.hasOwnVoice(id) && overlay.manifest().pairs.contains(id) &&
                              overlay.manifest().pairs.value(id).origin == Origin::Pack;
        const bool here = (overlay.hasOwnVoice(id) && !fromPack) || overlay.libraryHoldsTeacher(id);
        if (here && !options.force) {
            result.recordedHere.append(id);
            continue;
        }
        if (here)
            result.replaced.append(id);
        chosen.append(id);
        neededBytes += voices.value(id).size() + (takes.contains(id) ? takes.value(id)->size : 0);
    }
    QString existing = folder.root();
    while (!QFileInfo::exists(existing) && QFileInfo(existing).absolutePath() != existing)
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing);
    if (storage.isValid() && storage.bytesAvailable() >= 0 &&
        storage.bytesAvailable() < neededBytes * 2)
        return refuse(Refusal::NoRoom, u"%1 bytes needed, %2 free on %3"_s.arg(neededBytes * 2)
                                           .arg(storage.bytesAvailable())
                                           .arg(storage.rootPath()));

    // The writes: a copy of each voice recorded here goes to the kept folder first, then the
    // voices come in, each replacing the old in one step.
    QList<VoiceOverlay::Voice> incoming;
    const QString kept =
        backup::datedFolder(folder.file(AppFolder::voiceKeptFolderName()), options.now);
    for (const PairId id : chosen) {
        if (result.replaced.contains(id) && overlay.hasOwnVoice(id)) {
            if (result.written = overlay.keepCopy(id, kept); !result.written)
                break;
            if (result.keptFolders.isEmpty())
                result.keptFolders.append(kept);
        }
        QByteArray take;
        if (takes.contains(id)) {
            if (auto refused = backup::readEntry(archive, *takes.value(id), take)) {
                result.written = WriteError{WriteError::Kind::Other, refused->reason};
                break;
            }
        }
        PairRecord record = manifest->pairs.value(id);
        record.origin = Origin::Pack;
        if (record.reader.isEmpty())
            record.reader = manifest->reader;
        incoming.append({id, voices.value(id), take, record});
    }
    const VoiceOverlay::Installed done = overlay.install(incoming);
    for (qsizetype i = 0; i < done.voices; ++i)
        result.installed.append(incoming.at(i).id);
    if (result.written)
        result.written = !done.written ? done.written : done.manifestWritten;
    return result;
}

} // namespace yd::voice
