#include "core/roster/class_roster.h"

#include "core/app/player_settings.h"
#include "core/common/codec.h"
#include "core/common/list_input.h"
#include "core/common/records.h"
#include "core/common/text_file.h"
#include "core/roster/player_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

std::optional<QByteArray> readBytes(const QString& path)
{
    if (!isRegularFile(path))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kMaxDataFileBytes);
}

bool moveEntry(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    if (QFileInfo(from).isDir())
        return QDir().rename(from, to);
    return QFile::rename(from, to);
}

struct Move
{
    QString from;
    QString to;
};

// Moves every entry or none: on a failure half way the ones moved go back.
bool moveAll(const QList<Move>& moves)
{
    QList<Move> done;
    for (const Move& m : moves) {
        if (moveEntry(m.from, m.to)) {
            done.append(m);
            continue;
        }
        for (auto it = done.rbegin(); it != done.rend(); ++it)
            (void)moveEntry(it->to, it->from);
        return false;
    }
    return true;
}

// Takes away an archive folder once nothing of the child is left in it: the note and empty
// folders go, a file that is still there stays.
void pruneArchive(const QString& archive)
{
    QFile::remove(archive + u'/' + AppFolder::archivedNoteName());
    QStringList folders{archive};
    QDirIterator it(archive, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders.append(it.next());
    std::sort(folders.begin(), folders.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& folder : std::as_const(folders))
        QDir().rmdir(folder);
}

QString failure(const WriteResult& written)
{
    return saveFailureNotice(written.error()).replace(u"未能保存"_s, u"名单没有改动"_s);
}

} // namespace

std::optional<QString> nameRefusal(const QString& typed, const QList<Player>& others)
{
    const std::optional<Player> player = Player::fromText(typed);
    if (!player)
        return u"名字不能是空的。"_s;
    const QString& name = player->name();
    if (name.contains(u'\n') || name.contains(u'\r'))
        return u"名字里不能换行。"_s;
    if (name.contains(u'"'))
        return u"名字里不能有双引号。"_s;
    if (name.size() > kLongestPlayerName)
        return u"名字太长了：最多 %1 个字。"_s.arg(kLongestPlayerName);
    if (!encodeGbk(name))
        return u"名单文件存不下这个名字里的某些字（例如表情符号）。"_s;
    if (!AppFolder::statusName(Volume::Upper, name, GroupCode::all().front()) ||
        !AppFolder::journalName(name))
        return u"这个名字不能用作文件名，请换一个。"_s;
    for (const Player& other : others) {
        if (other == *player)
            return u"班里已经有“%1”了。"_s.arg(name);
    }
    if (others.size() >= kRosterCapacity)
        return u"名单已满：最多 %1 个名字。"_s.arg(kRosterCapacity);
    return std::nullopt;
}

ClassRoster::ClassRoster(AppFolder folder, SettingsStore* settings)
    : m_folder(std::move(folder)), m_settings(settings)
{
    reload();
}

void ClassRoster::reload()
{
    m_children.clear();
    m_skipped.clear();
    m_bytes = readBytes(m_folder.rosterFile());
    if (!m_bytes) {
        // The program's own fallback without a roster: the two numbered players.
        m_children = {Player::numbered(1), Player::numbered(2)};
        return;
    }
    QList<Player> inFileOrder;
    ListInput input(decodeText(*m_bytes));
    while (!input.atEnd()) {
        const std::optional<ListField> field = input.nextField();
        if (!field)
            break;
        if (nameRefusal(field->text, inFileOrder)) {
            m_skipped.append(field->text);
            continue;
        }
        inFileOrder.append(*Player::fromText(field->text));
    }
    std::reverse(inFileOrder.begin(), inFileOrder.end());
    m_children = std::move(inFileOrder);
}

bool ClassRoster::changedOnDisk() const
{
    return readBytes(m_folder.rosterFile()) != m_bytes;
}

std::optional<QString> ClassRoster::checkUnchanged()
{
    if (!changedOnDisk())
        return std::nullopt;
    reload();
    return u"名单刚在别处改过，已重新读入；请再试一次。"_s;
}

std::optional<QString> ClassRoster::write(const QList<Player>& children)
{
    QString text;
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        text += quotedRecord({it->name()});
    const std::optional<QByteArray> bytes = encodeGbk(text);
    if (!bytes)
        return u"名单文件存不下这个名字。"_s;
    if (const WriteResult written = writeFileAtomically(m_folder.rosterFile(), *bytes); !written)
        return failure(written);
    m_bytes = *bytes;
    m_children = children;
    return std::nullopt;
}

std::optional<QString> ClassRoster::add(const QString& typed)
{
    if (std::optional<QString> changed = checkUnchanged())
        return changed;
    if (std::optional<QString> refusal = nameRefusal(typed, m_children))
        return refusal;
    const Player player = *Player::fromText(typed);
    // Files left under this name (a restore, a hand copy) would silently become the new
    // child's; the teacher brings back an archived child instead.
    if (!playerFileNames(m_folder, player).isEmpty())
        return u"“%1”的文件已经在文件夹里了；若是移除过的孩子，请在“已移除”里找回。"_s.arg(
            player.name());
    QList<Player> after = m_children;
    after.append(player);
    return write(after);
}

std::optional<QString> ClassRoster::rename(int row, const QString& typed)
{
    if (std::optional<QString> changed = checkUnchanged())
        return changed;
    if (row < 0 || row >= m_children.size())
        return u"请先选一个孩子。"_s;
    const Player from = m_children.at(row);
    if (isFixed(from))
        return u"“%1”是固定的名字，不能改。"_s.arg(from.name());
    QList<Player> others = m_children;
    others.removeAt(row);
    if (std::optional<QString> refusal = nameRefusal(typed, others))
        return refusal;
    const Player to = *Player::fromText(typed);
    if (from == to)
        return std::nullopt;
    if (const WriteResult moved = renamePlayerFiles(m_folder, from, to); !moved)
        return moved.failedWith(WriteError::Kind::Other) ||
                       moved.failedWith(WriteError::Kind::Refused)
                   ? u"“%1”的文件没能改名，什么都没有改。"_s.arg(from.name())
                   : failure(moved);
    QList<Player> after = m_children;
    after[row] = to;
    if (std::optional<QString> failed = write(after)) {
        // The roster still says the old name: its files go back to it.
        (void)renamePlayerFiles(m_folder, to, from);
        return failed;
    }
    if (m_settings)
        carryPlayerSettings(*m_settings, from, to);
    return std::nullopt;
}

std::optional<QString> ClassRoster::remove(int row, const QDateTime& now)
{
    if (std::optional<QString> changed = checkUnchanged())
        return changed;
    if (row < 0 || row >= m_children.size())
        return u"请先选一个孩子。"_s;
    const Player player = m_children.at(row);
    if (isFixed(player))
        return u"“%1”是固定的名字，不能移除。"_s.arg(player.name());

    QString relative = AppFolder::archivedChildFolderName(player, now);
    for (int n = 2; QFileInfo::exists(m_folder.file(relative)); ++n)
        relative = AppFolder::archivedChildFolderName(player, now, n);
    const QString archive = m_folder.file(relative);
    if (!QDir().mkpath(archive))
        return u"没能建立存放文件夹，什么都没有改。"_s;
    // The note is the one write that needs free space; the files themselves only move. It says
    // whose files these are: the name, UTF-8, nothing else.
    if (const WriteResult noted = writeFileAtomically(
            archive + u'/' + AppFolder::archivedNoteName(), player.name().toUtf8());
        !noted) {
        pruneArchive(archive);
        return failure(noted);
    }
    QList<Move> moves;
    for (const QString& name : playerFileNames(m_folder, player))
        moves.append({m_folder.file(name), archive + u'/' + name});
    if (!moveAll(moves)) {
        pruneArchive(archive);
        return u"“%1”的文件没能移走，什么都没有改。"_s.arg(player.name());
    }
    QList<Player> after = m_children;
    after.removeAt(row);
    if (std::optional<QString> failed = write(after)) {
        QList<Move> back;
        for (const Move& m : std::as_const(moves))
            back.append({m.to, m.from});
        (void)moveAll(back);
        pruneArchive(archive);
        return failed;
    }
    if (m_settings)
        stowPlayerSettings(*m_settings, player, relative);
    return std::nullopt;
}

std::optional<QString> ClassRoster::move(int row, int toRow)
{
    if (std::optional<QString> changed = checkUnchanged())
        return changed;
    if (row < 0 || row >= m_children.size() || toRow < 0 || toRow >= m_children.size())
        return u"已经到头了。"_s;
    if (row == toRow)
        return std::nullopt;
    QList<Player> after = m_children;
    after.move(row, toRow);
    return write(after);
}

QStringList ClassRoster::adoptChildrenOf(const QStringList& files)
{
    QStringList names;
    for (const QString& file : files) {
        const AppFolder::FileKind kind = AppFolder::classify(file);
        if (kind != AppFolder::FileKind::StatusFile && kind != AppFolder::FileKind::Journal)
            continue;
        QString name = QFileInfo(file).completeBaseName();
        // <name><line group>.txt: no line group is 0, so "10" at the end is always the group.
        if (kind == AppFolder::FileKind::StatusFile)
            name.chop(name.endsWith(u"10"_s) ? 2 : 1);
        if (!names.contains(name))
            names.append(name);
    }
    if (changedOnDisk())
        reload();
    // A folder without a roster shows the two numbered players; one is not made for it here.
    if (!m_bytes)
        return {};
    QList<Player> after = m_children;
    QStringList added;
    for (const QString& name : std::as_const(names)) {
        if (nameRefusal(name, after))
            continue;
        after.append(*Player::fromText(name));
        added.append(name);
    }
    if (added.isEmpty() || write(after))
        return {};
    return added;
}

QList<ArchivedChild> ClassRoster::archived() const
{
    QList<ArchivedChild> found;
    const QDir archive(m_folder.file(AppFolder::archiveFolderName()));
    const QStringList folders = archive.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& folder : folders) {
        const std::optional<QDateTime> removedAt = AppFolder::archivedChildRemovedAt(folder);
        const std::optional<QByteArray> note =
            readBytes(archive.filePath(folder + u'/' + AppFolder::archivedNoteName()));
        if (!removedAt || !note)
            continue;
        const std::optional<Player> player = Player::fromText(QString::fromUtf8(*note));
        if (!player)
            continue;
        found.append({*player, AppFolder::archiveFolderName() + u'/' + folder, *removedAt});
    }
    return found;
}

std::optional<QString> ClassRoster::bringBack(const ArchivedChild& child)
{
    if (std::optional<QString> changed = checkUnchanged())
        return changed;
    if (std::optional<QString> refusal = nameRefusal(child.player.name(), m_children))
        return refusal;
    const QString archive = m_folder.file(child.folder);
    QList<Move> moves;
    for (const QString& name : playerFileNames(AppFolder(archive), child.player)) {
        if (QFileInfo::exists(m_folder.file(name)))
            return u"“%1”已经有别的文件在那里，没有找回。"_s.arg(child.player.name());
        moves.append({archive + u'/' + name, m_folder.file(name)});
    }
    if (!moveAll(moves))
        return u"“%1”的文件没能搬回来，什么都没有改。"_s.arg(child.player.name());
    QList<Player> after = m_children;
    after.append(child.player);
    if (std::optional<QString> failed = write(after)) {
        QList<Move> back;
        for (const Move& m : std::as_const(moves))
            back.append({m.to, m.from});
        (void)moveAll(back);
        return failed;
    }
    pruneArchive(archive);
    if (m_settings)
        unstowPlayerSettings(*m_settings, child.player, child.folder);
    return std::nullopt;
}

} // namespace yd
