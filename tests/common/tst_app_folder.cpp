// The map of the application folder: every file the program and the data tool use, and the
// names from data files that must never lead a read or a write out of its folder.
#include "app/session.h"
#include "common/app_folder.h"
#include "reader/playback.h"

#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

namespace {

const QString kApp = u"/app"_s;

} // namespace

class TestAppFolder : public QObject
{
    Q_OBJECT

private slots:
    void anyFileByItsRelativeName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("expected");
        QTest::newRow("state file")
            << u"/opt/app"_s << u"\\txt\\init.txt"_s << u"/opt/app/txt/init.txt"_s;
        QTest::newRow("trailing separator")
            << u"/opt/app/"_s << u"\\mp3\\1\\3\\12.mp3"_s << u"/opt/app/mp3/1/3/12.mp3"_s;
        QTest::newRow("chinese name") << u"/a"_s << u"\\选手名单.txt"_s << u"/a/选手名单.txt"_s;
        QTest::newRow("forward slashes") << u"/a"_s << u"txt/d.txt"_s << u"/a/txt/d.txt"_s;
    }
    void anyFileByItsRelativeName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, relative);
        QFETCH(QString, expected);
        QCOMPARE(AppFolder(folder).file(relative), expected);
    }

    void fixedFiles()
    {
        const AppFolder folder(kApp);
        QCOMPARE(folder.stateFile(), u"/app/txt/init.txt"_s);
        QCOMPARE(folder.dailyFile(), u"/app/txt/d.txt"_s);
        QCOMPARE(folder.rosterFile(), u"/app/选手名单.txt"_s);
        QCOMPARE(folder.productPage(), u"/app/pages/guide.html"_s);
        QCOMPARE(folder.makerPage(), u"/app/pages/about.html"_s);
    }

    void statusFile_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("expected"); // empty: no file
        QTest::newRow("padded name")
            << u"1"_s << u"1号选手     "_s << u"7"_s << u"/app/txt/1/1号选手7.txt"_s;
        QTest::newRow("blanks trimmed")
            << u" 2 "_s << u"2号选手"_s << u" 10"_s << u"/app/txt/2/2号选手10.txt"_s;
        QTest::newRow("renamed player")
            << u"1"_s << u"小明"_s << u"3"_s << u"/app/txt/1/小明3.txt"_s;
        QTest::newRow("no player") << u"1"_s << u"         "_s << u"3"_s << QString();
        QTest::newRow("name leaves folder") << u"1"_s << u"../x"_s << u"3"_s << QString();
        QTest::newRow("volume leaves folder") << u".."_s << u"1号选手"_s << u"3"_s << QString();
    }
    void statusFile()
    {
        QFETCH(QString, book);
        QFETCH(QString, username);
        QFETCH(QString, group);
        QFETCH(QString, expected);
        QCOMPARE(AppFolder(kApp).statusFile(book, username, group).value_or(QString()), expected);
    }

    void volumeFile_data()
    {
        QTest::addColumn<QString>("bookName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("上卷") << u"1"_s << u"/app/txt/韵对晨读上卷.txt"_s;
        QTest::newRow("下卷") << u"2"_s << u"/app/txt/韵对晨读下卷.txt"_s;
        QTest::newRow("blank-padded is not exact") << u" 1"_s << QString();
        QTest::newRow("three") << u"3"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void volumeFile()
    {
        QFETCH(QString, bookName);
        QFETCH(QString, expected);
        QCOMPARE(AppFolder(kApp).volumeFile(bookName).value_or(QString()), expected);
    }

    void recordingFile_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("wavNo");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << u"1"_s << u"2号选手"_s << u"3"_s << u"12"_s
                                 << u"/app/wav/1/2/3/12.wav"_s;
        QTest::newRow("blanks trimmed")
            << u" 2 "_s << u"1号选手"_s << u" 6"_s << u"  45 "_s << u"/app/wav/2/1/6/45.wav"_s;
        QTest::newRow("two-digit group")
            << u"1"_s << u"2号选手"_s << u"10"_s << u"4"_s << u"/app/wav/1/2/10/4.wav"_s;
        QTest::newRow("no piece shown")
            << u"1"_s << u"2号选手"_s << u"3"_s << QString() << QString();
        QTest::newRow("piece climbs out")
            << u"1"_s << u"2号选手"_s << u"3"_s << u".."_s << QString();
        QTest::newRow("piece with a separator")
            << u"1"_s << u"2号选手"_s << u"3"_s << u"..\\..\\x"_s << QString();
        QTest::newRow("volume with a slash")
            << u"1/.."_s << u"2号选手"_s << u"3"_s << u"4"_s << QString();
        QTest::newRow("tab is not trimmed")
            << u"1"_s << u"2号选手"_s << u"\t3"_s << u"4"_s << QString();
        // Any other child has a folder of its own, never 1号选手's or 2号选手's.
        QTest::newRow("a third child") << u"1"_s << u"小明"_s << u"3"_s << u"12"_s
                                       << u"/app/wav/1/小明-df3ea25a4369/3/12.wav"_s;
        QTest::newRow("a name that is a path")
            << u"1"_s << u"../2"_s << u"3"_s << u"12"_s << u"/app/wav/1/_2-9e8cd7b1845b/3/12.wav"_s;
    }
    void recordingFile()
    {
        QFETCH(QString, book);
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(QString, wavNo);
        QFETCH(QString, expected);
        QCOMPARE(AppFolder(kApp)
                     .recordingFile(book, *Player::fromText(user), group, wavNo)
                     .value_or(QString()),
                 expected);
    }

    // The recorder saves a take under the group chosen at home; the reader's own voice must
    // play that very file, however the values are padded.
    void theReaderPlaysTheTakeTheRecorderSaved_data()
    {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("wavNo");
        for (int g = 1; g <= 6; ++g)
            QTest::newRow(qPrintable(u"pair %1"_s.arg(g)))
                << u"1"_s << u"2号选手"_s << QString::number(g) << u"12"_s;
        QTest::newRow("padded") << u" 2 "_s << u"1号选手"_s << u" 4"_s << u" 7 "_s;
        QTest::newRow("a third child") << u"1"_s << u"小明"_s << u"2"_s << u"5"_s;
    }
    void theReaderPlaysTheTakeTheRecorderSaved()
    {
        QFETCH(QString, book);
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(QString, wavNo);
        const AppFolder folder(kApp);
        const QString saved =
            folder.recordingFile(book, *Player::fromText(user), group, wavNo).value_or(QString());
        QVERIFY(!saved.isEmpty());
        const PlayPlan plan = planPlayback(
            {folder, book, *Player::fromText(user), group, group.trimmed(), wavNo, kVoiceOwn});
        QCOMPARE(plan.kind, PlayPlan::Kind::Single);
        QCOMPARE(plan.paths, QStringList{saved});
    }

    void narrationMayLiveApart()
    {
        const AppFolder installed(u"/home/child/data"_s, u"/usr/share/yunduichendu"_s);
        QCOMPARE(installed.narrationFile(u"2"_s, 3, u"12"_s).value_or(QString()),
                 u"/usr/share/yunduichendu/mp3/2/3/12.mp3"_s);
        QCOMPARE(installed.stateFile(), u"/home/child/data/txt/init.txt"_s);
        QCOMPARE(AppFolder(kApp).narrationFile(u" 1 "_s, 6, u"45"_s).value_or(QString()),
                 u"/app/mp3/1/6/45.mp3"_s);
        QVERIFY(!AppFolder(kApp).narrationFile(u"1"_s, 1, u"../../x"_s));
    }

    void journalAndAvatar()
    {
        const AppFolder folder(kApp);
        QCOMPARE(folder.journalFile(u"小明   "_s).value_or(QString()),
                 u"/app/txt/journal/小明.csv"_s);
        QVERIFY(!folder.journalFile(u"../x"_s));
        QVERIFY(!folder.journalFile(u"con"_s));
        QCOMPARE(folder.avatarFile(u"1号选手     "_s, u".bmp"_s).value_or(QString()),
                 u"/app/image/1号选手.bmp"_s);
        QVERIFY(!folder.avatarFile(u"a/b"_s, u".jpg"_s));
    }
};

QTEST_GUILESS_MAIN(TestAppFolder)
#include "tst_app_folder.moc"
