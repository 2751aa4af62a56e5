#include "core/app/session.h"
#include "core/common/codec.h"
#include "support/fakes.h"
#include "support/sandbox_folder.h"
#include "support/system_faults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const QString kState = u"\\txt\\init.txt"_s;
const QString kRoster = u"\\选手名单.txt"_s;
const QString kDaily = u"\\txt\\d.txt"_s;

struct Fixture
{
    SandboxFolder folder;
    QTemporaryDir home;
    FakeClock clock;
    RecordingPageLauncher launcher;
    Session session{
        {yd::AppFolder(folder.path()), home.filePath(u"选手名单.txt"_s)}, clock, launcher};
};

} // namespace

class TestSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(honourFilePermissions()); }

    void firstStartCreatesDefaultFile()
    {
        Fixture f;
        f.session.EnsureStateFile();
        QCOMPARE(f.folder.readBytes(kState), QByteArray("1,1,0\r\n"));
        f.session.ReadStateFile();
        QCOMPARE(f.session.state().UserNo, u"1"_s);
        QVERIFY(f.session.state().userNoIsNumber);
        // A write before any player is chosen keeps the number bare.
        f.session.SelectVolume(Volume::Upper);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("1,\"1\",0\r\n"));
        f.session.SelectPlayer(u"1号选手"_s);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"1\",\"1\",0\r\n"));
    }

    void existingFileIsNotReplaced()
    {
        Fixture f;
        f.folder.writeBytes(kState, "\"2\",\"2\",1\r\n");
        f.session.EnsureStateFile();
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"2\",\"2\",1\r\n"));
    }

    void readStateFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("userNo");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("bookName");
        QTest::addColumn<int>("group");
        QTest::newRow("default bare") << QByteArray("1,1,0\r\n") << u"1"_s << true << u"1"_s << 0;
        QTest::newRow("quoted") << QByteArray("\"2\",\"2\",1\r\n") << u"2"_s << false << u"2"_s
                                << 1;
        QTest::newRow("quoted group")
            << QByteArray("\"2\",\"1\",\"3\"\r\n") << u"2"_s << false << u"1"_s << 3;
        QTest::newRow("out of range group kept")
            << QByteArray("\"1\",\"1\",7\r\n") << u"1"_s << false << u"1"_s << 7;
        QTest::newRow("bare LF") << QByteArray("\"2\",\"1\",2\n") << u"2"_s << false << u"1"_s << 2;
        QTest::newRow("empty file gives defaults") << QByteArray() << u"1"_s << true << u"1"_s << 0;
        QTest::newRow("truncated after one field")
            << QByteArray("\"2\",") << u"2"_s << false << u"1"_s << 0;
        // Only 上卷 and 下卷 exist: another volume is read as a missing one.
        QTest::newRow("volume 3") << QByteArray("\"2\",\"3\",1\r\n") << u"2"_s << false << u"1"_s
                                  << 1;
        QTest::newRow("volume not a number")
            << QByteArray("\"2\",\"下\",1\r\n") << u"2"_s << false << u"1"_s << 1;
        QTest::newRow("group not a number")
            << QByteArray("\"2\",\"2\",x\r\n") << u"2"_s << false << u"2"_s << 0;
        // Undecodable bytes could never be written back; the field takes its default.
        QTest::newRow("player not GBK")
            << QByteArray("\"\x81\xff\",\"2\",1\r\n") << u"1"_s << true << u"2"_s << 1;
        QTest::newRow("group overflows 16 bits")
            << QByteArray("\"2\",\"2\",70000\r\n") << u"2"_s << false << u"2"_s << 0;
        // Saved as UTF-8 by an editor: a character GBK lacks could never be written back either.
        QTest::newRow("volume holds a character GBK lacks")
            << QByteArray("\"2\",\"2\xF0\x9F\x98\x80\",1\r\n") << u"2"_s << false << u"1"_s << 1;
        QTest::newRow("byte-order marks inside fields")
            << QByteArray("\xEF\xBB\xBF\"2\xEF\xBB\xBF\",\"2\",1\r\n") << u"2"_s << false << u"2"_s
            << 1;
    }
    void readStateFile()
    {
        QFETCH(QByteArray, content);
        Fixture f;
        f.folder.writeBytes(kState, content);
        f.session.ReadStateFile();
        QTEST(f.session.state().UserNo, "userNo");
        QTEST(f.session.state().userNoIsNumber, "numeric");
        QTEST((f.session.state().BookName).numberText(), "bookName");
        QTEST(int(f.session.state().TextGroupFlag), "group");
    }

    void selectReloadsTheOtherFieldsFromTheFile()
    {
        Fixture f;
        f.folder.writeBytes(kState, "\"2\",\"1\",2\r\n");
        f.session.state().BookName = Volume::Lower; // memory disagrees; the file wins
        f.session.SelectStatusList(u"全部朗读"_s);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"2\",\"1\",3\r\n"));
        f.session.SelectVolume(Volume::Lower);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"2\",\"2\",3\r\n"));
    }

    void groupSevenKeptUntilChosen()
    {
        Fixture f;
        f.folder.writeBytes(kState, "\"1\",\"1\",7\r\n");
        f.session.SelectPlayer(u"1号选手"_s);
        f.session.SelectVolume(Volume::Upper);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"1\",\"1\",7\r\n"));
        f.session.SelectStatusList(u"正在朗读"_s);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"1\",\"1\",1\r\n"));
    }

    // A list entry is taken as a name once, without the blanks a roster field may carry
    // around it; the key its recordings go under comes with it.
    void chosenEntryBecomesAPlayer_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("player 1") << u"1号选手"_s << u"1号选手"_s << u"1"_s;
        QTest::newRow("player 2 with blanks") << u" 2号选手   "_s << u"2号选手"_s << u"2"_s;
        QTest::newRow("a third child") << u"小明"_s << u"小明"_s << u"小明-df3ea25a4369"_s;
        QTest::newRow("ten characters") << u"一二三四五六七八九十"_s << u"一二三四五六七八九十"_s
                                        << u"一二三四五六七八九十-c3c377ab78a9"_s;
    }
    void chosenEntryBecomesAPlayer()
    {
        QFETCH(QString, entry);
        Fixture f;
        f.folder.writeBytes(kState, "\"1\",\"1\",0\r\n");
        QVERIFY(f.session.SelectPlayer(entry));
        QTEST(f.session.state().player.name(), "name");
        QTEST(f.session.state().player.storageKey(), "key");
    }

    // The state file has room for a number only: a third child is remembered in the settings
    // store and chosen again at the next start while the roster still holds the name.
    void thirdChildIsRememberedInTheSettings()
    {
        SandboxFolder folder;
        folder.writeGbk(kRoster, u"\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        folder.writeBytes(kState, "\"2\",\"1\",0\r\n");
        FakeClock clock;
        RecordingPageLauncher launcher;
        MemorySettingsStore settings;
        {
            Session first({yd::AppFolder(folder.path()), QString()}, clock, launcher, &settings);
            first.LoadPlayerRoster();
            first.ReadStateFile();
            QCOMPARE(first.storedPlayer().name(), u"2号选手"_s);
            QVERIFY(first.SelectPlayer(u"小明"_s));
        }
        // The state file keeps its format and the last number.
        QCOMPARE(folder.readBytes(kState), QByteArray("\"2\",\"1\",0\r\n"));
        Session next({yd::AppFolder(folder.path()), QString()}, clock, launcher, &settings);
        next.LoadPlayerRoster();
        next.ReadStateFile();
        QCOMPARE(next.storedPlayer().name(), u"小明"_s);
        // Taken off the roster: the number's player again.
        folder.writeGbk(kRoster, u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        next.LoadPlayerRoster();
        QCOMPARE(next.storedPlayer().name(), u"2号选手"_s);
        // Choosing a numbered player forgets the name.
        folder.writeGbk(kRoster, u"\"小明\"\r\n\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        next.LoadPlayerRoster();
        QVERIFY(next.SelectPlayer(u"1号选手"_s));
        QCOMPARE(next.storedPlayer().name(), u"1号选手"_s);
    }

    void playerNumberFollowsName_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("userNo");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("player 2") << QByteArray("\"1\",\"1\",0\r\n") << u"2号选手"_s << u"2"_s
                                  << QByteArray("\"2\",\"1\",0\r\n");
        QTest::newRow("other name keeps the file's number")
            << QByteArray("\"2\",\"1\",0\r\n") << u"小明"_s << u"2"_s
            << QByteArray("\"2\",\"1\",0\r\n");
        QTest::newRow("other name keeps a bare number bare")
            << QByteArray("2,1,0\r\n") << u"小明"_s << u"2"_s << QByteArray("2,\"1\",0\r\n");
    }
    void playerNumberFollowsName()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, entry);
        Fixture f;
        f.folder.writeBytes(kState, file);
        f.session.SelectPlayer(entry);
        QTEST(f.session.state().UserNo, "userNo");
        QTEST(f.folder.readBytes(kState), "written");
    }

    void emptyEntryChangesNothingButRewrites()
    {
        Fixture f;
        f.folder.writeBytes(kState, "2,\"2\",1\r\n");
        f.session.state().player = yd::Player::numbered(2);
        QVERIFY(!f.session.SelectPlayer(QString()));
        QCOMPARE(f.session.state().player, yd::Player::numbered(2));
        QCOMPARE(f.session.state().UserNo, u"2"_s);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("2,\"2\",1\r\n"));
    }

    // The home window's opening makes the saved choices again. A file that already says what
    // would be written is left alone (each write forces the disk), even where it could not be
    // written; a choice that changes it is written as before.
    void sameChoicesLeaveTheFileAlone()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Fixture f;
        f.folder.writeBytes(kState, "\"1\",\"1\",3\r\n");
        QFile file(f.folder.file(kState));
        const QDateTime old(QDate(2026, 9, 1), QTime(8, 0));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(old, QFileDevice::FileModificationTime));
        file.close();
        QVERIFY(setReadOnly(f.folder.file(kState), true));

        QVERIFY(f.session.SelectPlayer(u"1号选手"_s));
        f.session.SelectVolume(Volume::Upper);
        QVERIFY(f.session.stateWrite());
        QCOMPARE(QFileInfo(f.folder.file(kState)).lastModified(), old);

        QVERIFY(setReadOnly(f.folder.file(kState), false));
        f.session.SelectVolume(Volume::Lower);
        QVERIFY(f.session.stateWrite());
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"1\",\"2\",3\r\n"));
    }

    void roster_data()
    {
        QTest::addColumn<QString>("content"); // empty: no roster file
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<bool>("fallback");

        QTest::newRow("reversed order") << u"\"2号选手\"\r\n\"1号选手\"\r\n"_s
                                        << QStringList{u"1号选手"_s, u"2号选手"_s} << false;
        QTest::newRow("missing file")
            << QString() << QStringList{u"1号选手"_s, u"2号选手"_s, QString(), QString()} << true;

        QString full;
        QStringList fullEntries;
        for (int i = 0; i < 101; ++i) {
            full += u"\"名%1\"\r\n"_s.arg(i);
            fullEntries.prepend(u"名%1"_s.arg(i));
        }
        QTest::newRow("101 fields read whole") << full << fullEntries << false;
        QTest::newRow("102nd field falls back")
            << full + u"\"多一个\"\r\n"_s
            << QStringList{u"1号选手"_s, u"2号选手"_s, u"名1"_s, u"名0"_s} << true;
        QTest::newRow("bare names, commas split")
            << u"甲,乙\r\n丙\r\n"_s << QStringList{u"丙"_s, u"乙"_s, u"甲"_s} << false;
    }
    void roster()
    {
        QFETCH(QString, content);
        QFETCH(QStringList, entries);
        QFETCH(bool, fallback);
        Fixture f;
        if (!content.isEmpty())
            f.folder.writeGbk(kRoster, content);
        f.session.LoadPlayerRoster();
        QCOMPARE(f.session.playerListEntries(), entries);
        const QString fallbackFile = f.home.filePath(u"选手名单.txt"_s);
        QCOMPARE(QFile::exists(fallbackFile), fallback);
        if (fallback) {
            QFile written(fallbackFile);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(decodeGbk(written.readAll()), u"\"2号选手\"\r\n\"1号选手\"\r\n"_s);
        }
    }

    // The roster as a teacher's editor saves it; the home list shows the same names either way.
    void rosterSavedByAnEditor_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString roster = u"\"小雪\"\r\n\"小山\"\r\n"_s;
        // In GBK these two names (D0 A1 D1 A9, D0 A1 C9 BD) are valid UTF-8 as well, for
        // Cyrillic and Latin letters.
        QTest::newRow("GBK") << encodeGbk(roster).value();
        QTest::newRow("UTF-8 without byte-order mark (Notepad)") << roster.toUtf8();
        QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + roster.toUtf8();
        QTest::newRow("two UTF-8 files pasted into one")
            << "\xEF\xBB\xBF" + u"\"小雪\"\r\n"_s.toUtf8() + "\xEF\xBB\xBF" +
                   u"\"小山\"\r\n"_s.toUtf8();
    }
    void rosterSavedByAnEditor()
    {
        QFETCH(QByteArray, bytes);
        Fixture f;
        f.folder.writeBytes(kRoster, bytes);
        f.session.LoadPlayerRoster();
        QStringList entries = f.session.playerListEntries();
        entries.sort();
        QCOMPARE(entries, (QStringList{u"小山"_s, u"小雪"_s}));
    }

    void fallbackKeepsEntriesOfAnEarlierLoad()
    {
        Fixture f;
        f.folder.writeGbk(kRoster, u"\"甲\"\r\n\"乙\"\r\n"_s);
        f.session.LoadPlayerRoster();
        f.folder.remove(kRoster);
        f.session.LoadPlayerRoster();
        QCOMPARE(f.session.playerListEntries(),
                 (QStringList{u"1号选手"_s, u"2号选手"_s, u"乙"_s, u"甲"_s}));
    }

    void hostileNameNeverReachesAPath_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("climbs out") << u"..\\..\\secret"_s;
        QTest::newRow("slash") << u"../x"_s;
        QTest::newRow("control") << u"a\u0007"_s;
        QTest::newRow("device") << u"CON"_s;
    }
    void hostileNameNeverReachesAPath()
    {
        QFETCH(QString, name);
        Fixture f;
        f.folder.writeBytes(kState, "\"1\",\"1\",0\r\n");
        f.session.SelectPlayer(name);
        QVERIFY(f.session.avatarPath(u".jpg"_s).isEmpty());
    }

    void avatarPathUsesTrimmedName()
    {
        Fixture f;
        f.folder.writeBytes(kState, "\"1\",\"1\",0\r\n");
        f.session.SelectPlayer(u"2号选手"_s);
        QCOMPARE(f.session.avatarPath(u".jpg"_s), f.folder.file(u"\\image\\2号选手.jpg"_s));
    }

    void dailyPage_data()
    {
        QTest::addColumn<QByteArray>("stored"); // "-": no file
        QTest::addColumn<bool>("opens");
        QTest::newRow("same day") << QByteArray("12-23-2024\r\n") << false;
        QTest::newRow("earlier day") << QByteArray("12-22-2024\r\n") << true;
        QTest::newRow("missing file") << QByteArray("-") << true;
        QTest::newRow("empty file") << QByteArray() << true;
    }
    void dailyPage()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, opens);
        Fixture f;
        if (stored != "-")
            f.folder.writeBytes(kDaily, stored);
        f.session.DailyWebPage();
        QCOMPARE(f.launcher.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(f.launcher.opened.first(),
                     QUrl::fromLocalFile(f.folder.path() + u"/pages/guide.html"_s));
        QCOMPARE(f.folder.readBytes(kDaily),
                 QByteArray(stored == "-" || opens ? QByteArray("12-23-2024\r\n") : stored));
        // A second load on the same day opens nothing more.
        f.session.DailyWebPage();
        QCOMPARE(f.launcher.opened.size(), opens ? 1 : 0);
        f.clock.date = f.clock.date.addDays(1);
        f.session.DailyWebPage();
        QCOMPARE(f.launcher.opened.size(), opens ? 2 : 1);
        QCOMPARE(f.folder.readBytes(kDaily), QByteArray("12-24-2024\r\n"));
    }

    // The date cannot be stored: every return to the home window would open the page again.
    void dailyPageOnceARunWhenTheDateCannotBeStored()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Fixture f;
        f.folder.writeBytes(kDaily, "12-22-2024\r\n");
        QVERIFY(setReadOnly(f.folder.file(kDaily), true));
        for (int load = 0; load < 3; ++load)
            f.session.DailyWebPage();
        QCOMPARE(f.launcher.opened.size(), 1);
        QCOMPARE(f.folder.readBytes(kDaily), QByteArray("12-22-2024\r\n"));
        f.clock.date = f.clock.date.addDays(1);
        f.session.DailyWebPage();
        f.session.DailyWebPage();
        QCOMPARE(f.launcher.opened.size(), 2);
    }

    // Once the state file cannot be written it is older than the choices made since: they stay
    // in memory, and neither a Select nor a new load of the home window reads the stale file
    // over them. The first write that works again brings file and memory together.
    void choicesOutliveAnUnwritableStateFile()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Fixture f;
        f.folder.writeBytes(kState, "\"1\",\"1\",2\r\n");
        QVERIFY(setReadOnly(f.folder.file(kState), true));
        f.session.ReadStateFile();
        QVERIFY(f.session.SelectPlayer(u"2号选手"_s));
        QVERIFY(!f.session.stateWrite());
        QCOMPARE(int(f.session.stateWrite().error().kind), int(WriteError::Kind::Permission));
        f.session.SelectVolume(Volume::Lower);
        f.session.ReadStateFile(); // the home window loads again
        f.session.SelectStatusList(u"全部朗读"_s);
        const SessionState& s = f.session.state();
        QCOMPARE(s.UserNo, u"2"_s);
        QCOMPARE(s.BookName, Volume::Lower);
        QCOMPARE(int(s.TextGroupFlag), 3);
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"1\",\"1\",2\r\n"));

        QVERIFY(setReadOnly(f.folder.file(kState), false));
        f.session.SelectVolume(Volume::Upper);
        QVERIFY(f.session.stateWrite());
        QCOMPARE(f.folder.readBytes(kState), QByteArray("\"2\",\"1\",3\r\n"));
        // Written again, the file speaks once more.
        f.folder.writeBytes(kState, "\"1\",\"2\",0\r\n");
        f.session.ReadStateFile();
        QCOMPARE(s.UserNo, u"1"_s);
        QCOMPARE(s.BookName, Volume::Lower);
    }

    // A read-only txt folder on the first start: no state file can be made; the defaults hold.
    void firstStartWithoutAWritableFolderTakesTheDefaults()
    {
        YD_SKIP_WITHOUT_SYSTEM_FAULTS();
        Fixture f;
        QVERIFY(setReadOnly(f.folder.file(u"\\txt"_s), true));
        f.session.EnsureStateFile();
        f.session.ReadStateFile();
        QVERIFY(setReadOnly(f.folder.file(u"\\txt"_s), false));
        QVERIFY(!f.session.stateWrite());
        QVERIFY(!f.folder.exists(kState));
        QCOMPARE(f.session.state().UserNo, u"1"_s);
        QCOMPARE(f.session.state().BookName, Volume::Upper);
        QCOMPARE(int(f.session.state().TextGroupFlag), 0);
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
