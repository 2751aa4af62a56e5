#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>

#include "core/common/app_folder.h"
#include "core/common/write_result.h"

#include <optional>
#include <vector>

namespace yd {

// The journal is the history behind the status board: every marking, saved recording and
// practice take of a player, one CSV line each, in "\txt\journal\<player>.csv". The status
// files stay the truth of where a child stands today; the journal only tells how it got there,
// so losing it, or a line of it, never changes what the reader shows.
//
//   time,volume,group,piece,event,from,to
//   2025-03-14T16:05:09,1,3,12,mark,2,0
//   2025-03-14T16:07:31,1,3,12,record,8.4,wav\1\2\3\12.wav
//   2025-03-14T16:12:02,1,3,12,recite,,ok
//
// time   local wall-clock time, ISO form to the second, without a zone (the child's day is what
//        counts, and a zone would only move marks across midnight when the clock changes).
// volume 1 or 2 for the primer's volumes (and in every line written before other books came),
//        <book key>:<n> for a volume of another book ("shenglv:2"); group the line-group code
//        1..10; piece 1..45.
// event  mark: from is the status before (empty when not known), to the new status 0, 1 or 2.
//        record, practice: from is the take's length in seconds (empty when not known), to
//        the take's file relative to the application folder, backslash-separated. The take
//        stays the last field, so a comma in a file name needs no quoting.
//        recite: the piece recited from memory was judged; from is empty, to is ok (背会) or
//        again (再练练). It never touches the status files: 已会 stays the reading status.

enum class JournalEvent : quint8
{
    Mark,
    Record,   // the reader's own recording of a pair of lines, saved from the recorder
    Practice, // a dated take from guided practice
    Recite,   // 背会 or 再练练: the piece recited from memory, judged by a grown-up
};

// Local wall-clock seconds counted from the start of the Julian day 0. Days and ordering come
// from plain arithmetic, with no time-zone work, which keeps a large journal fast to read.
using JournalTime = qint64;

inline constexpr qint64 kSecondsPerDay = 86400;

JournalTime journalTime(const QDateTime& localTime);
JournalTime journalTime(QDate day, int secondsOfDay = 0);
inline QDate journalDay(JournalTime t)
{
    return QDate::fromJulianDay(t / kSecondsPerDay);
}
QDateTime journalDateTime(JournalTime t);
// "yyyy-MM-ddTHH:mm:ss"
QString formatJournalTime(JournalTime t);

struct JournalEntry
{
    JournalTime time = 0;
    Volume volume;
    int group = 0; // 1..10
    int piece = 0; // 1..45
    JournalEvent event = JournalEvent::Mark;
    // Mark only: the status before (nothing when not known) and the new status.
    std::optional<int> statusBefore;
    int statusAfter = -1;
    // Record and practice only: the take's length and file ("wav\1\2\3\12.wav").
    std::optional<int> takeMilliseconds;
    QString takeFile;
    // Recite only: 背会 (true) or 再练练.
    bool recitedOk = false;

    bool isTake() const { return event == JournalEvent::Record || event == JournalEvent::Practice; }
    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};

JournalEntry markEntry(JournalTime time, Volume volume, int group, int piece,
                       std::optional<int> statusBefore, int statusAfter);
JournalEntry takeEntry(JournalTime time, JournalEvent event, Volume volume, int group, int piece,
                       const QString& takeFile, std::optional<int> takeMilliseconds = {});

JournalEntry reciteEntry(JournalTime time, Volume volume, int group, int piece, bool ok);

inline constexpr char kJournalHeader[] = "time,volume,group,piece,event,from,to";

// Whether the entry can be written and read back as itself.
bool isValidJournalEntry(const JournalEntry& entry);

// One line with its CR LF end (Windows editors show it as lines too).
QByteArray journalLine(const JournalEntry& entry);

// One line without its end; nothing when it is not a journal line.
std::optional<JournalEntry> parseJournalLine(QByteArrayView line);

// What reading a journal found. Entries are in time order (lines with the same second keep
// their order in the file) and hold each line once.
struct Journal
{
    std::vector<JournalEntry> entries;
    bool exists = false;       // a journal file was read (false: missing, unreadable, or made up)
    bool synthetic = false;    // no journal yet: made from the status files' dates
    int invalidLines = 0;      // not journal lines: hand edits, garbage; skipped
    int futureLines = 0;       // dated after the reading time; kept out of the history
    int duplicateLines = 0;    // exact repeats of another line; counted once
    bool tornTail = false;     // the last line had no line end (a write cut short); ignored
    bool olderOmitted = false; // the journal was too large; only its newest part was read

    // Lines that were set aside and that someone may want to look at.
    int skippedLines() const { return invalidLines + futureLines; }
};

// Larger journals are read from their newest part only (some years of heavy use fit well
// within this), so a runaway file cannot stall the page.
inline constexpr qint64 kMaxJournalBytes = 64ll << 20;

// Reads journal text. Lines that cannot be journal lines are counted and skipped; so are
// lines dated after `now`, since a chart cannot draw tomorrow and a streak cannot count it (a
// clock set wrong once should not colour days that never were). A line repeated exactly (an
// editor's paste, a copied file appended twice) counts once: the same take saved twice in the
// same second is the same take. A header line anywhere and blank lines are passed over.
Journal parseJournal(QByteArrayView bytes, JournalTime now);

// Reads a journal file; a missing or unreadable one gives an empty journal with exists false.
Journal readJournal(const QString& path, JournalTime now);

// The history a child had before the journal began: one known-marking per piece of status 0 in
// each status file of the player, dated with that file's last change (never after `now`).
std::vector<JournalEntry> syntheticHistory(const AppFolder& folder, const QString& playerName,
                                           JournalTime now);

// The player's journal, or, while the player has none, the synthetic history, so the chart of
// a child who learnt before the journal existed does not start at zero.
Journal loadJournal(const AppFolder& folder, const QString& playerName, JournalTime now);

// What a journal not yet begun starts with: the synthetic history as the status files tell it
// now. Empty when the journal has begun. A marking takes it before it rewrites a status file, so
// the history keeps the date the file had before rather than the moment of the marking.
std::vector<JournalEntry> journalStart(const AppFolder& folder, const QString& playerName,
                                       JournalTime now);

// Appends one line, opening the journal once. Two processes (the program and the data tool) may
// append at once: a lock file beside the journal keeps them apart, and each line goes out in one
// unbuffered write, so lines never interleave. A line cut short by a crash is cut off before this
// line is added. A new journal starts with its header and `start` when given (journalStart taken
// earlier), else the synthetic history of this moment. On failure the kind says why: Refused (a
// name that could leave its folder, an entry that is no journal line), Busy (another process held
// the journal too long), or what the disk said. The caller may ignore it: the journal only adds
// history, and a marking must never wait on it.
WriteResult appendJournalEntry(const AppFolder& folder, const QString& playerName,
                               const JournalEntry& entry,
                               const std::vector<JournalEntry>* start = nullptr);

} // namespace yd
