// The practice takes on disk: where they go, what they hold, the journal line of each, the cap
// per piece, and a disk that cannot hold another.
#include "core/common/app_folder.h"
#include "core/progress/journal.h"
#include "core/progress/journal_history.h"
#include "core/reader/practice_takes.h"
#include "core/reader/sound_file_reader.h"
#include "support/practice_fakes.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kWhen(QDate(2025, 3, 14), QTime(16, 5, 9));
const QString kPlayer = u"2号选手"_s;

PracticeTarget target(const SandboxFolder& folder, int pair, History* history)
{
    return {{AppFolder(folder.path()), *Player::fromText(kPlayer),
             PieceAddress{Volume::Upper, 12, *GroupCode::fromNumber(10)}, history},
            pair};
}

QString folderOfPiece(const SandboxFolder& folder)
{
    return folder.file(u"\\wav\\1\\2\\practice\\12"_s);
}

Journal journalOf(const SandboxFolder& folder)
{
    return readJournal(folder.file(u"\\txt\\journal\\"_s + kPlayer + u".csv"_s),
                       journalTime(QDate(2030, 1, 1)));
}

QStringList namesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

class TestPracticeTakes : public QObject
{
    Q_OBJECT

private slots:
    void takePath_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("pair");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as stored") << 1 << u"2号选手"_s << 12 << 3 << kWhen
                                   << u"wav/1/2/practice/12/3-20250314-160509.wav"_s;
        QTest::newRow("下卷") << 2 << u"1号选手"_s << 45 << 6
                              << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))
                              << u"wav/2/1/practice/45/6-20261231-235959.wav"_s;
        QTest::newRow("pair 0: a recitation of the whole piece")
            << 1 << u"2号选手"_s << 12 << 0 << kWhen
            << u"wav/1/2/practice/12/r-20250314-160509.wav"_s;
        QTest::newRow("pair -1") << 1 << u"2号选手"_s << 12 << -1 << kWhen << QString();
        QTest::newRow("pair 7") << 1 << u"2号选手"_s << 12 << 7 << kWhen << QString();
        QTest::newRow("a name with separators has its own folder")
            << 1 << u"2\\..\\1"_s << 12 << 1 << kWhen
            << u"wav/1/2_1-1f92f464f796/practice/12/1-20250314-160509.wav"_s;
        QTest::newRow("no time") << 1 << u"2号选手"_s << 12 << 1 << QDateTime() << QString();
    }
    void takePath()
    {
        QFETCH(int, book);
        QFETCH(QString, user);
        QFETCH(int, piece);
        QFETCH(int, pair);
        QFETCH(QDateTime, when);
        QFETCH(QString, expected);
        QCOMPARE(practiceTakeRelativePath(*primerVolumeFromNumber(book), *Player::fromText(user),
                                          piece, pair, when),
                 expected);
    }

    // The attempt as a wave file in the player's practice folder, its journal line beside the
    // recorder's; the recorder's own take of the pair (我的朗读) stays as it was.
    void keptTakeIsAWaveFileNotedInTheJournal()
    {
        SandboxFolder folder;
        JournalHistory history(AppFolder(folder.path()));
        folder.writeBytes(u"\\wav\\1\\2\\3\\12.wav"_s, "the recorder's take");
        KeptTake kept;
        const WriteResult result = keepPracticeTake(target(folder, 3, &history),
                                                    FakePracticeAudio::voice(1500), kWhen, &kept);
        QVERIFY(result.ok());
        QCOMPARE(kept.relativePath, u"wav/1/2/practice/12/3-20250314-160509.wav"_s);
        QCOMPARE(kept.path, AppFolder(folder.path()).file(kept.relativePath));
        QCOMPARE(folder.readBytes(u"\\wav\\1\\2\\3\\12.wav"_s), QByteArray("the recorder's take"));

        SoundFileReader reader(kept.path);
        QVERIFY(reader.isOpen());
        QCOMPARE(reader.sampleRate(), 48000);
        QCOMPARE(reader.channels(), 1);
        QCOMPARE(reader.frames(), 72000);

        const Journal journal = journalOf(folder);
        QCOMPARE(journal.entries.size(), size_t(1));
        const JournalEntry& entry = journal.entries.front();
        QCOMPARE(entry.event, JournalEvent::Practice);
        QCOMPARE(entry.volume, Volume::Upper);
        QCOMPARE(entry.group, 10);
        QCOMPARE(entry.piece, 12);
        QCOMPARE(entry.takeMilliseconds, std::optional<int>(1500));
        QCOMPARE(entry.takeFile, u"wav\\1\\2\\practice\\12\\3-20250314-160509.wav"_s);
        QCOMPARE(journalDateTime(entry.time), kWhen);
        QCOMPARE(practiceTakes(AppFolder(folder.path()), Volume::Upper, Player::numbered(2), 12),
                 QStringList{kept.path});
    }

    // Beyond twelve takes of a piece the oldest go first, whichever pair they are of; files
    // practice did not name stay. A take stored while the clock stands before the others stays
    // too: the one just made is never the one dropped.
    void capKeepsTheNewestTwelve()
    {
        SandboxFolder folder;
        JournalHistory history(AppFolder(folder.path()));
        folder.writeBytes(u"\\wav\\1\\2\\practice\\12\\notes.txt"_s, "mine");
        folder.writeBytes(u"\\wav\\1\\2\\practice\\12\\3-old.wav"_s, "mine");
        folder.writeBytes(u"\\wav\\1\\2\\practice\\12\\7-20200101-000000.wav"_s, "mine");
        // A few minutes apart; the third and fourth in the same second.
        QStringList expected;
        for (int i = 0; i < 15; ++i) {
            const QDateTime when = kWhen.addSecs(i == 3 ? 2 * 60 : i * 60);
            const int pair = i % 6 + 1;
            QVERIFY(keepPracticeTake(target(folder, pair, &history), FakePracticeAudio::voice(200),
                                     when)
                        .ok());
            expected << u"%1-%2.wav"_s.arg(pair).arg(when.toString(u"yyyyMMdd-HHmmss"_s));
            QVERIFY(practiceTakes(AppFolder(folder.path()), Volume::Upper, Player::numbered(2), 12)
                        .size() <= kPracticeTakesPerPiece);
        }
        std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
            return a.mid(2) != b.mid(2) ? a.mid(2) < b.mid(2) : a < b;
        });
        const QStringList newest = expected.mid(expected.size() - kPracticeTakesPerPiece);
        QCOMPARE(namesOf(practiceTakes(AppFolder(folder.path()), Volume::Upper, Player::numbered(2),
                                       12)),
                 newest);
        for (const QString& mine : {u"notes.txt"_s, u"3-old.wav"_s, u"7-20200101-000000.wav"_s})
            QVERIFY2(QFileInfo::exists(folderOfPiece(folder) + u'/' + mine), qPrintable(mine));
        // Every take that was kept is in the journal, dropped ones included.
        QCOMPARE(journalOf(folder).entries.size(), size_t(15));

        const QDateTime backInTime = kWhen.addYears(-1);
        KeptTake kept;
        QVERIFY(keepPracticeTake(target(folder, 4, &history), FakePracticeAudio::voice(200),
                                 backInTime, &kept)
                    .ok());
        const QStringList now = namesOf(
            practiceTakes(AppFolder(folder.path()), Volume::Upper, Player::numbered(2), 12));
        QCOMPARE(now.size(), kPracticeTakesPerPiece);
        QCOMPARE(now.first(), QFileInfo(kept.path).fileName());
        QCOMPARE(now.mid(1), newest.mid(1));
    }

    void takeWithoutAPlayerIsRefused()
    {
        SandboxFolder folder;
        JournalHistory history(AppFolder(folder.path()));
        PracticeTarget unsafe = target(folder, 2, &history);
        unsafe.piece.player = Player();
        QVERIFY(!keepPracticeTake(unsafe, FakePracticeAudio::voice(500), kWhen).ok());
        QVERIFY(!folder.exists(u"\\wav\\1\\practice"_s));
        QVERIFY(!journalOf(folder).exists);
    }

    // Last: the file-size limit that stands for a full disk stays with the process. The take is
    // refused with its reason; the takes kept before and the journal stay as they were.
    void fullDiskKeepsNothing()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        SandboxFolder folder;
        JournalHistory history(AppFolder(folder.path()));
        QVERIFY(keepPracticeTake(target(folder, 1, &history), FakePracticeAudio::voice(100), kWhen)
                    .ok());
        const QStringList before =
            practiceTakes(AppFolder(folder.path()), Volume::Upper, Player::numbered(2), 12);
        QVERIFY(limitFileSize(16 * 1024));
        const WriteResult result = keepPracticeTake(
            target(folder, 2, &history), FakePracticeAudio::voice(2000), kWhen.addSecs(5));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, WriteError::Kind::DiskFull);
        QCOMPARE(practiceTakes(AppFolder(folder.path()), Volume::Upper, Player::numbered(2), 12),
                 before);
        QCOMPARE(QDir(folderOfPiece(folder)).entryList(QDir::Files).size(), 1);
        QCOMPARE(journalOf(folder).entries.size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestPracticeTakes)
#include "tst_practice_takes.moc"
