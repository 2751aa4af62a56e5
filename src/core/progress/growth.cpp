#include "core/progress/growth.h"

#include "core/common/app_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>

namespace yd {

namespace {

qint64 dayNumber(JournalTime t)
{
    return t / kSecondsPerDay;
}

int pieceKey(int group, int piece)
{
    return group * (kPiecesPerVolume + 1) + piece;
}

inline constexpr int kPieceKeys = (kLineGroupCount + 1) * (kPiecesPerVolume + 1);

} // namespace

GroupStatuses readGroupStatuses(const AppFolder& appFolder, const QString& playerName,
                                Volume volume)
{
    GroupStatuses statuses;
    for (int group = 1; group <= kLineGroupCount; ++group) {
        const std::optional<QString> file =
            appFolder.statusFile(volume, playerName, *GroupCode::fromNumber(group));
        if (!file)
            return {};
        const QString& path = *file;
        if (QFileInfo(path).isFile())
            statuses[group] = readStatusFile(path);
    }
    return statuses;
}

int knownCount(const StatusValues& values)
{
    return int(std::count(values.begin() + 1, values.end(), kStatusKnown));
}

int KnownSeries::maxKnown() const
{
    int most = 0;
    for (const auto* series : {&groups, &recited}) {
        for (const std::vector<KnownPoint>& points : *series) {
            for (const KnownPoint& p : points)
                most = std::max(most, p.known);
        }
    }
    return most;
}

namespace {

// The recited count of each group at the end of every day it changed, and today.
void addRecitedSeries(KnownSeries& series, const Journal& journal, Volume volume, QDate today)
{
    for (int group = 1; group <= kLineGroupCount; ++group) {
        std::array<bool, kPiecesPerVolume + 1> ok{};
        int count = 0;
        std::vector<KnownPoint>& points = series.recited[group];
        for (const JournalEntry& e : journal.entries) {
            if (e.event != JournalEvent::Recite || e.volume != volume || e.group != group)
                continue;
            count += int(e.recitedOk) - int(ok[size_t(e.piece)]);
            ok[size_t(e.piece)] = e.recitedOk;
            const QDate day = journalDay(e.time);
            if (!points.empty() && points.back().day == day)
                points.back().known = count;
            else
                points.push_back({day, count});
        }
        if (points.empty())
            continue;
        if (points.back().day < today)
            points.push_back({today, count});
        if (!series.firstDay.isValid() || points.front().day < series.firstDay)
            series.firstDay = points.front().day;
    }
}

} // namespace

std::vector<int> recitedPieces(const Journal& journal, Volume volume)
{
    std::vector<std::array<bool, kPiecesPerVolume + 1>> ok(kLineGroupCount + 1);
    for (const JournalEntry& e : journal.entries) {
        if (e.event == JournalEvent::Recite && e.volume == volume)
            ok[size_t(e.group)][size_t(e.piece)] = e.recitedOk;
    }
    std::vector<int> pieces;
    for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
        if (std::any_of(ok.begin(), ok.end(), [piece](const auto& g) { return g[size_t(piece)]; }))
            pieces.push_back(piece);
    }
    return pieces;
}

KnownSeries knownSeries(const Journal& journal, Volume volume, const GroupStatuses& current,
                        QDate today)
{
    struct Replay
    {
        std::array<int, kPiecesPerVolume + 1> status{};
        int known = 0;
        qint64 day = 0;
        bool pending = false; // the count changed on `day` and is not yet a point
    };
    std::array<Replay, kLineGroupCount + 1> replay{};
    for (Replay& r : replay)
        r.status.fill(kStatusWaiting);

    KnownSeries series;
    auto flush = [&series](int group, Replay& r) {
        std::vector<KnownPoint>& points = series.groups[group];
        const int before = points.empty() ? 0 : points.back().known;
        if (r.pending && r.known != before)
            points.push_back({QDate::fromJulianDay(r.day), r.known});
        r.pending = false;
    };
    for (const JournalEntry& e : journal.entries) {
        if (e.volume != volume || e.event != JournalEvent::Mark)
            continue;
        Replay& r = replay[e.group];
        const qint64 day = dayNumber(e.time);
        if (r.pending && day != r.day)
            flush(e.group, r);
        int& status = r.status[e.piece];
        r.known += (e.statusAfter == kStatusKnown) - (status == kStatusKnown);
        status = e.statusAfter;
        r.day = day;
        r.pending = true;
    }
    for (int group = 1; group <= kLineGroupCount; ++group) {
        Replay& r = replay[group];
        flush(group, r);
        std::vector<KnownPoint>& points = series.groups[group];
        const int now = current[group] ? knownCount(*current[group]) : r.known;
        if (points.empty() && now == 0)
            continue;
        // Lines dated after today never reach here (the reading leaves them out).
        if (!points.empty() && points.back().day >= today)
            points.back() = {today, now};
        else
            points.push_back({today, now});
        if (!series.firstDay.isValid() || points.front().day < series.firstDay)
            series.firstDay = points.front().day;
    }
    addRecitedSeries(series, journal, volume, today);
    series.lastDay = today;
    return series;
}

int PracticeCalendar::minutesOn(QDate day) const
{
    const qint64 i = firstDay.daysTo(day);
    return i >= 0 && i < qint64(minutes.size()) ? minutes[size_t(i)] : 0;
}

PracticeCalendar practiceCalendar(const Journal& journal, QDate today)
{
    // Seconds practised on each day with takes, in day order.
    std::vector<std::pair<qint64, qint64>> days;
    qint64 sittingStart = 0;
    qint64 previous = 0;
    qint64 seconds = 0;
    auto endSitting = [&] {
        seconds += previous - sittingStart + 60;
    };
    for (const JournalEntry& e : journal.entries) {
        if (!e.isTake())
            continue;
        const qint64 day = dayNumber(e.time);
        if (days.empty() || days.back().first != day) {
            if (!days.empty()) {
                endSitting();
                days.back().second = seconds;
            }
            days.push_back({day, 0});
            seconds = 0;
            sittingStart = e.time;
        } else if (e.time - previous > kSittingGapSeconds) {
            endSitting();
            sittingStart = e.time;
        }
        previous = e.time;
    }
    if (!days.empty()) {
        endSitting();
        days.back().second = seconds;
    }

    PracticeCalendar calendar;
    calendar.today = today;
    calendar.firstDay = today.addDays(1 - today.dayOfWeek() - 7 * (kCalendarWeeks - 1));
    calendar.minutes.assign(size_t(calendar.firstDay.daysTo(today) + 1), 0);
    calendar.practiceDays = int(days.size());
    const qint64 first = calendar.firstDay.toJulianDay();
    const qint64 last = today.toJulianDay();
    for (const auto& [day, secs] : days) {
        if (day >= first && day <= last) {
            calendar.minutes[size_t(day - first)] = int((secs + 59) / 60);
            ++calendar.windowDays;
        }
    }
    // Walk back from today (or yesterday) over consecutive practice days.
    auto it = std::lower_bound(days.begin(), days.end(), std::pair<qint64, qint64>{last + 1, 0});
    qint64 expected = last;
    if (it != days.begin() && std::prev(it)->first != last)
        expected = last - 1;
    while (it != days.begin() && std::prev(it)->first == expected) {
        ++calendar.streak;
        --expected;
        --it;
    }
    return calendar;
}

std::vector<Take> takesOfPiece(const Journal& journal, Volume volume, int group, int piece)
{
    std::vector<Take> takes;
    QHash<QString, size_t> byFile;
    for (const JournalEntry& e : journal.entries) {
        if (!e.isTake() || e.volume != volume || e.group != group || e.piece != piece)
            continue;
        const Take take{e.time, e.event, e.takeFile, e.takeMilliseconds};
        const auto known = byFile.constFind(e.takeFile);
        if (known != byFile.cend()) {
            takes[*known] = take;
        } else {
            byFile.insert(e.takeFile, takes.size());
            takes.push_back(take);
        }
    }
    std::stable_sort(takes.begin(), takes.end(),
                     [](const Take& a, const Take& b) { return a.time < b.time; });
    return takes;
}

TakeExists takeFileExists(const AppFolder& appFolder)
{
    // Old takes are often deleted, and a long journal names thousands of them: each folder is
    // listed once instead of asking after every file.
    auto listed = std::make_shared<QHash<QString, QSet<QString>>>();
    return [appFolder, listed](const QString& takeFile) {
        const qsizetype slash = takeFile.lastIndexOf(u'\\');
        // Looked up in place, without copying the names.
        const QString folder = QString::fromRawData(takeFile.constData(), slash + 1);
        const QString name =
            QString::fromRawData(takeFile.constData() + slash + 1, takeFile.size() - slash - 1);
        auto it = listed->find(folder);
        if (it == listed->end()) {
            const QStringList files =
                QDir(appFolder.file(folder)).entryList(QDir::Files | QDir::Hidden | QDir::System);
            it = listed->insert(QString(folder.constData(), folder.size()),
                                QSet<QString>(files.begin(), files.end()));
        }
        return it->contains(name);
    };
}

std::vector<PieceTakes> firstAndLatestTakes(const Journal& journal, Volume volume,
                                            const TakeExists& exists)
{
    std::vector<std::vector<const JournalEntry*>> byPiece(kPieceKeys);
    for (const JournalEntry& e : journal.entries) {
        if (e.isTake() && e.volume == volume)
            byPiece[size_t(pieceKey(e.group, e.piece))].push_back(&e);
    }
    std::vector<PieceTakes> result;
    std::vector<const JournalEntry*> newest;
    for (int group = 1; group <= kLineGroupCount; ++group) {
        for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
            const std::vector<const JournalEntry*>& lines = byPiece[size_t(pieceKey(group, piece))];
            if (lines.empty())
                continue;
            // Newest first, each file at its last line. Sorting by file groups a file's lines
            // (oldest first, as the journal is in time order) without hashing every name.
            newest = lines;
            std::stable_sort(newest.begin(), newest.end(),
                             [](const JournalEntry* a, const JournalEntry* b) {
                                 return a->takeFile < b->takeFile;
                             });
            auto kept = newest.begin();
            for (auto it = newest.begin(); it != newest.end(); ++it) {
                if (std::next(it) == newest.end() || (*std::next(it))->takeFile != (*it)->takeFile)
                    *kept++ = *it;
            }
            newest.erase(kept, newest.end());
            std::sort(newest.begin(), newest.end(),
                      [](const JournalEntry* a, const JournalEntry* b) {
                          return a->time > b->time || (a->time == b->time && a > b);
                      });
            auto there = [&exists](const JournalEntry* e) {
                return exists(e->takeFile);
            };
            const auto latest = std::find_if(newest.begin(), newest.end(), there);
            if (latest == newest.end())
                continue;
            const auto first = std::find_if(newest.rbegin(), newest.rend(), there);
            auto take = [](const JournalEntry* e) {
                return Take{e->time, e->event, e->takeFile, e->takeMilliseconds};
            };
            result.push_back({group, piece, take(*first), take(*latest), int(newest.size())});
        }
    }
    return result;
}

std::vector<ReviewItem> reviewToday(const Journal& journal, Volume volume,
                                    const GroupStatuses& current, QDate today, int limit)
{
    struct Schedule
    {
        bool known = false;
        bool startOver = false; // after 再练练 the next 背会 counts as the first
        ReviewItem item;
    };
    std::vector<Schedule> schedules(kPieceKeys);
    const int lastStage = int(kReviewIntervals.size()) - 1;
    for (const JournalEntry& e : journal.entries) {
        if (e.volume != volume)
            continue;
        Schedule& s = schedules[size_t(pieceKey(e.group, e.piece))];
        const QDate day = journalDay(e.time);
        if (e.event == JournalEvent::Recite) {
            const bool first = !s.item.recite || s.startOver;
            if (!s.item.recite)
                s.item = {e.group, e.piece, day, day, day, 0, true};
            s.startOver = !e.recitedOk;
            if (!e.recitedOk || first)
                s.item.stage = 0;
            else if (day >= s.item.due)
                s.item.stage = std::min(s.item.stage + 1, lastStage);
            s.item.lastPractice = day;
            s.item.due = day.addDays(kReviewIntervals[size_t(s.item.stage)]);
            continue;
        }
        if (s.item.recite)
            continue; // on the recitation schedule now
        if (e.event == JournalEvent::Mark && e.statusAfter != kStatusKnown) {
            s.known = false;
            continue;
        }
        if (e.event == JournalEvent::Mark && !s.known) {
            s.known = true;
            s.item = {e.group, e.piece, day, day, day.addDays(kReviewIntervals[0]), 0};
            continue;
        }
        if (!s.known)
            continue; // a take of a piece not yet known is learning, not review
        if (day >= s.item.due)
            s.item.stage = std::min(s.item.stage + 1, lastStage);
        s.item.lastPractice = day;
        s.item.due = day.addDays(kReviewIntervals[size_t(s.item.stage)]);
    }

    std::vector<ReviewItem> due;
    for (int group = 1; group <= kLineGroupCount; ++group) {
        for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
            const Schedule& s = schedules[size_t(pieceKey(group, piece))];
            if (s.item.recite) {
                if (s.item.due <= today)
                    due.push_back(s.item);
                continue;
            }
            const bool knownNow =
                current[group] ? (*current[group])[piece] == kStatusKnown : s.known;
            if (!knownNow)
                continue;
            if (!s.known) {
                // Known by the status file, but the journal never saw it become so.
                due.push_back({group, piece, QDate(), QDate(), QDate(), 0});
            } else if (s.item.due <= today) {
                due.push_back(s.item);
            }
        }
    }
    // Invalid dates sort first: a piece without history has waited longest of all.
    std::stable_sort(due.begin(), due.end(), [](const ReviewItem& a, const ReviewItem& b) {
        if (a.knownSince != b.knownSince)
            return !a.knownSince.isValid() ||
                   (b.knownSince.isValid() && a.knownSince < b.knownSince);
        return a.lastPractice.isValid() && b.lastPractice.isValid() &&
               a.lastPractice < b.lastPractice;
    });
    if (limit >= 0 && due.size() > size_t(limit))
        due.resize(size_t(limit));
    return due;
}

GrowthData loadGrowthData(const AppFolder& appFolder, const QString& playerName, Volume volume,
                          const QDateTime& now)
{
    GrowthData data;
    const QDate today = now.toLocalTime().date();
    data.journal = loadJournal(appFolder, playerName, journalTime(now));
    data.statuses = readGroupStatuses(appFolder, playerName, volume);
    data.known = knownSeries(data.journal, volume, data.statuses, today);
    data.calendar = practiceCalendar(data.journal, today);
    data.takes = firstAndLatestTakes(data.journal, volume, takeFileExists(appFolder));
    data.review = reviewToday(data.journal, volume, data.statuses, today);
    data.recited = recitedPieces(data.journal, volume);
    return data;
}

QString journalNote(const Journal& journal)
{
    QStringList parts;
    if (journal.invalidLines > 0)
        parts << QStringLiteral("%1 行记录无法识别").arg(journal.invalidLines);
    if (journal.futureLines > 0)
        parts << QStringLiteral("%1 行记录的日期在今天之后").arg(journal.futureLines);
    if (journal.olderOmitted)
        parts << QStringLiteral("较早的记录太多");
    if (parts.isEmpty())
        return {};
    return parts.join(u'，') + QStringLiteral("，已略过。");
}

} // namespace yd
