#pragma once

#include "core/progress/journal.h"
#include "core/reader/reading_status.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace yd {

// What the growth page and the report show of one player: built from the journal, with the
// status files as the truth of today.

inline constexpr int kLineGroupCount = 10;

// The status file of each line group (entries 1..10) of one volume; nothing where a group has
// no file.
using GroupStatuses = std::array<std::optional<StatusValues>, kLineGroupCount + 1>;

GroupStatuses readGroupStatuses(const AppFolder& appFolder, const QString& playerName,
                                Volume volume);

// Pieces of status 0 in a status file.
int knownCount(const StatusValues& values);

// --- Pieces known over time -------------------------------------------------------------

struct KnownPoint
{
    QDate day;
    int known = 0; // pieces of status 0 at the end of that day
    friend bool operator==(const KnownPoint&, const KnownPoint&) = default;
};

// One step line per line group (entries 1..10): a point at the end of each day on which the
// number of known pieces changed, and one for today holding the status file's count, so the
// line ends where the board stands even when the journal missed a change. A group that never
// had a known piece has no points.
struct KnownSeries
{
    std::array<std::vector<KnownPoint>, kLineGroupCount + 1> groups;
    // Pieces recited from memory (背会) per group in the same way: a piece counts while its
    // last recite line says ok. A group never recited has no points.
    std::array<std::vector<KnownPoint>, kLineGroupCount + 1> recited;
    QDate firstDay; // of any point; invalid when there is none
    QDate lastDay;  // today

    bool isEmpty() const { return !firstDay.isValid(); }
    int maxKnown() const;
};

KnownSeries knownSeries(const Journal& journal, Volume volume, const GroupStatuses& current,
                        QDate today);

// Pieces of a volume recited (背会) in at least one line group, by the last recite line of
// each group: what a child can say without the text.
std::vector<int> recitedPieces(const Journal& journal, Volume volume);

// --- Practice calendar and streak ---------------------------------------------------------

inline constexpr int kCalendarWeeks = 12;
// Takes closer together than this belong to one sitting at the computer.
inline constexpr int kSittingGapSeconds = 10 * 60;

// Minutes practised per day, from the record and practice lines of both volumes (a child's
// habit does not change with the book). The takes of one day fall into sittings: a take more
// than ten minutes after the one before starts a new sitting. A sitting lasts from its first
// take to its last, plus one minute for reading and listening to the first; a day's minutes are
// its sittings' time, rounded up to whole minutes. So one lone take counts one minute, and
// five takes over twelve minutes count thirteen. Markings alone do not make a practice day:
// a mark is a button press, a take is the child reading aloud.
struct PracticeCalendar
{
    QDate firstDay;           // the Monday that begins the first of the twelve weeks
    QDate today;              // the last day shown; the rest of its week stays empty
    std::vector<int> minutes; // per day from firstDay to today
    // Days in a row with practice, ending today, or yesterday while today has none yet: the
    // streak a child built does not show as broken in the morning before practice.
    int streak = 0;
    int practiceDays = 0; // days with practice in the whole journal
    int windowDays = 0;   // days with practice among the twelve weeks

    int minutesOn(QDate day) const;
};

PracticeCalendar practiceCalendar(const Journal& journal, QDate today);

// --- Takes -----------------------------------------------------------------------------

struct Take
{
    JournalTime time = 0;
    JournalEvent event = JournalEvent::Record;
    QString file; // relative to the application folder, "wav\1\2\3\12.wav"
    std::optional<int> milliseconds;
};

// The takes of one piece in one line group, oldest first, each file once: a recording saved
// again under the same name holds only its latest take, so the file stands at the time of its
// last line. Recordings keep one file per piece; practice takes are dated files of their own.
std::vector<Take> takesOfPiece(const Journal& journal, Volume volume, int group, int piece);

struct PieceTakes
{
    int group = 0;
    int piece = 0;
    Take first;    // the oldest take whose file is still there
    Take latest;   // the newest such take; the same as first when there is one
    int takes = 0; // distinct take files the journal names for the piece
};

// Whether a take's file (relative, as in the journal) is still there.
using TakeExists = std::function<bool(const QString& takeFile)>;
TakeExists takeFileExists(const AppFolder& appFolder);

// The pieces of a volume with at least one take still on disk, by group and piece.
std::vector<PieceTakes> firstAndLatestTakes(const Journal& journal, Volume volume,
                                            const TakeExists& exists);

// --- Today's review ------------------------------------------------------------------------

// Days until the next review after each successful practice: the first review one day after
// the piece became known, then 3, 7, 14 and every 30 days. A recited piece keeps the same steps
// counted from its 背会 marks.
inline constexpr std::array<int, 5> kReviewIntervals{1, 3, 7, 14, 30};
inline constexpr int kReviewListSize = 5;

struct ReviewItem
{
    int group = 0;
    int piece = 0;
    QDate knownSince;    // invalid when the journal never saw it become known
    QDate lastPractice;  // the last successful practice (or the day it became known)
    QDate due;           // invalid: due since it has no history
    int stage = 0;       // index into kReviewIntervals of the interval that led to `due`
    bool recite = false; // reviewed by reciting it from memory, on the recitation schedule
    friend bool operator==(const ReviewItem&, const ReviewItem&) = default;
};

// Pieces that are known now (status 0 in their group's status file) and due for review today,
// known longest ago first, at most `limit`. A piece's schedule restarts when it becomes known.
// A successful practice is a take (record or practice line) of the piece in that group, or
// marking it known again while known. A practice on or after the due day moves it one step
// along the schedule; an earlier one (the same day, say) only restarts the current interval
// from that day, so drilling a piece five times in one afternoon does not push its review a
// month away. Pieces known without any history in the journal come first.
//
// A piece once marked 背会 in a group leaves that schedule for its own: each 背会 on or after
// the due day moves it one step along the intervals (the first is one day), an earlier one
// restarts the current interval, and 再练练 brings it back the next day and starts the steps
// over. Known or not, it stays on that schedule.
std::vector<ReviewItem> reviewToday(const Journal& journal, Volume volume,
                                    const GroupStatuses& current, QDate today,
                                    int limit = kReviewListSize);

// --- Everything the page shows ---------------------------------------------------------------

struct GrowthData
{
    Journal journal;
    GroupStatuses statuses;
    KnownSeries known;
    PracticeCalendar calendar;
    std::vector<PieceTakes> takes;
    std::vector<ReviewItem> review;
    std::vector<int> recited; // pieces recited from memory, in any group
};

GrowthData loadGrowthData(const AppFolder& appFolder, const QString& playerName, Volume volume,
                          const QDateTime& now);

// A quiet one-line note on lines the journal set aside, for the foot of the page; empty when
// everything was read.
QString journalNote(const Journal& journal);

} // namespace yd
