// The map of the application folder: every file the program and the data tool use, and the
// names from data files that must never lead a read or a write out of its folder.
#include "core/app/session.h"
#include "core/common/app_folder.h"
#include "core/reader/playback.h"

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
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("username");
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("expected"); // empty: no file
        QTest::newRow("padded name") << 1 << u"1号选手     "_s << 7 << u"/app/txt/1/1号选手7.txt"_s;
        QTest::newRow("下卷, two-digit group")
            << 2 << u"2号选手"_s << 10 << u"/app/txt/2/2号选手10.txt"_s;
        QTest::newRow("renamed player") << 1 << u"小明"_s << 3 << u"/app/txt/1/小明3.txt"_s;
        QTest::newRow("no player") << 1 << u"         "_s << 3 << QString();
        QTest::newRow("name leaves folder") << 1 << u"../x"_s << 3 << QString();
    }
    void statusFile()
    {
        QFETCH(int, book);
        QFETCH(QString, username);
        QFETCH(int, group);
        QFETCH(QString, expected);
        QCOMPARE(
            AppFolder(kApp)
                .statusFile(*primerVolumeFromNumber(book), username, *GroupCode::fromNumber(group))
                .value_or(QString()),
            expected);
    }

    void volumeFile()
    {
        QCOMPARE(AppFolder(kApp).volumeFile(Volume::Upper), u"/app/txt/韵对晨读上卷.txt"_s);
        QCOMPARE(AppFolder(kApp).volumeFile(Volume::Lower), u"/app/txt/韵对晨读下卷.txt"_s);
    }

    void recordingFile_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("user"); // empty: no player chosen
        QTest::addColumn<int>("pair");
        QTest::addColumn<int>("piece");
        QTest::addColumn<QString>("expected");
        QTest::newRow("example") << 1 << u"2号选手"_s << 3 << 12 << u"/app/wav/1/2/3/12.wav"_s;
        QTest::newRow("下卷") << 2 << u"1号选手"_s << 6 << 45 << u"/app/wav/2/1/6/45.wav"_s;
        QTest::newRow("no player") << 1 << QString() << 3 << 12 << QString();
        // Any other child has a folder of its own, never 1号选手's or 2号选手's.
        QTest::newRow("a third child")
            << 1 << u"小明"_s << 3 << 12 << u"/app/wav/1/小明-df3ea25a4369/3/12.wav"_s;
        QTest::newRow("a name that is a path")
            << 1 << u"../2"_s << 3 << 12 << u"/app/wav/1/_2-9e8cd7b1845b/3/12.wav"_s;
    }
    void recordingFile()
    {
        QFETCH(int, book);
        QFETCH(QString, user);
        QFETCH(int, pair);
        QFETCH(int, piece);
        QFETCH(QString, expected);
        const Player player = Player::fromText(user).value_or(Player());
        QCOMPARE(AppFolder(kApp)
                     .recordingFile(*primerVolumeFromNumber(book), player, pair, piece)
                     .value_or(QString()),
                 expected);
    }

    // The recorder saves a take under the group chosen at home; the reader's own voice must
    // play that very file.
    void theReaderPlaysTheTakeTheRecorderSaved_data()
    {
        QTest::addColumn<int>("book");
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("group");
        QTest::addColumn<int>("piece");
        for (int g = 1; g <= 6; ++g)
            QTest::newRow(qPrintable(u"pair %1"_s.arg(g))) << 1 << u"2号选手"_s << g << 12;
        QTest::newRow("下卷") << 2 << u"1号选手"_s << 4 << 7;
        QTest::newRow("a third child") << 1 << u"小明"_s << 2 << 5;
    }
    void theReaderPlaysTheTakeTheRecorderSaved()
    {
        QFETCH(int, book);
        QFETCH(QString, user);
        QFETCH(int, group);
        QFETCH(int, piece);
        const AppFolder folder(kApp);
        const Volume volume = *primerVolumeFromNumber(book);
        const GroupCode code = *GroupCode::fromNumber(group);
        const Player player = *Player::fromText(user);
        const QString saved =
            folder.recordingFile(volume, player, group, piece).value_or(QString());
        QVERIFY(!saved.isEmpty());
        const PlayPlan plan =
            planPlayback({folder, player, PieceAddress{volume, piece, code}, code, kVoiceOwn});
        QCOMPARE(plan.kind, PlayPlan::Kind::Single);
        QCOMPARE(plan.paths, QStringList{saved});
    }

    void narrationMayLiveApart()
    {
        const AppFolder installed(u"/home/child/data"_s, u"/usr/share/yunduichendu"_s);
        QCOMPARE(installed.narrationFile(Volume::Lower, 3, 12),
                 u"/usr/share/yunduichendu/mp3/2/3/12.mp3"_s);
        QCOMPARE(installed.stateFile(), u"/home/child/data/txt/init.txt"_s);
        QCOMPARE(AppFolder(kApp).narrationFile(Volume::Upper, 6, 45), u"/app/mp3/1/6/45.mp3"_s);
    }

    // Another book's files are laid out under books/<key> as the primer's are in the folder:
    // its text and narration where the program's library is, the children's and the teacher's
    // files in the data folder. The teacher's own texts are made in the data folder, so they
    // are read there too.
    void everyBookHasAFolderOfItsOwn()
    {
        const AppFolder installed(u"/home/child/data"_s, u"/usr/share/yd"_s);
        const Volume second = *Volume::of(Book::Shenglv, 2);
        QCOMPARE(installed.volumeFile(second), u"/usr/share/yd/books/shenglv/txt/2.txt"_s);
        QCOMPARE(installed.bookFile(Book::Shenglv).value_or(QString()),
                 u"/usr/share/yd/books/shenglv/book.txt"_s);
        QVERIFY(!installed.bookFile(Book::Primer));
        QCOMPARE(installed.narrationFile(second, 3, 12),
                 u"/usr/share/yd/books/shenglv/mp3/2/3/12.mp3"_s);
        QCOMPARE(installed.companionFile(second),
                 u"/usr/share/yd/books/shenglv/mp3/2/pinyin.txt"_s);
        QCOMPARE(
            installed.statusFile(second, u"小明"_s, *GroupCode::fromNumber(3)).value_or(QString()),
            u"/home/child/data/books/shenglv/txt/2/小明3.txt"_s);
        QCOMPARE(installed.recordingFile(second, Player::numbered(2), 3, 12).value_or(QString()),
                 u"/home/child/data/books/shenglv/wav/2/2/3/12.wav"_s);
        QCOMPARE(installed.voiceFile(second, 3, 12),
                 u"/home/child/data/books/shenglv/voice/2/3/12.mp3"_s);
        const Volume mine = *Volume::of(Book::Mine, 1);
        QCOMPARE(installed.volumeFile(mine), u"/home/child/data/books/mine/txt/1.txt"_s);
        QCOMPARE(installed.narrationFile(mine, 1, 1),
                 u"/home/child/data/books/mine/mp3/1/1/1.mp3"_s);
        // The primer stays where it always was.
        QCOMPARE(installed.volumeFile(Volume::Lower), u"/home/child/data/txt/韵对晨读下卷.txt"_s);
    }

    // What a backup carries: the children's files of every book, nothing of the library, and
    // nothing under a book folder the program does not know.
    void childFilesOfEveryBook_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<int>("kind");
        using K = AppFolder::FileKind;
        QTest::newRow("primer status") << u"txt/1/小明3.txt"_s << int(K::StatusFile);
        QTest::newRow("book status") << u"books/shenglv/txt/2/小明3.txt"_s << int(K::StatusFile);
        QTest::newRow("book recording") << u"books/tangshi/wav/5/1/1/12.wav"_s << int(K::Recording);
        QTest::newRow("book practice take")
            << u"books/tangshi/wav/5/1/practice/12/1-20261214-101010.wav"_s << int(K::PracticeTake);
        QTest::newRow("book text") << u"books/shenglv/txt/2.txt"_s << int(K::Other);
        QTest::newRow("book narration") << u"books/shenglv/mp3/2/1/1.mp3"_s << int(K::Other);
        QTest::newRow("unknown book") << u"books/lunyu/txt/1/小明3.txt"_s << int(K::Other);
        QTest::newRow("primer by key") << u"books/primer/txt/1/小明3.txt"_s << int(K::Other);
        QTest::newRow("volume 0") << u"books/shenglv/txt/0/小明3.txt"_s << int(K::Other);
        QTest::newRow("a third primer volume") << u"txt/3/小明3.txt"_s << int(K::Other);
        QTest::newRow("archived book status")
            << u"archive/小明-df3ea25a4369-20261214-101010/books/dizigui/txt/1/小明3.txt"_s
            << int(K::ArchivedChildFile);
    }
    void childFilesOfEveryBook()
    {
        QFETCH(QString, relative);
        QFETCH(int, kind);
        QCOMPARE(int(AppFolder::classify(relative)), kind);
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
