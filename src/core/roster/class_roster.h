#pragma once

#include "core/app/platform.h"
#include "core/common/app_folder.h"
#include "core/common/player.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

// The most names the roster can hold, and the longest name.
inline constexpr int kRosterCapacity = 101;
inline constexpr int kLongestPlayerName = 100;

// Why a typed name cannot join the roster, in words for the teacher; nothing when it can.
// `others` are the names already there (without the one being renamed).
std::optional<QString> nameRefusal(const QString& typed, const QList<Player>& others);

// A child taken off the roster: its files wait in their own folder under the archive.
struct ArchivedChild
{
    Player player;
    QString folder; // relative, "archive/<key>-<when>"
    QDateTime removedAt;
};

// The class as the teacher edits it: the roster's children in the order the home list shows
// them (the file's last name first), with add, rename, remove to the archive and back, and
// reorder. Every change is written at once, atomically and in the roster's own format (GBK,
// one quoted name a line). A roster edited by hand since it was read is never written over:
// the change is refused and the file read again.
//
// Each operation answers with nothing on success or the reason shown to the teacher; when it
// fails, the roster and every file of the child are as they were.
class ClassRoster
{
public:
    // With `settings`, a child's practice options follow a rename and wait with an archived
    // child; without, only the files move.
    explicit ClassRoster(AppFolder folder, SettingsStore* settings = nullptr);

    // Reads the file again; the names it had to skip (empty, too long, repeated, not storable)
    // are kept in skipped() until the next read.
    void reload();
    const QList<Player>& children() const { return m_children; }
    const QStringList& skipped() const { return m_skipped; }
    // Whether the file on disk is no longer what was last read or written.
    bool changedOnDisk() const;

    std::optional<QString> add(const QString& typed);
    std::optional<QString> rename(int row, const QString& typed);
    // Takes the child off the roster and moves its files into a new archive folder.
    std::optional<QString> remove(int row, const QDateTime& now);
    std::optional<QString> move(int row, int toRow);

    QList<ArchivedChild> archived() const;
    // Moves an archived child's files back and puts the name at the end of the list.
    std::optional<QString> bringBack(const ArchivedChild& child);

    // Puts on the roster, at the end, every child whose status file or journal is among these
    // files (relative, '/' between parts) and whose name the roster lacks: a child restored from
    // a backup shows on the home list. Nothing is added to a folder that has no roster file.
    // Returns the names added.
    QStringList adoptChildrenOf(const QStringList& files);

    // 1号选手 and 2号选手 keep their place and names: their files are filed by number.
    static bool isFixed(const Player& player) { return player.number().has_value(); }

private:
    std::optional<QString> checkUnchanged();
    std::optional<QString> write(const QList<Player>& children);

    AppFolder m_folder;
    SettingsStore* m_settings = nullptr;
    QList<Player> m_children;
    QStringList m_skipped;
    // What the file held when last read or written; nothing when there was no file.
    std::optional<QByteArray> m_bytes;
};

} // namespace yd
