#include "core/reader/volume_text.h"
#include "support/sandbox_folder.h"

#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

class TestVolumeText : public QObject
{
    Q_OBJECT

private slots:
    void records_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("first") << 1;
        QTest::newRow("middle") << 23;
        QTest::newRow("last") << 45;
    }
    void records()
    {
        QFETCH(int, n);
        SandboxFolder folder;
        folder.writeGbk(u"\\v.txt"_s, SandboxFolder::syntheticVolume());
        const PieceText piece = readPiece(folder.file(u"\\v.txt"_s), n);
        QCOMPARE(piece.outcome, PieceText::Outcome::Loaded);
        QCOMPARE(piece.fields.size(), kFieldsPerPiece);
        QCOMPARE(piece.fields.at(0), QString::number(n));
        QCOMPARE(piece.fields.at(1), u"一 东 其%1"_s.arg(n));
        QCOMPARE(piece.fields.at(2), u"p%1-1。"_s.arg(n));
        QCOMPARE(piece.fields.at(13), u"p%1-12。"_s.arg(n));
    }

    void zeroOrLessReadsNothing()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\v.txt"_s, SandboxFolder::syntheticVolume());
        for (int n : {0, -1})
            QCOMPARE(readPiece(folder.file(u"\\v.txt"_s), n).outcome,
                     PieceText::Outcome::NothingRead);
    }

    void unreadable_data()
    {
        QTest::addColumn<QString>("content"); // "-": no file
        QTest::addColumn<int>("n");
        QTest::newRow("missing file") << u"-"_s << 1;
        QTest::newRow("empty file") << QString() << 1;
        QTest::newRow("ends inside record 45")
            << SandboxFolder::syntheticVolume().section(u"\r\n"_s, 0, 625) << 45;
        QTest::newRow("only 44 records") << SandboxFolder::syntheticVolume(44) << 45;
    }
    void unreadable()
    {
        QFETCH(QString, content);
        QFETCH(int, n);
        SandboxFolder folder;
        if (content != u"-")
            folder.writeGbk(u"\\v.txt"_s, content);
        QCOMPARE(readPiece(folder.file(u"\\v.txt"_s), n).outcome, PieceText::Outcome::Unreadable);
    }

    void asciiCommaShiftsLaterFields()
    {
        SandboxFolder folder;
        QString text = SandboxFolder::syntheticVolume();
        text.replace(u"p1-3。"_s, u"p1-3,x。"_s);
        folder.writeGbk(u"\\v.txt"_s, text);
        const PieceText first = readPiece(folder.file(u"\\v.txt"_s), 1);
        QCOMPARE(first.fields.at(4), u"p1-3"_s);
        QCOMPARE(first.fields.at(5), u"x。"_s);
        // Every later record is off by one: record 2 starts with record 1's last field.
        const PieceText second = readPiece(folder.file(u"\\v.txt"_s), 2);
        QCOMPARE(second.fields.at(0), u"p1-12。"_s);
        QCOMPARE(second.fields.at(1), u"2"_s);
    }

    void textAfterTheLastRecordIsIgnored()
    {
        SandboxFolder folder;
        folder.writeGbk(u"\\v.txt"_s, SandboxFolder::syntheticVolume() + u"多余,的\r\n内容\r\n"_s);
        QCOMPARE(readPiece(folder.file(u"\\v.txt"_s), 45).fields.at(0), u"45"_s);
    }

    void longLineRule_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("line11");
        QTest::addColumn<int>("size"); // 0: layout size kept
        const QString thirteen = u"茅店村前，皓月坠林鸡唱韵；"_s;
        const QString fourteen = u"茅店村前后，皓月坠林鸡唱韵；"_s;
        QTest::newRow("6, 13 chars") << u"6"_s << thirteen << 90;
        QTest::newRow("6, 14 chars") << u"6"_s << fourteen << 80;
        QTest::newRow("9, 12 chars") << u"9"_s << u"茅店村前，皓月坠林鸡唱；"_s << 90;
        QTest::newRow("9, 14 chars") << u"9"_s << fourteen << 80;
        QTest::newRow("10 untouched") << u"10"_s << fourteen << 0;
        QTest::newRow("1 untouched") << u"1"_s << fourteen << 0;
    }
    void longLineRule()
    {
        QFETCH(QString, group);
        QFETCH(QString, line11);
        QFETCH(int, size);
        QCOMPARE(longLineFontSize(*GroupCode::fromText(group), line11).value_or(0), size);
    }
};

QTEST_GUILESS_MAIN(TestVolumeText)
#include "tst_volume_text.moc"
