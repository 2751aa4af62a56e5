#include "core/progress/journal_history.h"

#include "core/common/app_folder.h"
#include "core/progress/journal.h"

#include <utility>

namespace yd {

JournalHistory::JournalHistory(AppFolder folder) : m_folder(std::move(folder)) {}

void JournalHistory::beforeMarking(const QString& player, const QDateTime& now)
{
    m_startingPlayer = player;
    m_start = journalStart(m_folder, player, journalTime(now));
}

void JournalHistory::marked(const QString& player, const QDateTime& when, const PieceAddress& piece,
                            std::optional<int> from, int to)
{
    // A journal that cannot be written loses this line and nothing else.
    const std::vector<JournalEntry> start =
        player == m_startingPlayer ? std::exchange(m_start, {}) : std::vector<JournalEntry>{};
    const bool started = player == m_startingPlayer;
    m_startingPlayer.clear();
    (void)appendJournalEntry(
        m_folder, player,
        markEntry(journalTime(when), piece.volume, piece.group.number(), piece.piece, from, to),
        started ? &start : nullptr);
}

void JournalHistory::tookTake(const QString& player, const QDateTime& when, Take kind,
                              const PieceAddress& piece, const QString& takeFile,
                              std::optional<int> lengthMs)
{
    const JournalEvent event =
        kind == Take::Practice ? JournalEvent::Practice : JournalEvent::Record;
    (void)appendJournalEntry(m_folder, player,
                             takeEntry(journalTime(when), event, piece.volume, piece.group.number(),
                                       piece.piece, AppFolder::displayName(takeFile), lengthMs));
}

bool JournalHistory::recited(const QString& player, const QDateTime& when,
                             const PieceAddress& piece, bool ok)
{
    return appendJournalEntry(
               m_folder, player,
               reciteEntry(journalTime(when), piece.volume, piece.group.number(), piece.piece, ok))
        .ok();
}

} // namespace yd
