#include "core/roster/player_files.h"

#include "core/common/platform_files.h"
#include "core/common/text_file.h"
#include "core/progress/journal.h"
#include "core/reader/bookshelf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <vector>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// A file or folder that moves, relative to the application folder.
struct Move
{
    QString from;
    QString to;
};

// The names a player's files go by; empty entries where the name cannot be a file name.
std::vector<Move> nameMoves(const AppFolder& folder, const Player& from, const Player& to,
                            bool* refused)
{
    std::vector<Move> moves;
    const auto add = [&](const std::optional<QString>& a, const std::optional<QString>& b) {
        if (!a)
            return;
        if (!b)
            *refused = true;
        else
            moves.push_back({*a, *b});
    };
    for (const Volume volume : volumesInUse(folder)) {
        for (const GroupCode group : GroupCode::all())
            add(AppFolder::statusName(volume, from.name(), group),
                AppFolder::statusName(volume, to.name(), group));
        add(AppFolder::playerRecordingsFolderName(volume, from),
            AppFolder::playerRecordingsFolderName(volume, to));
    }
    for (const QString& extension : {u".jpg"_s, u".bmp"_s})
        add(AppFolder::avatarName(from.name(), extension),
            AppFolder::avatarName(to.name(), extension));
    return moves;
}

// The journal's bytes with every take under the old recordings' folders moved to the new;
// lines that are not takes there stay byte for byte.
QByteArray movedTakes(const QByteArray& journal, const Player& from, const Player& to)
{
    if (from.storageKey() == to.storageKey())
        return journal;
    QByteArray out;
    out.reserve(journal.size());
    qsizetype start = 0;
    while (start < journal.size()) {
        qsizetype end = journal.indexOf('\n', start);
        end = end < 0 ? journal.size() : end + 1;
        const QByteArray line = journal.mid(start, end - start);
        start = end;
        QByteArray bare = line;
        while (bare.endsWith('\n') || bare.endsWith('\r'))
            bare.chop(1);
        std::optional<JournalEntry> entry = parseJournalLine(bare);
        bool moved = false;
        if (entry && entry->isTake()) {
            // A take lies in the folder of the volume its line names.
            const QString old = AppFolder::displayName(
                QString(AppFolder::playerRecordingsFolderName(entry->volume, from) + u'/'));
            if (entry->takeFile.startsWith(old)) {
                entry->takeFile = AppFolder::displayName(
                    QString(AppFolder::playerRecordingsFolderName(entry->volume, to) + u'/' +
                            entry->takeFile.mid(old.size()).replace(u'\\', u'/')));
                moved = true;
            }
        }
        if (moved) {
            QByteArray rewritten = journalLine(*entry);
            // The line keeps its own end (a hand-edited journal may use LF alone).
            if (!line.endsWith("\r\n"))
                rewritten.chop(2);
            if (line.endsWith('\n') && !line.endsWith("\r\n"))
                rewritten += '\n';
            out += rewritten;
        } else {
            out += line;
        }
    }
    return out;
}

bool renameEntry(const QString& from, const QString& to)
{
    if (QFileInfo(from).isDir())
        return QDir().rename(from, to);
    return QFile::rename(from, to);
}

WriteResult refused(const QString& why)
{
    return WriteError{WriteError::Kind::Other, why};
}

} // namespace

QStringList playerFileNames(const AppFolder& folder, const Player& player)
{
    QStringList names;
    if (player.isNull())
        return names;
    bool unused = false;
    for (const Move& move : nameMoves(folder, player, player, &unused)) {
        if (QFileInfo::exists(folder.file(move.from)))
            names.append(move.from);
    }
    if (const std::optional<QString> journal = AppFolder::journalName(player.name());
        journal && QFileInfo::exists(folder.file(*journal)))
        names.append(*journal);
    return names;
}

WriteResult renamePlayerFiles(const AppFolder& folder, const Player& from, const Player& to)
{
    if (from.isNull() || to.isNull())
        return refused(u"no name"_s);
    if (from == to)
        return {};
    bool unsafe = false;
    std::vector<Move> moves;
    for (Move& move : nameMoves(folder, from, to, &unsafe)) {
        if (QFileInfo::exists(folder.file(move.from)))
            moves.push_back(std::move(move));
    }
    const std::optional<QString> oldJournal = AppFolder::journalName(from.name());
    const std::optional<QString> newJournal = AppFolder::journalName(to.name());
    const bool hasJournal = oldJournal && isRegularFile(folder.file(*oldJournal));
    if (unsafe || (hasJournal && !newJournal))
        return refused(u"\"%1\" cannot be a file name"_s.arg(to.name()));
    if (hasJournal)
        moves.push_back({*oldJournal, *newJournal});
    // Never merged into another child's files. On a disk that ignores case the "other" file of
    // a name that only changes case is the child's own, and is not in the way.
    for (const Move& move : moves) {
        const QFileInfo target(folder.file(move.to));
        if (target.exists() &&
            target.canonicalFilePath() != QFileInfo(folder.file(move.from)).canonicalFilePath())
            return refused(u"%1 is there already"_s.arg(AppFolder::displayName(move.to)));
    }

    // The journal's takes are pointed at the new folder first, while nothing has moved: it is
    // the one file whose content changes, and the only step that needs free space.
    QByteArray journalBefore;
    bool journalRewritten = false;
    if (hasJournal) {
        const QString path = folder.file(*oldJournal);
        QFile old(path);
        if (!old.open(QIODevice::ReadOnly))
            return WriteError{fileErrorKind(old.error(), old.errorString()), old.errorString()};
        journalBefore = old.readAll();
        old.close();
        const QByteArray after = movedTakes(journalBefore, from, to);
        if (after != journalBefore) {
            if (const WriteResult written = writeFileAtomically(path, after); !written)
                return written;
            journalRewritten = true;
        }
    }
    std::vector<Move> done;
    for (const Move& move : moves) {
        QDir().mkpath(QFileInfo(folder.file(move.to)).path());
        if (renameEntry(folder.file(move.from), folder.file(move.to))) {
            done.push_back(move);
            continue;
        }
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            (void)renameEntry(folder.file(it->to), folder.file(it->from));
        if (journalRewritten)
            (void)writeFileAtomically(folder.file(*oldJournal), journalBefore);
        return refused(u"%1 could not be moved"_s.arg(AppFolder::displayName(move.from)));
    }
    return {};
}

} // namespace yd
