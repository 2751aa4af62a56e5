#pragma once

#include "core/app/platform.h"
#include "core/common/app_folder.h"
#include "core/common/piece_address.h"
#include "core/common/player.h"
#include "core/common/write_result.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace yd {

// The values every window shares for the whole run: player, volume, status list, line group.
struct SessionState
{
    // "1" or "2". A bare number in the state file keeps UserNo numeric until a player is chosen,
    // and a write before that stores it bare again.
    QString UserNo;
    bool userNoIsNumber = false;
    // The book and volume: the primer's 上卷 or 下卷 as the state file says, or a volume of
    // another book chosen on the shelf (remembered in the settings store).
    Volume BookName = Volume::Upper;
    qint16 TextGroupFlag = 0;      // 0 已会朗读, 1 正在朗读, 2 等待朗读, 3 全部朗读
    Player player;                 // the chosen child; none until a name is chosen
    std::optional<GroupCode> flag; // the line group; none until the first choice of the run
};

inline constexpr int kMaxPlayers = 101;

// Start-up state and its files: the state file, the roster and the daily page. Owned by the
// application for the whole run, so it survives the home window being closed and loaded again.
class Session
{
public:
    struct Paths
    {
        AppFolder folder;
        // Where the roster fallback appends its two names; nothing reads it.
        QString rosterFallbackFile;
    };

    // A chosen name other than 1号选手 and 2号选手 is remembered in `settings`; without a store
    // the next start comes back to the player of the state file's number.
    Session(Paths paths, Clock& clock, PageLauncher& launcher, SettingsStore* settings = nullptr);

    SessionState& state() { return m_state; }
    const SessionState& state() const { return m_state; }
    const AppFolder& folder() const { return m_paths.folder; }
    Clock& clock() const { return m_clock; }
    PageLauncher& launcher() const { return m_launcher; }

    QUrl productPageUrl() const;
    QUrl makerPageUrl() const;

    // Opens the page at most once a day; when the date cannot be stored, at most once a run.
    void DailyWebPage();

    void LoadPlayerRoster();
    // The player list's entries, top first: the roster's last field first.
    QStringList playerListEntries() const;
    const std::array<QString, kMaxPlayers>& PlayerNames() const { return m_playerNames; }
    int PlayerCount() const { return m_playerCount; }

    void EnsureStateFile();
    // Takes the three values from the state file, unless the last write of it failed: then the
    // choices in memory are newer than the file and are kept for the run. A file that cannot be
    // read leaves memory as it is, or gives the defaults at the first start.
    void ReadStateFile();
    WriteResult WriteStateFile();
    // The outcome of the last write of the state file (including the one EnsureStateFile makes).
    const WriteResult& stateWrite() const { return m_stateWrite; }

    // The player to choose at the opening: the remembered name while the roster holds it,
    // else 1号选手 or 2号选手 by the state file's number.
    Player storedPlayer() const;

    // The three list handlers without their window parts. SelectPlayer returns whether a name
    // was taken, in which case the window shows the new avatar. Each rewrites the state file;
    // stateWrite() tells whether that worked.
    bool SelectPlayer(const QString& entryText);
    void SelectStatusList(const QString& entryText);
    // The volume list's entry, which stands for a volume of the book shown.
    void SelectVolume(Volume volume);
    // A volume chosen on the shelf; it is remembered for the next start. The state file keeps
    // the primer's last volume, so a program that knows only the primer reads it as before.
    void SelectBook(Volume volume);

    // "\image\<name>.jpg" (or .bmp); empty when the name is unsafe to put in a path.
    QString avatarPath(const QString& extension) const;

private:
    void rosterFallback();
    void choose(Volume volume);
    // The volume of another book chosen on the shelf, when one is remembered.
    std::optional<Volume> rememberedVolume() const;

    Paths m_paths;
    Clock& m_clock;
    PageLauncher& m_launcher;
    SettingsStore* m_settings = nullptr;
    SessionState m_state;
    // The primer's volume the state file holds, kept while another book is chosen.
    Volume m_primerVolume = Volume::Upper;
    std::array<QString, kMaxPlayers> m_playerNames;
    int m_playerCount = 0;
    WriteResult m_stateWrite;
    // The day the page was last opened in this run, for a date that could not be stored.
    QDate m_pageOpenedOn;
};

// The texts of the primer's volume list and of the status list, in list order.
QStringList volumeListEntries();
QStringList statusListEntries();

} // namespace yd
