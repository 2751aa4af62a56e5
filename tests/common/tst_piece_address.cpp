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
