#include "progress/journal_history.h"

#include "common/app_folder.h"
#include "progress/journal.h"

namespace yd {

JournalHistory::JournalHistory(QString appFolder) : m_appFolder(std::move(appFolder)) {}

void JournalHistory::beforeMarking(const QString& player, const QDateTime& now)
{
    (void)startJournal(m_appFolder, player, journalTime(now));
}

void JournalHistory::marked(const QString& player, const QDateTime& when, int volume, int group,
                            int piece, std::optional<int> from, int to)
{
    // A journal that cannot be written loses this line and nothing else.
    (void)appendJournalEntry(m_appFolder, player,
                             markEntry(journalTime(when), volume, group, piece, from, to));
}

void JournalHistory::tookTake(const QString& player, const QDateTime& when, Take kind, int volume,
                              int group, int piece, const QString& takeFile,
                              std::optional<int> lengthMs)
{
    const JournalEvent event =
        kind == Take::Practice ? JournalEvent::Practice : JournalEvent::Record;
    (void)appendJournalEntry(m_appFolder, player,
                             takeEntry(journalTime(when), event, volume, group, piece,
                                       AppFolder::displayName(takeFile), lengthMs));
}

bool JournalHistory::recited(const QString& player, const QDateTime& when, int volume, int group,
                             int piece, bool ok)
{
    return appendJournalEntry(m_appFolder, player,
                              reciteEntry(journalTime(when), volume, group, piece, ok)) ==
           JournalWrite::Written;
}

} // namespace yd
