#include "core/backup/backup.h"
#include "core/roster/class_roster.h"

#include "core/backup/entry_policy.h"
#include "core/backup/zip_io.h"
#include "core/common/text_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace yd::backup {

namespace {

struct Entry
{
    ArchiveEntry entry;
    enum class State
    {
        New,
        Same,
        Different,
    } state = State::New;
};

struct ZipFileClose
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipFileHandle = std::unique_ptr<zip_file_t, ZipFileClose>;

// Whether the existing file holds what the entry holds, compared piece by piece.
std::optional<Refused> compareWithExisting(const ZipReader& archive, Entry& entry,
                                           const QString& path)
{
    QFile existing(path);
    const bool comparable =
        QFileInfo(path).size() == entry.entry.size && existing.open(QIODevice::ReadOnly);
    bool same = comparable;
    std::vector<char> mine(comparable ? kStreamChunkBytes : 0);
    const auto refused = streamEntry(archive, entry.entry, [&](const char* data, qint64 size) {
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

// The entries of an archive checked and compared with the target folder, before any write.
struct Plan
{
    std::vector<Entry> entries;
    QStringList different;
    qint64 neededBytes = 0;
};

std::optional<Refused> planRestore(ZipReader& archive, const QString& target, Plan& plan)
{
    if (!archive.open())
        return Refused{archive.duplicateNames() ? Refusal::Duplicate : Refusal::Unreadable,
                       archive.error()};

    // Everything about the entries that can be told without reading their data.
    const EntryRules rules{[](QStringView relative) { return isChildFile(relative); },
                           QStringLiteral("not a file a backup holds"), kMaxEntryBytes, kMaxEntries,
                           QStringLiteral("a backup")};
    std::vector<ArchiveEntry> listedEntries;
    if (auto refused = listEntries(archive, rules, listedEntries))
        return refused;
    for (const ArchiveEntry& entry : listedEntries) {
        if (auto refused = targetProblem(target, entry.relative))
            return refused;
        plan.entries.push_back({entry});
    }

    // Every entry read through and checked, and compared with what is already there.
    for (Entry& entry : plan.entries) {
        if (auto refused =
                compareWithExisting(archive, entry, target + u'/' + entry.entry.relative))
            return refused;
        if (entry.state == Entry::State::Different)
            plan.different.append(entry.entry.relative);
        if (entry.state != Entry::State::Same)
            plan.neededBytes += entry.entry.size * (entry.state == Entry::State::Different ? 2 : 1);
    }
    return std::nullopt;
}

QString cleanTarget(const AppFolder& targetFolder)
{
    return QDir::cleanPath(QDir(targetFolder.root()).absolutePath());
}

} // namespace

RestorePreview previewRestore(const QString& zipPath, const AppFolder& targetFolder)
{
    RestorePreview preview;
    ZipReader archive(zipPath);
    Plan plan;
    if (const auto refused = planRestore(archive, cleanTarget(targetFolder), plan)) {
        preview.refusal = refused->refusal;
        preview.reason = refused->reason;
        return preview;
    }
    for (const Entry& entry : plan.entries) {
        switch (entry.state) {
        case Entry::State::New:
            preview.added.append(entry.entry.relative);
            break;
        case Entry::State::Same:
            preview.unchanged.append(entry.entry.relative);
            break;
        case Entry::State::Different:
            preview.replaced.append(entry.entry.relative);
            break;
        }
    }
    return preview;
}

RestoreResult restoreBackup(const QString& zipPath, const AppFolder& targetFolder,
                            const RestoreOptions& options)
{
    RestoreResult result;
    const auto refuse = [&result](const Refused& refused) {
        result.refusal = refused.refusal;
        result.reason = refused.reason;
        return result;
    };
    const QString target = cleanTarget(targetFolder);

    ZipReader archive(zipPath);
    Plan plan;
    if (const auto refused = planRestore(archive, target, plan))
        return refuse(*refused);
    std::vector<Entry>& entries = plan.entries;
    const QStringList& different = plan.different;
    const qint64 neededBytes = plan.neededBytes;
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
        result.keptFolder =
            datedFolder(target + u'/' + QString::fromUtf16(kKeptFolder), options.now);
    for (const Entry& entry : entries) {
        const QString& relative = entry.entry.relative;
        const QString path = target + u'/' + relative;
        if (entry.state == Entry::State::Same) {
            result.unchanged.append(relative);
            continue;
        }
        const QString folder = QFileInfo(path).absolutePath();
        if (!QDir().mkpath(folder))
            return refuse({Refusal::WriteFailed, folder + u": cannot be created"});
        if (!insideFolder(target, folder))
            return refuse({Refusal::UnsafeTarget, folder + u": leads out of " + target});
        if (entry.state == Entry::State::Different) {
            if (!copyAtomically(path, result.keptFolder + u'/' + relative))
                return refuse({Refusal::WriteFailed,
                               relative + u": the old copy could not be kept; not replaced"});
        }
        ZipFileHandle file(zip_fopen_index(archive.handle(), entry.entry.index, 0));
        qint64 total = 0;
        bool broken = !file;
        const bool written =
            file && writeStreamAtomically(path, [&](char* buffer, qint64 size) -> qint64 {
                const zip_int64_t got = zip_fread(file.get(), buffer, zip_uint64_t(size));
                total += std::max<zip_int64_t>(got, 0);
                broken =
                    got < 0 || total > entry.entry.size || (got == 0 && total != entry.entry.size);
                return broken ? -1 : got;
            });
        if (!written)
            return refuse({broken ? Refusal::Damaged : Refusal::WriteFailed,
                           relative + u": could not be written"});
        (entry.state == Entry::State::Different ? result.replaced : result.restored)
            .append(relative);
    }
    // A child's own backup carries no roster: a name the folder's roster lacks is added, so
    // the restored child shows on the home list. A class's backup brings its own roster, which
    // says who the class is and, differing, is replaced only with force.
    const bool bringsRoster = std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
        return e.entry.relative == AppFolder::rosterName();
    });
    if (!bringsRoster)
        result.namesAdded =
            ClassRoster(targetFolder)
                .adoptChildrenOf(result.restored + result.unchanged + result.replaced);
    return result;
}

} // namespace yd::backup
