#include "core/common/piece_address.h"

#include <QTest>

using namespace yd;
using namespace Qt::StringLiterals;

class TestPieceAddress : public QObject
{
    Q_OBJECT

private slots:
    // The volume as the state file holds it: a number, perhaps padded with blanks.
    void primerVolumeFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("volume"); // 0: none
        QTest::newRow("上卷") << u"1"_s << 1;
        QTest::newRow("下卷") << u"2"_s << 2;
        QTest::newRow("padded") << u" 2 "_s << 2;
        QTest::newRow("three") << u"3"_s << 0;
        QTest::newRow("zero") << u"0"_s << 0;
        QTest::newRow("a path") << u"../1"_s << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void primerVolumeFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, volume);
        const std::optional<Volume> read = yd::primerVolumeFromText(text);
        QCOMPARE(read ? (*read).number() : 0, volume);
        if (read)
            QCOMPARE((*read).numberText(), QString::number(volume));
    }

    // The names a volume goes by in journals, settings and archives: the primer's as they
    // always were, every other book's with its key. A tag is a name in files and folders, so
    // only one spelling of each volume is taken.
    void volumeTags_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("book"); // empty: no volume
        QTest::addColumn<int>("number");
        QTest::newRow("上卷") << u"1"_s << u"primer"_s << 1;
        QTest::newRow("下卷") << u"2"_s << u"primer"_s << 2;
        QTest::newRow("a third primer volume") << u"3"_s << QString() << 0;
        QTest::newRow("声律启蒙 下卷") << u"shenglv:2"_s << u"shenglv"_s << 2;
        QTest::newRow("千家诗 7") << u"qianjiashi:7"_s << u"qianjiashi"_s << 7;
        QTest::newRow("my 99th") << u"mine:99"_s << u"mine"_s << 99;
        QTest::newRow("a hundredth") << u"mine:100"_s << QString() << 0;
        QTest::newRow("volume 0") << u"tangshi:0"_s << QString() << 0;
        QTest::newRow("leading zero") << u"tangshi:01"_s << QString() << 0;
        QTest::newRow("padded") << u"tangshi: 1"_s << QString() << 0;
        QTest::newRow("signed") << u"tangshi:+1"_s << QString() << 0;
        QTest::newRow("the primer by key") << u"primer:1"_s << QString() << 0;
        QTest::newRow("an unknown book") << u"lunyu:1"_s << QString() << 0;
        QTest::newRow("a path") << u"../shenglv:1"_s << QString() << 0;
        QTest::newRow("no number") << u"shenglv:"_s << QString() << 0;
        QTest::newRow("empty") << QString() << QString() << 0;
    }
    void volumeTags()
    {
        QFETCH(QString, tag);
        QFETCH(QString, book);
        QFETCH(int, number);
        const std::optional<Volume> read = volumeFromTag(tag);
        QCOMPARE(read.has_value(), !book.isEmpty());
        if (!read)
            return;
        QCOMPARE(bookKey(read->book()), book);
        QCOMPARE(read->number(), number);
        QCOMPARE(volumeTag(*read), tag);
    }

    // Which pieces have a group: all its lines must be there; the full text always is.
    void groupsFitShapes_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("groups");
        QTest::newRow("a couplet") << 2 << QList<int>{1, 10};
        QTest::newRow("绝句") << 4 << QList<int>{1, 2, 7, 10};
        QTest::newRow("six lines") << 6 << QList<int>{1, 2, 3, 7, 10};
        QTest::newRow("律诗") << 8 << QList<int>{1, 2, 3, 4, 7, 8, 10};
        QTest::newRow("twelve") << 12 << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
        QTest::newRow("odd") << 5 << QList<int>{};
        QTest::newRow("fourteen") << 14 << QList<int>{};
    }
    void groupsFitShapes()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, groups);
        QList<int> fit;
        for (const GroupCode code : GroupCode::all()) {
            if (code.fitsLines(lines))
                fit.append(code.number());
        }
        QCOMPARE(fit, groups);
    }

    // A group code comes from the home window's buttons, written exactly.
    void groupFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code"); // 0: none
        QTest::addColumn<int>("pair"); // 0: a composite group
        QTest::newRow("1") << u"1"_s << 1 << 1;
        QTest::newRow("6") << u"6"_s << 6 << 6;
        QTest::newRow("7") << u"7"_s << 7 << 0;
        QTest::newRow("10") << u"10"_s << 10 << 0;
        QTest::newRow("11") << u"11"_s << 0 << 0;
        QTest::newRow("0") << u"0"_s << 0 << 0;
        QTest::newRow("padded") << u" 1"_s << 0 << 0;
        QTest::newRow("leading zero") << u"01"_s << 0 << 0;
        QTest::newRow("empty") << QString() << 0 << 0;
    }
    void groupFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, code);
        QFETCH(int, pair);
        const std::optional<GroupCode> read = GroupCode::fromText(text);
        QCOMPARE(read ? read->number() : 0, code);
        if (!read)
            return;
        QCOMPARE(read->text(), text);
        QCOMPARE(read->pair().value_or(0), pair);
    }

    // The piece number as the volume file writes it.
    void pieceFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("piece"); // 0: none
        QTest::newRow("1") << u"1"_s << 1;
        QTest::newRow("45") << u"45"_s << 45;
        QTest::newRow("padded") << u"  12 "_s << 12;
        QTest::newRow("zero") << u"0"_s << 0;
        QTest::newRow("negative") << u"-3"_s << 0;
        QTest::newRow("a path") << u"..\\..\\x"_s << 0;
        QTest::newRow("huge") << u"99999999999"_s << 0;
        QTest::newRow("empty") << QString() << 0;
    }
    void pieceFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, piece);
        QCOMPARE(yd::pieceFromText(text).value_or(0), piece);
    }
};

QTEST_GUILESS_MAIN(TestPieceAddress)
#include "tst_piece_address.moc"
