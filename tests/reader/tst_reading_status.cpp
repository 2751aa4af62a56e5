#include "core/reader/reading_status.h"
#include "support/sandbox_folder.h"

#include <QDir>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// 45 values from a compact pattern: "2" for all waiting, or "2;3=0;7=1" for all 2 except
// piece 3 known and piece 7 learning.
StatusValues values(const QString& pattern)
{
    const QStringList parts = pattern.split(u';');
    StatusValues v{};
    for (int i = 1; i <= kPiecesPerVolume; ++i)
        v[i] = parts.first().toInt();
    for (qsizetype p = 1; p < parts.size(); ++p) {
        const QStringList kv = parts.at(p).split(u'=');
        v[kv.at(0).toInt()] = kv.at(1).toInt();
    }
    return v;
}

QString statusText(const StatusValues& v)
{
    QString text;
    for (int i = 1; i <= kPiecesPerVolume; ++i)
        text += u' ' + QString::number(v[i]) + u" \r\n";
    return text;
}

QList<int> listOf(const PieceNavigation& nav)
{
    QList<int> list;
    for (int i = 0; i < nav.PieceCount; ++i)
        list.append(nav.PieceList[i]);
    return list;
}

QList<int> range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r.append(i);
    return r;
}

} // namespace

class TestReadingStatus : public QObject
{
    Q_OBJECT

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("content"); // "-": no file
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing file: all waiting") << u"-"_s << u"2"_s;
        QTest::newRow("as written")
            << statusText(values(u"1;3=0;45=2;44=0"_s)) << u"1;3=0;45=2;44=0"_s;
        QString bare;
        for (int i = 1; i <= 45; ++i)
            bare += (i == 5 ? u"0"_s : i == 6 ? u"\t1  "_s : u"2"_s) + u"\r\n";
        QTest::newRow("bare and padded values") << bare << u"2;5=0;6=1"_s;
        QTest::newRow("short file: rest waiting")
            << u" 0 \r\n 1 \r\n 0 \r\n"_s << u"2;1=0;2=1;3=0"_s;
        QString word = statusText(values(u"0"_s));
        word.replace(4 * 5, 3, u" x "_s); // line 5
        QTest::newRow("not a number reads as waiting, rest in step") << word << u"0;5=2"_s;
        QTest::newRow("other numbers kept")
            << statusText(values(u"0;9=7;10=-1"_s)) << u"0;9=7;10=-1"_s;
        QTest::newRow("commas split values") << u"0,1,0\r\n"_s << u"2;1=0;2=1;3=0"_s;
    }
    void read()
    {
        QFETCH(QString, content);
        QFETCH(QString, expected);
        SandboxFolder folder;
        const QString file = u"\\txt\\1\\1号选手1.txt"_s;
        if (content != u"-")
            folder.writeGbk(file, content);
        QCOMPARE(readStatusFile(folder.file(file)), values(expected));
    }

    void writeFormat()
    {
        SandboxFolder folder;
        const QString file = u"\\txt\\1\\1号选手1.txt"_s;
        folder.writeGbk(file, u"old"_s);
        QVERIFY(writeStatusFile(folder.file(file), values(u"2;1=0;2=1"_s)));
        QByteArray expected = " 0 \r\n 1 \r\n";
        for (int i = 3; i <= 45; ++i)
            expected += " 2 \r\n";
        QCOMPARE(folder.readBytes(file), expected);
        // Replaced in one step: no temporary file stays beside it.
        QCOMPARE(QDir(folder.file(u"\\txt\\1"_s)).entryList(QDir::Files),
                 QStringList{u"1号选手1.txt"_s});
    }

    void mark_data()
    {
        QTest::addColumn<QString>("before"); // "-": no file
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("after"); // "-": still no file
        QTest::newRow("line 7 to learning") << u"0;3=2;7=2;9=2"_s << 7 << 1 << u"0;3=2;7=1;9=2"_s;
        QTest::newRow("first piece") << u"2"_s << 1 << 0 << u"2;1=0"_s;
        QTest::newRow("last piece") << u"0"_s << 45 << 2 << u"0;45=2"_s;
        QTest::newRow("missing file is created") << u"-"_s << 12 << 0 << u"2;12=0"_s;
        QTest::newRow("no piece shown: no file made") << u"-"_s << 0 << 0 << u"-"_s;
    }
    void mark()
    {
        QFETCH(QString, before);
        QFETCH(int, piece);
        QFETCH(int, code);
        QFETCH(QString, after);
        SandboxFolder folder;
        const QString file = u"\\txt\\1\\1号选手7.txt"_s;
        if (before != u"-")
            folder.writeGbk(file, statusText(values(before)));
        markPiece(folder.file(file), piece, code);
        if (after == u"-")
            QVERIFY(!folder.exists(file));
        else
            QCOMPARE(folder.readGbk(file), statusText(values(after)));
    }

    void noPieceLeavesFileAlone()
    {
        // Even an untidy file keeps every byte when no piece is shown.
        SandboxFolder folder;
        const QString file = u"\\txt\\1\\1号选手7.txt"_s;
        folder.writeBytes(file, "1\n1\nx\n");
        QVERIFY(!markPiece(folder.file(file), 0, 2));
        QCOMPARE(folder.readBytes(file), QByteArray("1\n1\nx\n"));
    }

    void build_data()
    {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<int>>("list");
        QTest::newRow("waiting 3, 7, 9") << u"0;3=2;7=2;9=2;20=1"_s << 2 << QList<int>{3, 7, 9};
        QTest::newRow("learning") << u"0;3=2;7=2;9=2;20=1"_s << 1 << QList<int>{20};
        QTest::newRow("known") << u"2;44=0;1=0"_s << 0 << QList<int>{1, 44};
        QTest::newRow("all") << u"0;3=2"_s << 3 << range(1, 45);
        QTest::newRow("filter above 3 lists all") << u"1"_s << 7 << range(1, 45);
        QTest::newRow("nothing matches") << u"0"_s << 2 << QList<int>{};
        QTest::newRow("odd value only under all") << u"0;4=7"_s << 3 << range(1, 45);
        QTest::newRow("odd value not under waiting")
            << u"2;4=7"_s << 2 << (range(1, 3) + range(5, 45));
    }
    void build()
    {
        QFETCH(QString, statuses);
        QFETCH(int, filter);
        QFETCH(QList<int>, list);
        PieceNavigation nav;
        BuildPieceList(nav, values(statuses), filter);
        QCOMPARE(listOf(nav), list);
        QCOMPARE(nav.PiecePos, 0);
        QCOMPARE(nav.CurrentPiece, list.isEmpty() ? 0 : list.first());
        QCOMPARE(nav.PieceStatus, values(statuses));
        QCOMPARE(nav.canStepBack(), false);
        QCOMPARE(nav.canStepForward(), list.size() >= 2);
    }

    void emptyListAfterAFullOneShowsNoPiece()
    {
        PieceNavigation nav;
        BuildPieceList(nav, values(u"0;5=2"_s), 2);
        QCOMPARE(nav.CurrentPiece, 5);
        BuildPieceList(nav, values(u"0"_s), 2);
        QCOMPARE(nav.PieceCount, 0);
        QCOMPARE(nav.CurrentPiece, 0);
        QVERIFY(!nav.canStepBack());
        QVERIFY(!nav.canStepForward());
        QVERIFY(!nav.stepForward());
        QCOMPARE(nav.CurrentPiece, 0);
    }

    void walk_data()
    {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("steps");    // N = 下一首, P = 上一首
        QTest::addColumn<QString>("expected"); // after each step: piece/back/forward
        QTest::newRow("4, 9, 20") << u"0;4=2;9=2;20=2"_s << u"NNNPPP"_s
                                  << u"9BF 20B- 20B- 9BF 4-F 4-F"_s;
        QTest::newRow("single piece") << u"0;30=2"_s << u"NP"_s << u"30-- 30--"_s;
    }
    void walk()
    {
        QFETCH(QString, statuses);
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        PieceNavigation nav;
        BuildPieceList(nav, values(statuses), 2);
        const QStringList states = expected.split(u' ');
        for (qsizetype i = 0; i < steps.size(); ++i) {
            if (steps.at(i) == u'N')
                nav.stepForward();
            else
                nav.stepBack();
            const QString got = QString::number(nav.CurrentPiece) +
                                (nav.canStepBack() ? u"B" : u"-") +
                                (nav.canStepForward() ? u"F" : u"-");
            QCOMPARE(got, states.at(i));
        }
    }

    void walkAllPieces()
    {
        PieceNavigation nav;
        BuildPieceList(nav, values(u"1;10=0;20=2"_s), 3);
        for (int piece = 2; piece <= 45; ++piece) {
            QVERIFY(nav.stepForward());
            QCOMPARE(nav.CurrentPiece, piece);
        }
        QVERIFY(!nav.canStepForward());
        for (int piece = 44; piece >= 1; --piece) {
            QVERIFY(nav.stepBack());
            QCOMPARE(nav.CurrentPiece, piece);
        }
        QVERIFY(!nav.canStepBack());
    }

    void board_data()
    {
        QTest::addColumn<QString>("statuses");
        QTest::addColumn<QString>("tiles"); // one character per tile: 0, 1, 2 or . (unchanged)
        QTest::addColumn<QList<int>>("counts");
        QTest::newRow("all waiting") << u"2"_s << QString(45, u'2') << QList<int>{0, 0, 45};
        QTest::newRow("mixed adds to 45")
            << u"0;2=1;3=2;45=1"_s << (u"012"_s + QString(41, u'0') + u"1"_s)
            << QList<int>{42, 2, 1};
        QTest::newRow("odd values counted nowhere")
            << u"1;1=7;45=-1"_s << (u"."_s + QString(43, u'1') + u"."_s) << QList<int>{0, 43, 0};
    }
    void board()
    {
        QFETCH(QString, statuses);
        QFETCH(QString, tiles);
        QFETCH(QList<int>, counts);
        const StatusBoard b = statusBoard(values(statuses));
        QString got;
        for (const std::optional<int>& tile : b.tiles)
            got += tile ? QString::number(*tile) : u"."_s;
        QCOMPARE(got, tiles);
        QCOMPARE((QList<int>{b.known, b.learning, b.waiting}), counts);
    }
};

QTEST_GUILESS_MAIN(TestReadingStatus)
#include "tst_reading_status.moc"
