#include "core/common/units.h"
#include "core/reader/bookshelf.h"
#include "core/reader/line_groups.h"
#include "core/reader/reading_status.h"
#include "support/sandbox_folder.h"

#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

const Volume kFirstPoems = *Volume::of(Book::Tangshi, 1);

// Lines of a piece of `count` lines of `length` characters each, the last one a full stop.
QStringList verse(int count, int length)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << u"字"_s.repeated(length - 1) + (i % 2 ? u"。"_s : u"，"_s);
    while (lines.size() < 12)
        lines << QString();
    return lines;
}

} // namespace

class TestBookshelf : public QObject
{
    Q_OBJECT

private slots:
    // The book file names the title and each volume; anything that would put a wrong or empty
    // row on the shelf is refused with the reason.
    void bookFiles_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("volumes"); // empty: refused
        QTest::newRow("two volumes")
            << u"声律启蒙\r\n上卷\r\n下卷\r\n"_s << QStringList{u"上卷"_s, u"下卷"_s};
        QTest::newRow("quoted names")
            << u"\"唐诗三百首\"\r\n\"七言绝句 一\"\r\n"_s << QStringList{u"七言绝句 一"_s};
        QTest::newRow("no volume") << u"三字经\r\n"_s << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("a blank name") << u"三字经\r\n   \r\n全文\r\n"_s << QStringList{};
        QTest::newRow("too long a name") << u"三字经\r\n"_s + u"长"_s.repeated(40) << QStringList{};
        QTest::newRow("undecodable") << u"三字经\r\n\uFFFD\r\n"_s << QStringList{};
    }
    void bookFiles()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, volumes);
        const BookFileRead read = parseBookFile(Book::Tangshi, text);
        QCOMPARE(read.book.has_value(), !volumes.isEmpty());
        QCOMPARE(read.problem.isEmpty(), !volumes.isEmpty());
        if (!read.book)
            return;
        QStringList names;
        for (const ShelfVolume& v : read.book->volumes) {
            QCOMPARE(v.volume.book(), Book::Tangshi);
            QCOMPARE(v.volume.number(), names.size() + 1);
            names << v.name;
        }
        QCOMPARE(names, volumes);
        // What the data tool writes reads back as itself.
        QCOMPARE(parseBookFile(Book::Tangshi, bookFileText(read.book->title, names))
                     .book->volumes.size(),
                 names.size());
    }

    // The shelf has the primer always, the books that are installed in shelf order, and a
    // damaged book with its reason and nothing to open; a volume it lost gives way.
    void theShelfOfAFolder()
    {
        SandboxFolder folder;
        const AppFolder app(folder.path());
        folder.writeGbk(u"\\books\\tangshi\\book.txt"_s,
                        bookFileText(u"唐诗三百首"_s, {u"五言绝句"_s}));
        folder.writeGbk(u"\\books\\shenglv\\book.txt"_s, u"声律启蒙\r\n"_s);
        const QList<ShelfBook> shelf = readShelf(app);
        QCOMPARE(shelf.size(), 3);
        QCOMPARE(shelf.at(0).book, Book::Primer);
        QCOMPARE(shelf.at(1).book, Book::Shenglv);
        QVERIFY(!shelf.at(1).usable());
        QVERIFY2(shelf.at(1).problem.contains(u"books\\shenglv\\book.txt"_s),
                 qPrintable(shelf.at(1).problem));
        QCOMPARE(shelf.at(2).book, Book::Tangshi);
        QCOMPARE(volumeName(app, kFirstPoems), u"五言绝句"_s);
        QCOMPARE(volumeLongName(app, kFirstPoems), u"唐诗三百首 五言绝句"_s);
        QCOMPARE(volumeLongName(app, Volume::Lower), u"下卷"_s);

        QCOMPARE(availableVolume(shelf, kFirstPoems), kFirstPoems);
        QCOMPARE(availableVolume(shelf, *Volume::of(Book::Tangshi, 7)), kFirstPoems);
        QCOMPARE(availableVolume(shelf, *Volume::of(Book::Shenglv, 1)), Volume::Upper);
        QCOMPARE(availableVolume(shelf, *Volume::of(Book::Dizigui, 1)), Volume::Upper);
    }

    // The pieces a list and a board count in a group: those the volume has with its lines.
    void piecesOfAGroup()
    {
        const QList<int> shape{4, 8, 4};
        const PieceSet fifthPair = piecesWithGroup(shape, *GroupCode::fromNumber(5));
        const PieceSet secondBallad = piecesWithGroup(shape, *GroupCode::fromNumber(8));
        const PieceSet whole = piecesWithGroup(shape, GroupCode::fullText());
        for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
            QCOMPARE(fifthPair[size_t(piece)], false);
            QCOMPARE(secondBallad[size_t(piece)], piece == 2);
            QCOMPARE(whole[size_t(piece)], piece <= 3);
        }
        StatusValues values{};
        values.fill(kStatusWaiting);
        values[2] = kStatusKnown;
        PieceNavigation nav;
        BuildPieceList(nav, values, kFilterAll, whole);
        QCOMPARE(nav.PieceCount, 3);
        BuildPieceList(nav, values, kStatusWaiting, whole);
        QCOMPARE(nav.PieceCount, 2);
        QCOMPARE(nav.PieceList[1], 3);
        const StatusBoard board = statusBoard(values, whole, int(shape.size()));
        QCOMPARE(board.pieceCount, 3);
        QCOMPARE(board.known, 1);
        QCOMPARE(board.waiting, 2);
        QVERIFY(!board.tiles[3]);
    }

    // A piece's pairs in a group: a 绝句's 全文 and first ballad are its two pairs.
    void pairsOfAPiece()
    {
        QCOMPARE(pairsFor(GroupCode::fullText(), 4), (QList<int>{1, 2}));
        QCOMPARE(pairsFor(*GroupCode::fromNumber(7), 4), (QList<int>{1, 2}));
        QCOMPARE(pairsFor(GroupCode::fullText(), 12), (QList<int>{1, 2, 3, 4, 5, 6}));
        QCOMPARE(pairsFor(*GroupCode::fromNumber(3), 4), QList<int>{});
    }

    // The full text of another shape fills the verse area as large as its lines allow, a line
    // a row or a pair a row, never past the area's edges; the primer's keeps the design.
    void fullTextOfEveryShape_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("pairARow");
        QTest::addColumn<int>("atLeastPoints");
        QTest::newRow("五言绝句") << 4 << 6 << false << 110;
        QTest::newRow("七言绝句") << 4 << 8 << false << 110;
        QTest::newRow("五言律诗") << 8 << 6 << true << 80;
        QTest::newRow("七言律诗") << 8 << 8 << true << 70;
        QTest::newRow("三字经") << 12 << 8 << true << 70;
        QTest::newRow("千字文") << 12 << 5 << true << 75;
        QTest::newRow("a couplet") << 2 << 8 << false << 140;
    }
    void fullTextOfEveryShape()
    {
        QFETCH(int, lines);
        QFETCH(int, length);
        QFETCH(bool, pairARow);
        QFETCH(int, atLeastPoints);
        const QStringList text = verse(lines, length);
        QVERIFY(!isPrimerShape(text));
        const QList<LineLayout> layout = lineLayoutsFor(GroupCode::fullText(), text, Book::Tangshi);
        QCOMPARE(layout.size(), lines);
        const QRect area(1000, 2000, 24000, 11400);
        for (const LineLayout& line : layout) {
            QVERIFY2(line.fontPoints >= atLeastPoints,
                     qPrintable(QString::number(line.fontPoints)));
            QCOMPARE(line.fontPoints, layout.first().fontPoints);
            // The characters, an em each, and the box stay in the area.
            const QRect box(line.left, line.top, length * line.fontPoints * 20, line.height);
            QVERIFY(area.contains(box));
            QCOMPARE(line.colour,
                     line.line == 5 || line.line == 6 || line.line == 9 || line.line == 10
                         ? colors::red
                         : colors::darkBlue);
        }
        QCOMPARE(layout.at(0).top == layout.at(1).top, pairARow);
        // In the primer every piece keeps the design, whatever its lines.
        QCOMPARE(lineLayoutsFor(GroupCode::fullText(), text, Book::Primer),
                 lineGroupFor(GroupCode::fullText()).lines);
    }
};

QTEST_GUILESS_MAIN(TestBookshelf)
#include "tst_bookshelf.moc"
