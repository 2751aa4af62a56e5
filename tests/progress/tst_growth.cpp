#include "core/progress/growth.h"
#include "support/sandbox_folder.h"

#include <QSet>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

using Points = QList<QPair<QString, int>>; // "MM-dd", known
using Reviews = QList<QList<int>>;         // {group, piece, due day offset or -1}

Q_DECLARE_METATYPE(Reviews)

namespace {

const QDate kToday(2025, 3, 19); // a Wednesday

// A journal from compact lines "d HH:mm event volume group piece [to|file]", where d is the
// day offset from kToday: "-2 16:05 mark 1 3 12 0", "0 09:00 practice 1 3 12 p.wav",
// "-1 17:00 recite 1 3 12 ok".
Journal journalOf(const QStringList& lines)
{
    QByteArray bytes = "time,volume,group,piece,event,from,to\r\n";
    for (const QString& line : lines) {
        const QStringList f = line.split(u' ');
        const QDate day = kToday.addDays(f.at(0).toInt());
        const QString time = day.toString(u"yyyy-MM-dd"_s) + u'T' + f.at(1) + u":00";
        const bool mark = f.at(2) == u"mark" || f.at(2) == u"recite";
        bytes += QStringLiteral("%1,%2,%3,%4,%5,%6,%7\r\n")
                     .arg(time, f.at(3), f.at(4), f.at(5), f.at(2), QString(),
                          mark ? f.at(6) : u"wav\\"_s + f.value(6, u"take.wav"_s))
                     .toUtf8();
    }
    const Journal journal = parseJournal(bytes, journalTime(kToday, 23 * 3600));
    if (journal.invalidLines != 0)
        qFatal("bad fixture line");
    return journal;
}

StatusValues statusWith(const QList<int>& known)
{
    StatusValues v{};
    for (int i = 1; i <= kPiecesPerVolume; ++i)
        v[i] = known.contains(i) ? kStatusKnown : kStatusWaiting;
    return v;
}

Points pointsOf(const std::vector<KnownPoint>& points)
{
    Points result;
    for (const KnownPoint& p : points)
        result.append({p.day.toString(u"MM-dd"_s), p.known});
    return result;
}

} // namespace

class TestGrowth : public QObject
{
    Q_OBJECT

private slots:
    // A week of use: the chart steps at the end of each day that changed, never counts a piece
    // twice, ignores the other volume, and ends where the status file stands today.
    void knownSeriesFromJournal()
    {
        const Journal journal = journalOf({
            // Group 1: two pieces on the 12th, one unlearnt and one more on the 14th.
            u"-7 09:00 mark 1 1 1 0"_s,
            u"-7 09:05 mark 1 1 2 0"_s,
            u"-7 09:06 mark 1 1 2 0"_s, // marked again: still two
            u"-5 10:00 mark 1 1 1 1"_s,
            u"-5 10:01 mark 1 1 3 0"_s,
            u"-5 10:02 mark 1 1 4 0"_s,
            // Group 3: known and unknown on the same day changes nothing at its end.
            u"-4 08:00 mark 1 3 9 0"_s,
            u"-4 08:30 mark 1 3 9 2"_s,
            u"-2 08:00 mark 1 3 9 0"_s,
            // Volume 2 stays out of volume 1's chart; a take is no marking.
            u"-3 08:00 mark 2 1 5 0"_s,
            u"-1 08:00 record 1 1 7"_s,
        });
        GroupStatuses current;
        current[1] = statusWith({2, 3, 4});
        current[3] = statusWith({9, 10}); // piece 10 became known outside the journal
        current[5] = statusWith({});
        current[6] = statusWith({1}); // known before the journal, never marked since
        const KnownSeries series = knownSeries(journal, Volume::Upper, current, kToday);

        QCOMPARE(pointsOf(series.groups[1]),
                 (Points{{u"03-12"_s, 2}, {u"03-14"_s, 3}, {u"03-19"_s, 3}}));
        QCOMPARE(pointsOf(series.groups[3]), (Points{{u"03-17"_s, 1}, {u"03-19"_s, 2}}));
        QCOMPARE(pointsOf(series.groups[6]), (Points{{u"03-19"_s, 1}}));
        QVERIFY(series.groups[2].empty());
        QVERIFY(series.groups[5].empty());
        QCOMPARE(series.firstDay, QDate(2025, 3, 12));
        QCOMPARE(series.lastDay, kToday);
        QCOMPARE(series.maxKnown(), 3);

        // Without status files the journal's own count ends the line.
        const KnownSeries journalOnly =
            knownSeries(journal, Volume::Lower, GroupStatuses{}, kToday);
        QCOMPARE(pointsOf(journalOnly.groups[1]), (Points{{u"03-16"_s, 1}, {u"03-19"_s, 1}}));
        QVERIFY(knownSeries(Journal{}, Volume::Upper, GroupStatuses{}, kToday).isEmpty());
    }

    // Minutes come from sittings: takes no more than ten minutes apart are one sitting, from
    // its first take to its last plus a minute.
    void practiceMinutes_data()
    {
        QTest::addColumn<QStringList>("times"); // of takes on kToday
        QTest::addColumn<int>("minutes");
        QTest::newRow("none") << QStringList{} << 0;
        QTest::newRow("one take") << QStringList{u"09:00"_s} << 1;
        QTest::newRow("one sitting") << QStringList{u"09:00"_s, u"09:05"_s, u"09:12"_s} << 13;
        QTest::newRow("gap of exactly ten minutes") << QStringList{u"09:00"_s, u"09:10"_s} << 11;
        QTest::newRow("two sittings")
            << QStringList{u"09:00"_s, u"09:04"_s, u"18:00"_s, u"18:20"_s} << 7;
        QTest::newRow("out of order") << QStringList{u"09:12"_s, u"09:00"_s, u"09:05"_s} << 13;
    }
    void practiceMinutes()
    {
        QFETCH(QStringList, times);
        QStringList lines;
        for (const QString& t : times)
            lines << u"0 "_s + t + u" practice 1 1 1 " + t.left(2) + t.right(2) + u".wav"_s;
        lines << u"0 10:30 mark 1 1 1 0"_s; // markings add no minutes
        const PracticeCalendar calendar = practiceCalendar(journalOf(lines), kToday);
        QTEST(calendar.minutesOn(kToday), "minutes");
    }

    void calendarWindow()
    {
        const PracticeCalendar calendar =
            practiceCalendar(journalOf({u"-200 09:00 record 1 1 1"_s, u"-79 23:58 record 2 1 1"_s,
                                        u"-78 00:03 practice 1 1 1"_s, u"-1 09:00 record 1 1 1"_s}),
                             kToday);
        // Twelve weeks of Monday-first columns, the last holding today.
        QCOMPARE(calendar.firstDay, QDate(2024, 12, 30));
        QCOMPARE(calendar.firstDay.dayOfWeek(), 1);
        QCOMPARE(calendar.minutes.size(), size_t(11 * 7 + 3));
        QCOMPARE(calendar.minutesOn(kToday.addDays(-79)), 1);  // before midnight
        QCOMPARE(calendar.minutesOn(kToday.addDays(-78)), 1);  // after it
        QCOMPARE(calendar.minutesOn(kToday.addDays(-200)), 0); // outside the window
        QCOMPARE(calendar.practiceDays, 4);
        QCOMPARE(calendar.windowDays, 3);
    }

    void streak_data()
    {
        QTest::addColumn<QList<int>>("days"); // with practice, as offsets from today
        QTest::addColumn<int>("streak");
        QTest::newRow("none") << QList<int>{} << 0;
        QTest::newRow("today only") << QList<int>{0} << 1;
        QTest::newRow("three to today") << QList<int>{-2, -1, 0} << 3;
        QTest::newRow("not yet today") << QList<int>{-3, -2, -1} << 3;
        QTest::newRow("broken yesterday") << QList<int>{-3, -2, 0} << 1;
        QTest::newRow("ended two days ago") << QList<int>{-3, -2} << 0;
        QTest::newRow("long ago and today") << QList<int>{-40, -39, 0} << 1;
        QTest::newRow("month boundary")
            << QList<int>{-20, -19, -18, -17, -16, -15, -14, -13, -12, -11,
                          -10, -9,  -8,  -7,  -6,  -5,  -4,  -3,  -2,  -1}
            << 20;
    }
    void streak()
    {
        QFETCH(QList<int>, days);
        QStringList lines;
        for (const int d : days)
            lines << QString::number(d) + u" 17:00 practice 1 2 3"_s;
        QTEST(practiceCalendar(journalOf(lines), kToday).streak, "streak");
    }

    // A recording saved again holds only its latest take; the first and latest takes still on
    // disk are offered side by side.
    void firstAndLatest()
    {
        const Journal journal = journalOf({
            u"-9 09:00 record 1 3 12 1\\1\\3\\12.wav"_s, u"-8 09:00 practice 1 3 12 p\\12-a.wav"_s,
            u"-6 09:00 practice 1 3 12 p\\12-gone.wav"_s, u"-3 09:00 practice 1 3 12 p\\12-b.wav"_s,
            u"-1 09:00 record 1 3 12 1\\1\\3\\12.wav"_s, // the same file, saved again
            u"-1 10:00 practice 1 3 12 p\\12-new-gone.wav"_s,
            u"-5 09:00 record 1 1 7 1\\1\\1\\7.wav"_s,
            u"-4 09:00 record 1 2 8 1\\1\\2\\8-gone.wav"_s,
            u"-4 09:00 record 2 3 12 2\\1\\3\\12.wav"_s, // other volume
        });
        QStringList takes;
        for (const Take& t : takesOfPiece(journal, Volume::Upper, 3, 12))
            takes << t.file + u'@' + journalDay(t.time).toString(u"dd"_s);
        QCOMPARE(takes, (QStringList{u"wav\\p\\12-a.wav@11"_s, u"wav\\p\\12-gone.wav@13"_s,
                                     u"wav\\p\\12-b.wav@16"_s, u"wav\\1\\1\\3\\12.wav@18"_s,
                                     u"wav\\p\\12-new-gone.wav@18"_s}));

        const TakeExists exists = [](const QString& file) {
            return !file.contains(u"gone");
        };
        const std::vector<PieceTakes> pieces = firstAndLatestTakes(journal, Volume::Upper, exists);
        QCOMPARE(pieces.size(), size_t(2));
        QCOMPARE(pieces[0].group, 1);
        QCOMPARE(pieces[0].piece, 7);
        QCOMPARE(pieces[0].first.file, pieces[0].latest.file);
        QCOMPARE(pieces[1].group, 3);
        QCOMPARE(pieces[1].piece, 12);
        QCOMPARE(pieces[1].first.file, u"wav\\p\\12-a.wav"_s);
        QCOMPARE(pieces[1].latest.file, u"wav\\1\\1\\3\\12.wav"_s);
        QCOMPARE(pieces[1].latest.event, JournalEvent::Record);
        QCOMPARE(pieces[1].takes, 5);

        SandboxFolder folder;
        folder.writeBytes(u"\\wav\\1\\1\\1\\7.wav"_s, "RIFF");
        QVERIFY(takeFileExists(AppFolder(folder.path()))(u"wav\\1\\1\\1\\7.wav"_s));
        QVERIFY(!takeFileExists(AppFolder(folder.path()))(u"wav\\1\\1\\1\\8.wav"_s));
        QVERIFY(
            !takeFileExists(AppFolder(folder.path()))(u"wav\\1\\1\\1"_s)); // a folder is no take
    }

    // The spaced schedule: 1, 3, 7, 14, then every 30 days after each successful practice.
    void review_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("knownNow"); // pieces of group 3 known in the status file
        QTest::addColumn<Reviews>("expected");
        const QList<int> p12{12};
        QTest::newRow("known yesterday: due today")
            << QStringList{u"-1 16:00 mark 1 3 12 0"_s} << p12 << Reviews{{3, 12, 0}};
        QTest::newRow("known today: not yet")
            << QStringList{u"0 08:00 mark 1 3 12 0"_s} << p12 << Reviews{};
        QTest::newRow("reviewed on time: three days")
            << QStringList{u"-3 16:00 mark 1 3 12 0"_s, u"-2 16:00 practice 1 3 12"_s} << p12
            << Reviews{};
        QTest::newRow("three days passed")
            << QStringList{u"-4 16:00 mark 1 3 12 0"_s, u"-3 16:00 practice 1 3 12"_s} << p12
            << Reviews{{3, 12, 0}};
        QTest::newRow("a recording counts as practice")
            << QStringList{u"-4 16:00 mark 1 3 12 0"_s, u"-3 16:00 record 1 3 12"_s} << p12
            << Reviews{{3, 12, 0}};
        QTest::newRow("drilled the same day: still one day")
            << QStringList{u"-1 16:00 mark 1 3 12 0"_s, u"-1 16:10 practice 1 3 12"_s,
                           u"-1 16:20 practice 1 3 12"_s, u"-1 16:30 practice 1 3 12"_s}
            << p12 << Reviews{{3, 12, 0}};
        QTest::newRow("early practice restarts the interval")
            << QStringList{u"-6 16:00 mark 1 3 12 0"_s, u"-5 16:00 practice 1 3 12"_s,
                           u"-3 16:00 practice 1 3 12"_s}
            << p12 << Reviews{{3, 12, 0}};
        QTest::newRow("whole schedule, not yet")
            << QStringList{u"-84 16:00 mark 1 3 12 0"_s,   u"-83 16:00 practice 1 3 12"_s,
                           u"-80 16:00 practice 1 3 12"_s, u"-73 16:00 practice 1 3 12"_s,
                           u"-59 16:00 practice 1 3 12"_s, u"-29 16:00 practice 1 3 12"_s}
            << p12 << Reviews{};
        QTest::newRow("whole schedule, thirty days")
            << QStringList{u"-85 16:00 mark 1 3 12 0"_s,   u"-84 16:00 practice 1 3 12"_s,
                           u"-81 16:00 practice 1 3 12"_s, u"-74 16:00 practice 1 3 12"_s,
                           u"-60 16:00 practice 1 3 12"_s, u"-30 16:00 practice 1 3 12"_s}
            << p12 << Reviews{{3, 12, 0}};
        QTest::newRow("late review moves one step only")
            << QStringList{u"-20 16:00 mark 1 3 12 0"_s, u"-10 16:00 practice 1 3 12"_s} << p12
            << Reviews{{3, 12, -7}};
        QTest::newRow("marked known again counts as practice")
            << QStringList{u"-4 16:00 mark 1 3 12 0"_s, u"-3 16:00 mark 1 3 12 0"_s} << p12
            << Reviews{{3, 12, 0}};
        QTest::newRow("unlearnt and known again restarts")
            << QStringList{u"-30 16:00 mark 1 3 12 0"_s, u"-2 16:00 mark 1 3 12 2"_s,
                           u"0 08:00 mark 1 3 12 0"_s}
            << p12 << Reviews{};
        QTest::newRow("practice while not known schedules nothing")
            << QStringList{u"-9 16:00 practice 1 3 12"_s, u"-1 16:00 mark 1 3 12 0"_s} << p12
            << Reviews{{3, 12, 0}};
        QTest::newRow("the status file says not known")
            << QStringList{u"-9 16:00 mark 1 3 12 0"_s} << QList<int>{} << Reviews{};
        QTest::newRow("known without history comes first")
            << QStringList{u"-9 16:00 mark 1 3 12 0"_s} << QList<int>{12, 40}
            << Reviews{{3, 40, -1}, {3, 12, -8}};
        QTest::newRow("five known longest ago")
            << QStringList{u"-9 16:00 mark 1 3 7 0"_s,  u"-8 16:00 mark 1 3 3 0"_s,
                           u"-12 16:00 mark 1 3 9 0"_s, u"-5 16:00 mark 1 3 1 0"_s,
                           u"-7 16:00 mark 1 3 2 0"_s,  u"-6 16:00 mark 1 3 4 0"_s,
                           u"-2 16:00 mark 1 3 5 0"_s,  u"-1 16:00 practice 1 3 9"_s}
            << QList<int>{1, 2, 3, 4, 5, 7, 9}
            << Reviews{{3, 7, -8}, {3, 3, -7}, {3, 2, -6}, {3, 4, -5}, {3, 1, -4}};
        QTest::newRow("other groups and volumes apart")
            << QStringList{u"-3 16:00 mark 1 4 12 0"_s, u"-3 16:00 mark 2 3 12 0"_s,
                           u"-1 16:00 mark 1 3 12 0"_s}
            << p12 << Reviews{{4, 12, -2}, {3, 12, 0}};
    }
    void review()
    {
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, knownNow);
        QFETCH(Reviews, expected);
        GroupStatuses current;
        current[3] = statusWith(knownNow);
        Reviews got;
        for (const ReviewItem& item : reviewToday(journalOf(lines), Volume::Upper, current, kToday))
            got.append(
                {item.group, item.piece, item.due.isValid() ? int(kToday.daysTo(item.due)) : -1});
        QCOMPARE(got, expected);
    }

    // A piece marked 背会 keeps a schedule of its own, 1, 3, 7, 14, 30 days after each 背会
    // that comes on time, whatever its reading status; 再练练 brings it back the next day.
    void reciteReview_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<Reviews>("expected"); // {group, piece, due day offset}, recite reviews
        QTest::newRow("背会 yesterday: due today")
            << QStringList{u"-1 17:00 recite 1 3 12 ok"_s} << Reviews{{3, 12, 0}};
        QTest::newRow("背会 today: not yet")
            << QStringList{u"0 08:00 recite 1 3 12 ok"_s} << Reviews{};
        QTest::newRow("second on time: three days")
            << QStringList{u"-3 17:00 recite 1 3 12 ok"_s, u"-2 17:00 recite 1 3 12 ok"_s}
            << Reviews{};
        QTest::newRow("three days passed")
            << QStringList{u"-4 17:00 recite 1 3 12 ok"_s, u"-3 17:00 recite 1 3 12 ok"_s}
            << Reviews{{3, 12, 0}};
        QTest::newRow("whole schedule: thirty days")
            << QStringList{u"-55 17:00 recite 1 3 12 ok"_s, u"-54 17:00 recite 1 3 12 ok"_s,
                           u"-51 17:00 recite 1 3 12 ok"_s, u"-44 17:00 recite 1 3 12 ok"_s,
                           u"-30 17:00 recite 1 3 12 ok"_s}
            << Reviews{{3, 12, 0}};
        QTest::newRow("whole schedule: a day short")
            << QStringList{u"-54 17:00 recite 1 3 12 ok"_s, u"-53 17:00 recite 1 3 12 ok"_s,
                           u"-50 17:00 recite 1 3 12 ok"_s, u"-43 17:00 recite 1 3 12 ok"_s,
                           u"-29 17:00 recite 1 3 12 ok"_s}
            << Reviews{};
        QTest::newRow("再练练: back the next day")
            << QStringList{u"-20 17:00 recite 1 3 12 ok"_s, u"-19 17:00 recite 1 3 12 ok"_s,
                           u"-1 17:00 recite 1 3 12 again"_s}
            << Reviews{{3, 12, 0}};
        QTest::newRow("再练练 today: tomorrow")
            << QStringList{u"-5 17:00 recite 1 3 12 ok"_s, u"0 08:00 recite 1 3 12 again"_s}
            << Reviews{};
        QTest::newRow("再练练 starts the steps over")
            << QStringList{u"-30 17:00 recite 1 3 12 ok"_s, u"-29 17:00 recite 1 3 12 ok"_s,
                           u"-3 17:00 recite 1 3 12 again"_s, u"-2 17:00 recite 1 3 12 ok"_s}
            << Reviews{{3, 12, -1}};
        QTest::newRow("known and recited: the recitation's schedule only")
            << QStringList{u"-9 16:00 mark 1 3 12 0"_s, u"-1 17:00 recite 1 3 12 ok"_s,
                           u"0 08:00 practice 1 3 12"_s}
            << Reviews{{3, 12, 0}};
        QTest::newRow("one group recited, another not")
            << QStringList{u"-1 17:00 recite 1 10 12 ok"_s, u"-1 17:00 recite 2 3 12 ok"_s}
            << Reviews{{10, 12, 0}};
    }
    void reciteReview()
    {
        QFETCH(QStringList, lines);
        QFETCH(Reviews, expected);
        GroupStatuses current;
        current[3] = statusWith({});
        Reviews got;
        for (const ReviewItem& item :
             reviewToday(journalOf(lines), Volume::Upper, current, kToday)) {
            QVERIFY(item.recite);
            got.append({item.group, item.piece, int(kToday.daysTo(item.due))});
        }
        QCOMPARE(got, expected);
    }

    // The chart's 背会 line per group and the count of pieces recited in any group.
    void recitedSeriesAndCount()
    {
        const Journal journal = journalOf({
            u"-3 17:00 recite 1 3 12 ok"_s,
            u"-3 17:05 recite 1 3 13 ok"_s,
            u"-1 17:00 recite 1 3 12 again"_s,
            u"-1 17:10 recite 1 10 14 ok"_s,
            u"-1 17:20 recite 2 3 20 ok"_s,
        });
        const KnownSeries series = knownSeries(journal, Volume::Upper, GroupStatuses{}, kToday);
        QCOMPARE(pointsOf(series.recited[3]),
                 (Points{{u"03-16"_s, 2}, {u"03-18"_s, 1}, {u"03-19"_s, 1}}));
        QCOMPARE(pointsOf(series.recited[10]), (Points{{u"03-18"_s, 1}, {u"03-19"_s, 1}}));
        QVERIFY(series.recited[4].empty());
        QCOMPARE(series.firstDay, QDate(2025, 3, 16));
        QCOMPARE(recitedPieces(journal, Volume::Upper), (std::vector<int>{13, 14}));
        QCOMPARE(recitedPieces(journal, Volume::Lower), (std::vector<int>{20}));
    }

    // What the page reads from the application folder, and the note on skipped lines.
    void loadFromFolder()
    {
        SandboxFolder folder;
        QString status;
        for (int i = 1; i <= 45; ++i)
            status += i <= 4 ? u" 0 \r\n"_s : u" 2 \r\n"_s;
        folder.writeGbk(u"\\txt\\1\\小明1.txt"_s, status);
        folder.writeBytes(u"\\wav\\1\\1\\1\\2.wav"_s, "RIFF");
        const QDateTime now(kToday, QTime(18, 0));
        const QByteArray day = kToday.addDays(-1).toString(u"yyyy-MM-dd"_s).toLatin1();
        folder.writeBytes(u"\\txt\\journal\\小明.csv"_s,
                          "time,volume,group,piece,event,from,to\r\n" + day +
                              "T09:00:00,1,1,2,mark,2,0\r\n" + day +
                              "T09:01:00,1,1,2,record,7,wav\\1\\1\\1\\2.wav\r\n" +
                              "oops\r\n2099-01-01T00:00:00,1,1,3,mark,2,0\r\n");
        const GrowthData data =
            loadGrowthData(AppFolder(folder.path()), u"小明"_s, Volume::Upper, now);
        QCOMPARE(data.journal.invalidLines, 1);
        QCOMPARE(data.journal.futureLines, 1);
        QCOMPARE(pointsOf(data.known.groups[1]), (Points{{u"03-18"_s, 1}, {u"03-19"_s, 4}}));
        QCOMPARE(data.calendar.streak, 1);
        QCOMPARE(data.takes.size(), size_t(1));
        QCOMPARE(data.review.size(), size_t(4)); // 1, 3, 4 without history, then 2
        QCOMPARE(data.review.back().piece, 2);
        QCOMPARE(journalNote(data.journal),
                 u"1 行记录无法识别，1 行记录的日期在今天之后，已略过。"_s);
        QVERIFY(journalNote(journalOf({})).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGrowth)
#include "tst_growth.moc"
