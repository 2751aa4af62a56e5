#include "core/progress/journal.h"
#include "support/sandbox_folder.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// What an append came to, as a marking would see it.
enum class Outcome
{
    Written,
    Refused,
    Busy,
    Failed,
};

Outcome outcome(const WriteResult& written)
{
    if (written)
        return Outcome::Written;
    if (written.failedWith(WriteError::Kind::Refused))
        return Outcome::Refused;
    if (written.failedWith(WriteError::Kind::Busy))
        return Outcome::Busy;
    return Outcome::Failed;
}

const QString kJournal = u"\\txt\\journal\\小明.csv"_s;
const QByteArray kHeader = "time,volume,group,piece,event,from,to\r\n";

JournalTime at(const char* iso)
{
    const std::optional<JournalEntry> e =
        parseJournalLine(QByteArray(QByteArray(iso) + ",1,1,1,mark,,0"));
    if (!e)
        qFatal("bad fixture time %s", iso);
    return e->time;
}

QByteArray markLine(const char* iso, int piece, int to = 0)
{
    return QByteArray(iso) + ",1,3," + QByteArray::number(piece) + ",mark,2," +
           QByteArray::number(to) + "\r\n";
}

QString statusText(const QList<int>& known)
{
    QString text;
    for (int i = 1; i <= 45; ++i)
        text += known.contains(i) ? u" 0 \r\n"_s : u" 2 \r\n"_s;
    return text;
}

void setModified(const SandboxFolder& folder, const QString& relative, const QDateTime& when)
{
    QFile f(folder.file(relative));
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void line_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("event");  // JournalEvent
        QTest::addColumn<int>("before"); // -1: none
        QTest::addColumn<int>("after");
        QTest::addColumn<int>("ms"); // -1: none
        QTest::addColumn<QString>("file");
        auto ok = [](const char* name, const QByteArray& line, JournalEvent event, int before,
                     int after, int ms, const QString& file) {
            QTest::newRow(name) << line << true << int(event) << before << after << ms << file;
        };
        auto bad = [](const char* name, const QByteArray& line) {
            QTest::newRow(name) << line << false << 0 << -1 << -1 << -1 << QString();
        };
        ok("mark", "2025-03-14T16:05:09,1,3,12,mark,2,0", JournalEvent::Mark, 2, 0, -1, {});
        ok("mark, status before unknown", "2025-03-14T16:05:09,2,10,45,mark,,1", JournalEvent::Mark,
           -1, 1, -1, {});
        ok("mark from an odd status", "2025-03-14T16:05:09,1,3,12,mark,7,2", JournalEvent::Mark, 7,
           2, -1, {});
        ok("record", "2025-03-14T16:07:31,1,3,12,record,8.4,wav\\1\\2\\3\\12.wav",
           JournalEvent::Record, -1, -1, 8400, u"wav\\1\\2\\3\\12.wav"_s);
        ok("practice, no length, Chinese name",
           "2025-03-14T16:07:31,1,1,1,practice,,wav\\1\\2\\练习\\1-1 2025-03-14.wav",
           JournalEvent::Practice, -1, -1, -1, u"wav\\1\\2\\练习\\1-1 2025-03-14.wav"_s);
        ok("comma in the take's name", "2025-03-14T16:07:31,1,1,1,practice,12,wav\\a,b.wav",
           JournalEvent::Practice, -1, -1, 12000, u"wav\\a,b.wav"_s);
        ok("slashes and a leading one", "2025-03-14T16:07:31,1,1,1,record,0.125,/wav/1/1/1/1.wav",
           JournalEvent::Record, -1, -1, 125, u"wav\\1\\1\\1\\1.wav"_s);
        ok("as a spreadsheet saves it", "\"2025-03-14 16:05:09\", 1 ,\"3\",12,mark,2,\"0\"",
           JournalEvent::Mark, 2, 0, -1, {});
        ok("quoted take", "2025-03-14T16:05:09,1,3,12,record,,\"wav\\a,b.wav\"",
           JournalEvent::Record, -1, -1, -1, u"wav\\a,b.wav"_s);
        // The line written for it must read back as the same take.
        ok("blank after the leading separator", "2025-03-14T16:05:09,1,3,12,record,,\\ 12.wav",
           JournalEvent::Record, -1, -1, -1, u"12.wav"_s);
        ok("byte-order mark in the take's name",
           "2025-03-14T16:05:09,1,3,12,record,,\xEF\xBB\xBFwav\\12.wav", JournalEvent::Record, -1,
           -1, -1, u"wav\\12.wav"_s);

        bad("no such day", "2025-02-29T16:05:09,1,3,12,mark,2,0");
        bad("hour 24", "2025-03-14T24:00:00,1,3,12,mark,2,0");
        bad("date only", "2025-03-14,1,3,12,mark,2,0");
        bad("zone given", "2025-03-14T16:05:09Z,1,3,12,mark,2,0");
        bad("volume 3", "2025-03-14T16:05:09,3,3,12,mark,2,0");
        bad("group 0", "2025-03-14T16:05:09,1,0,12,mark,2,0");
        bad("group 11", "2025-03-14T16:05:09,1,11,12,mark,2,0");
        bad("piece 46", "2025-03-14T16:05:09,1,3,46,mark,2,0");
        bad("piece in words", "2025-03-14T16:05:09,1,3,十二,mark,2,0");
        bad("unknown event", "2025-03-14T16:05:09,1,3,12,delete,2,0");
        bad("event in capitals", "2025-03-14T16:05:09,1,3,12,MARK,2,0");
        bad("marked 3", "2025-03-14T16:05:09,1,3,12,mark,2,3");
        bad("marked nothing", "2025-03-14T16:05:09,1,3,12,mark,2,");
        bad("too few fields", "2025-03-14T16:05:09,1,3,12,mark");
        bad("take without file", "2025-03-14T16:05:09,1,3,12,record,8.4,");
        bad("take leaving the folder", "2025-03-14T16:05:09,1,3,12,record,,wav\\..\\..\\x.wav");
        bad("take on a drive", "2025-03-14T16:05:09,1,3,12,record,,C:\\x.wav");
        bad("negative length", "2025-03-14T16:05:09,1,3,12,record,-3,wav\\x.wav");
        bad("length in words", "2025-03-14T16:05:09,1,3,12,record,long,wav\\x.wav");
        bad("take not UTF-8", "2025-03-14T16:05:09,1,3,12,record,,wav\\\xc4\xe3.wav");
        bad("control character", "2025-03-14T16:05:09,1,3,12,record,,wav\\a\x01.wav");
        bad("NUL inside", QByteArray("2025-03-14T16:05:09,1,3,12,mark,2,0\0", 36));
        bad("header misspelt", "time,volume,group,piece,event,from,too");
    }
    void line()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        const std::optional<JournalEntry> e = parseJournalLine(line);
        QCOMPARE(e.has_value(), valid);
        if (!valid)
            return;
        QFETCH(int, event);
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(int, ms);
        QFETCH(QString, file);
        QCOMPARE(int(e->event), event);
        QCOMPARE(e->statusBefore.value_or(-1), before);
        QCOMPARE(e->statusAfter, after);
        QCOMPARE(e->takeMilliseconds.value_or(-1), ms);
        QCOMPARE(e->takeFile, file);
        QCOMPARE(formatJournalTime(e->time).left(10),
                 QString::fromLatin1(line.mid(line.startsWith('"') ? 1 : 0, 10)));
        // What is read is written back as a line that reads the same.
        QVERIFY(isValidJournalEntry(*e));
        const QByteArray written = journalLine(*e);
        QVERIFY(written.endsWith("\r\n"));
        QCOMPARE(parseJournalLine(written.chopped(2)), e);
    }

    void writtenLine()
    {
        const JournalTime t = at("2025-03-14T09:05:07");
        QCOMPARE(journalLine(markEntry(t, Volume::Upper, 3, 12, 2, 0)),
                 QByteArray("2025-03-14T09:05:07,1,3,12,mark,2,0\r\n"));
        QCOMPARE(journalLine(markEntry(t, Volume::Lower, 10, 1, std::nullopt, 1)),
                 QByteArray("2025-03-14T09:05:07,2,10,1,mark,,1\r\n"));
        QCOMPARE(journalLine(takeEntry(t, JournalEvent::Record, Volume::Upper, 2, 3,
                                       u"\\wav\\1\\2\\2\\3.wav"_s, 8430)),
                 QByteArray("2025-03-14T09:05:07,1,2,3,record,8.43,wav\\1\\2\\2\\3.wav\r\n"));
        QCOMPARE(journalTime(journalDateTime(t)), t);
        QCOMPARE(journalDateTime(t), QDateTime(QDate(2025, 3, 14), QTime(9, 5, 7)));
        // Entries that could not be read back are refused.
        QVERIFY(!isValidJournalEntry(markEntry(t, Volume::Upper, 3, 12, 2, 5)));
        QVERIFY(!isValidJournalEntry(
            takeEntry(t, JournalEvent::Practice, Volume::Upper, 3, 12, u"..\\x"_s)));
        QVERIFY(!isValidJournalEntry(
            takeEntry(t, JournalEvent::Practice, Volume::Upper, 3, 12, QString())));
    }

    // Journals as people and accidents leave them: every line is either read or counted.
    void hostileJournal_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("pieces"); // of the entries, in the order read
        QTest::addColumn<int>("invalid");
        QTest::addColumn<int>("future");
        QTest::addColumn<int>("duplicates");
        QTest::addColumn<bool>("torn");
        const QByteArray a = markLine("2025-03-10T10:00:00", 1);
        const QByteArray b = markLine("2025-03-11T10:00:00", 2);
        const QByteArray c = markLine("2025-03-12T10:00:00", 3);
        QTest::newRow("in order") << kHeader + a + b + c << QList<int>{1, 2, 3} << 0 << 0 << 0
                                  << false;
        QTest::newRow("reordered by hand")
            << kHeader + c + a + b << QList<int>{1, 2, 3} << 0 << 0 << 0 << false;
        QTest::newRow("same second keeps file order")
            << kHeader + markLine("2025-03-10T10:00:00", 9) + markLine("2025-03-10T10:00:00", 4)
            << QList<int>{9, 4} << 0 << 0 << 0 << false;
        QTest::newRow("duplicated lines")
            << kHeader + a + b + a + b + b << QList<int>{1, 2} << 0 << 0 << 3 << false;
        QTest::newRow("journal appended to itself")
            << kHeader + a + b + kHeader + a + b << QList<int>{1, 2} << 0 << 0 << 2 << false;
        QTest::newRow("future dates")
            << kHeader + a + markLine("2025-03-20T10:00:01", 5) + markLine("2031-01-01T00:00:00", 6)
            << QList<int>{1} << 0 << 2 << 0 << false;
        QTest::newRow("hand-edited")
            << kHeader + a + "piece 2 done!\r\n" + "2025-03-11,1,3,2,mark,2,0\r\n" + b +
                   "\r\n   \r\n" + "2025-03-11T10:00:00;1;3;2;mark;2;0\r\n"
            << QList<int>{1, 2} << 3 << 0 << 0 << false;
        QTest::newRow("byte-order mark and bare LF")
            << "\xEF\xBB\xBF" + kHeader + "2025-03-10T10:00:00,1,3,1,mark,2,0\n" + b
            << QList<int>{1, 2} << 0 << 0 << 0 << false;
        QTest::newRow("torn last line")
            << kHeader + a + b + c.left(20) << QList<int>{1, 2} << 0 << 0 << 0 << true;
        QTest::newRow("complete line lacking its end")
            << kHeader + a + c.chopped(2) << QList<int>{1} << 0 << 0 << 0 << true;
        QTest::newRow("empty") << QByteArray() << QList<int>{} << 0 << 0 << 0 << false;
        QTest::newRow("header only") << kHeader << QList<int>{} << 0 << 0 << 0 << false;
        QTest::newRow("a very long line") << kHeader + a + QByteArray(100000, 'x') + "\r\n" + b
                                          << QList<int>{1, 2} << 1 << 0 << 0 << false;
        QTest::newRow("NUL-filled tail after a power cut")
            << kHeader + a + QByteArray(4096, '\0') << QList<int>{1} << 0 << 0 << 0 << true;

        // Garbage: a known number of lines that cannot be journal lines, around real ones.
        QRandomGenerator random(17);
        QByteArray garbage = kHeader + a;
        for (int i = 0; i < 500; ++i) {
            QByteArray line(random.bounded(1, 300), '\0');
            for (char& ch : line) {
                ch = char(random.bounded(256));
                if (ch == '\n')
                    ch = ',';
            }
            garbage += line + "\n";
        }
        garbage += b;
        QTest::newRow("binary garbage") << garbage << QList<int>{1, 2} << 500 << 0 << 0 << false;
    }
    void hostileJournal()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, pieces);
        const Journal journal = parseJournal(bytes, at("2025-03-20T10:00:00"));
        QList<int> read;
        for (const JournalEntry& e : journal.entries)
            read.append(e.piece);
        QCOMPARE(read, pieces);
        QTEST(journal.invalidLines, "invalid");
        QTEST(journal.futureLines, "future");
        QTEST(journal.duplicateLines, "duplicates");
        QTEST(journal.tornTail, "torn");
    }

    void largeJournal()
    {
        // Over 10 MB, with a skipped line every thousand.
        QByteArray bytes = kHeader;
        int lines = 0;
        int invalid = 0;
        const QDate start(2020, 1, 1);
        while (bytes.size() < 10 * 1024 * 1024) {
            const JournalTime t = journalTime(start, 0) + lines * 97;
            bytes += journalLine(takeEntry(t, JournalEvent::Practice,
                                           lines % 2 ? Volume::Lower : Volume::Upper,
                                           1 + lines % 10, 1 + lines % 45,
                                           u"wav\\1\\1\\练习\\take-%1.wav"_s.arg(lines), 5000));
            ++lines;
            if (lines % 1000 == 0) {
                bytes += "garbage\r\n";
                ++invalid;
            }
        }
        const Journal journal = parseJournal(bytes, journalTime(QDate(2030, 1, 1)));
        QCOMPARE(int(journal.entries.size()), lines);
        QCOMPARE(journal.invalidLines, invalid);
        QCOMPARE(journal.entries.back().takeFile, u"wav\\1\\1\\练习\\take-%1.wav"_s.arg(lines - 1));
    }

    void readingFiles()
    {
        SandboxFolder folder;
        const JournalTime now = at("2025-03-20T10:00:00");
        QVERIFY(!readJournal(folder.file(kJournal), now).exists);
        QDir().mkpath(folder.file(kJournal)); // a folder where the journal should be
        QVERIFY(!readJournal(folder.file(kJournal), now).exists);
        QDir().rmdir(folder.file(kJournal));
        folder.writeBytes(kJournal, kHeader + markLine("2025-03-10T10:00:00", 1));
        const Journal journal = readJournal(folder.file(kJournal), now);
        QVERIFY(journal.exists);
        QCOMPARE(journal.entries.size(), size_t(1));
    }

    void playerNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("relative"); // empty: refused
        QTest::newRow("roster name, padded") << u"2号选手  "_s << u"txt/journal/2号选手.csv"_s;
        QTest::newRow("renamed") << u"小明"_s << u"txt/journal/小明.csv"_s;
        QTest::newRow("empty") << u"         "_s << QString();
        QTest::newRow("parent folder") << u"..\\..\\x"_s << QString();
        QTest::newRow("separator") << u"a/b"_s << QString();
        QTest::newRow("device") << u"CON"_s << QString();
    }
    void playerNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, relative);
        QCOMPARE(AppFolder::journalName(name).value_or(QString()), relative);
        if (!relative.isEmpty())
            return;
        SandboxFolder folder;
        QCOMPARE(outcome(appendJournalEntry(
                     AppFolder(folder.path()), name,
                     markEntry(at("2025-03-10T10:00:00"), Volume::Upper, 1, 1, 2, 0))),
                 Outcome::Refused);
        // Nothing was written anywhere in the sandbox.
        QVERIFY(!QDir(folder.path() + u"/txt/journal"_s).exists());
        QCOMPARE(QDir(folder.sandboxPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{u"韵对晨读"_s});
    }

    // A child who learnt before the journal existed: the first append writes the header, one
    // known-marking per known piece dated with its status file's last change, then the line.
    void firstAppendImportsHistory()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\1\\小明1.txt"_s, statusText({2, 5}));
        folder.writeGbk(u"\\txt\\1\\小明3.txt"_s, statusText({}));
        folder.writeGbk(u"\\txt\\2\\小明10.txt"_s, statusText({45}));
        folder.writeGbk(u"\\txt\\1\\小红1.txt"_s, statusText({1, 2, 3})); // another child
        setModified(folder, u"\\txt\\1\\小明1.txt"_s, QDateTime(QDate(2025, 1, 5), QTime(8, 0)));
        setModified(folder, u"\\txt\\2\\小明10.txt"_s, QDateTime(QDate(2024, 12, 1), QTime(9, 30)));

        // Before any append the page already sees that history, also when an empty journal
        // was left behind.
        folder.writeBytes(kJournal, QByteArray());
        const JournalTime now = at("2025-03-14T16:05:09");
        const Journal before = loadJournal(AppFolder(folder.path()), u"小明"_s, now);
        QVERIFY(before.synthetic);
        QCOMPARE(before.entries.size(), size_t(3));

        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明 "_s,
                                            markEntry(now, Volume::Upper, 3, 12, 2, 0))),
                 Outcome::Written);
        const QByteArray expected = kHeader + "2024-12-01T09:30:00,2,10,45,mark,,0\r\n" +
                                    "2025-01-05T08:00:00,1,1,2,mark,,0\r\n" +
                                    "2025-01-05T08:00:00,1,1,5,mark,,0\r\n" +
                                    "2025-03-14T16:05:09,1,3,12,mark,2,0\r\n";
        QCOMPARE(folder.readBytes(kJournal), expected);
        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明"_s,
                                            takeEntry(now + 60, JournalEvent::Record, Volume::Upper,
                                                      3, 12, u"wav\\1\\1\\3\\12.wav"_s, 8400))),
                 Outcome::Written);
        QCOMPARE(folder.readBytes(kJournal),
                 expected + "2025-03-14T16:06:09,1,3,12,record,8.4,wav\\1\\1\\3\\12.wav\r\n");
        // The lock is gone once the line is written.
        QVERIFY(!folder.exists(kJournal + u".lock"_s));

        const Journal after = loadJournal(AppFolder(folder.path()), u"小明"_s, now + 60);
        QVERIFY(after.exists && !after.synthetic);
        QCOMPARE(after.entries.size(), size_t(5));
    }

    void statusFileDatedInFuture()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\txt\\1\\小明1.txt"_s, statusText({7}));
        setModified(folder, u"\\txt\\1\\小明1.txt"_s, QDateTime(QDate(2031, 1, 1), QTime(0, 0)));
        const JournalTime now = at("2025-03-14T16:05:09");
        const std::vector<JournalEntry> history =
            syntheticHistory(AppFolder(folder.path()), u"小明"_s, now);
        QCOMPARE(history.size(), size_t(1));
        QCOMPARE(history.front().time, now);
    }

    // A line cut short (the program died inside its write, the disk filled up) is cut off
    // before the next line goes on, so the two are never glued into one bad line.
    void tornLineRepaired_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // before the appended line
        const QByteArray a = markLine("2025-03-10T10:00:00", 1);
        const QByteArray b = markLine("2025-03-11T10:00:00", 2);
        QTest::newRow("torn mark") << kHeader + a + b.left(25) << kHeader + a;
        QTest::newRow("line without LF") << kHeader + a + b.chopped(1) << kHeader + a;
        QTest::newRow("torn take")
            << kHeader + a + QByteArray("2025-03-11T10:00:00,1,3,2,record,8.4,wav\\1\\1\\3\\2.w")
            << kHeader + a;
        QTest::newRow("torn header") << kHeader.left(12) << kHeader;
        QTest::newRow("zeros after a power cut")
            << kHeader + a + QByteArray(70000, '\0') << kHeader + a;
        QTest::newRow("whole") << kHeader + a << kHeader + a;
        QTest::newRow("hand edit without header kept") << a << a;
    }
    void tornLineRepaired()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        SandboxFolder folder;
        folder.writeBytes(kJournal, before);
        const JournalEntry entry = markEntry(at("2025-03-12T10:00:00"), Volume::Upper, 3, 3, 2, 0);
        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明"_s, entry)),
                 Outcome::Written);
        QCOMPARE(folder.readBytes(kJournal), after + journalLine(entry));
        const Journal journal = readJournal(folder.file(kJournal), entry.time);
        QCOMPARE(journal.invalidLines, 0);
        QVERIFY(!journal.tornTail);
        QCOMPARE(journal.entries.back(), entry);
    }

    void noFolderYet()
    {
        SandboxFolder folder;
        QVERIFY(!QDir(folder.file(u"\\txt\\journal"_s)).exists());
        QCOMPARE(outcome(appendJournalEntry(
                     AppFolder(folder.path()), u"小明"_s,
                     markEntry(at("2025-03-12T10:00:00"), Volume::Upper, 3, 3, 2, 0))),
                 Outcome::Written);
        QVERIFY(folder.exists(kJournal));
    }

    // The journal never blocks a marking: whatever stands in its way, the append returns.
    void cannotWrite()
    {
        SandboxFolder folder;
        const JournalEntry entry = markEntry(at("2025-03-12T10:00:00"), Volume::Upper, 3, 3, 2, 0);
        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明"_s,
                                            markEntry(entry.time, Volume::Upper, 3, 3, 2, 4))),
                 Outcome::Refused);
        QVERIFY(!folder.exists(kJournal));

        folder.writeBytes(u"\\txt\\journal"_s, "a file where the folder should be");
        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明"_s, entry)),
                 Outcome::Failed);
        folder.remove(u"\\txt\\journal"_s);

        QDir().mkpath(folder.file(kJournal));
        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明"_s, entry)),
                 Outcome::Failed);
        QDir().rmdir(folder.file(kJournal));

        // Another process holding the journal's lock for longer than an append may wait.
        QLockFile held(folder.file(kJournal) + u".lock"_s);
        QVERIFY(held.tryLock(0));
        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明"_s, entry)),
                 Outcome::Busy);
        held.unlock();
        QCOMPARE(outcome(appendJournalEntry(AppFolder(folder.path()), u"小明"_s, entry)),
                 Outcome::Written);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
