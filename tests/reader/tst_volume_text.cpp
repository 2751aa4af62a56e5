#include "core/reader/volume_text.h"
#include "support/sandbox_folder.h"

#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

QString numberedVolume()
{
    QString text =
        u"1\r\n静夜思 李白\r\n床前明月光，\r\n疑是地上霜。\r\n举头望明月，\r\n低头思故乡。\r\n"_s;
    text += u"2\r\n对子\r\n上联，\r\n下联。\r\n"_s;
    text += u"3\r\n十二句\r\n"_s;
    const QStringList numerals{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s,   u"六"_s,
                               u"七"_s, u"八"_s, u"九"_s, u"十"_s, u"十一"_s, u"十二"_s};
    for (const QString& numeral : numerals)
        text += u"第"_s + numeral + u"。\r\n"_s;
    return text;
}

} // namespace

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

    // Another book's records run from a number to the next: a 绝句 of four lines, a couplet,
    // a twelve-line piece, each padded to the primer's fourteen fields.
    void numberedRecords_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("a 绝句") << 1 << 4 << u"静夜思 李白"_s << u"低头思故乡。"_s;
        QTest::newRow("a couplet") << 2 << 2 << u"对子"_s << u"下联。"_s;
        QTest::newRow("twelve lines") << 3 << 12 << u"十二句"_s << u"第十二。"_s;
    }
    void numberedRecords()
    {
        QFETCH(int, n);
        QFETCH(int, lines);
        QFETCH(QString, heading);
        QFETCH(QString, lastLine);
        SandboxFolder folder;
        folder.writeGbk(u"\\v.txt"_s, numberedVolume());
        const PieceText piece = readPiece(folder.file(u"\\v.txt"_s), n, RecordForm::Numbered);
        QCOMPARE(piece.outcome, PieceText::Outcome::Loaded);
        QCOMPARE(piece.lineCount, lines);
        QCOMPARE(piece.fields.size(), kFieldsPerPiece);
        QCOMPARE(piece.fields.at(0), QString::number(n));
        QCOMPARE(piece.fields.at(1), heading);
        QCOMPARE(piece.fields.at(1 + lines), lastLine);
        for (int field = 2 + lines; field < kFieldsPerPiece; ++field)
            QVERIFY(piece.fields.at(field).isEmpty());
        QCOMPARE(verseLineCount(piece.fields), lines);
        // The same reading of the whole volume, record for record.
        const std::optional<QList<QStringList>> all =
            readAllPieces(folder.file(u"\\v.txt"_s), RecordForm::Numbered);
        QVERIFY(all);
        QCOMPARE(all->size(), 3);
        QCOMPARE(all->at(n - 1), piece.fields);
    }

    // A record of a shape no piece has is no piece, and nothing after it is guessed at.
    void numberedRecordsOfNoShape_data()
    {
        QTest::addColumn<QString>("record");
        QTest::newRow("odd") << u"2\r\n单\r\n一。\r\n二。\r\n三。\r\n"_s;
        QTest::newRow("fourteen lines") << u"2\r\n多\r\n"_s + u"句。\r\n"_s.repeated(14);
        QTest::newRow("no lines") << u"2\r\n空\r\n"_s;
        QTest::newRow("an empty line") << u"2\r\n空\r\n一。\r\n\"\"\r\n"_s;
    }
    void numberedRecordsOfNoShape()
    {
        QFETCH(QString, record);
        SandboxFolder folder;
        const QString first = u"1\r\n好\r\n上。\r\n下。\r\n"_s;
        folder.writeGbk(u"\\v.txt"_s, first + record + u"3\r\n后\r\n上。\r\n下。\r\n"_s);
        const QString file = folder.file(u"\\v.txt"_s);
        QCOMPARE(readPiece(file, 1, RecordForm::Numbered).outcome, PieceText::Outcome::Loaded);
        QCOMPARE(readPiece(file, 2, RecordForm::Numbered).outcome, PieceText::Outcome::Unreadable);
        QCOMPARE(readPiece(file, 3, RecordForm::Numbered).outcome, PieceText::Outcome::Unreadable);
        QCOMPARE(readAllPieces(file, RecordForm::Numbered)->size(), 1);
    }

    // The primer's shape needs no reading: its loader says itself when a record is missing.
    void shapes()
    {
        SandboxFolder folder;
        QCOMPARE(volumeShape(AppFolder(folder.path()), Volume::Upper),
                 QList<int>(kPiecesPerVolume, 12));
        const Volume poems = *Volume::of(Book::Tangshi, 1);
        QVERIFY(volumeShape(AppFolder(folder.path()), poems).isEmpty());
        folder.writeGbk(AppFolder::volumeName(poems), numberedVolume());
        QCOMPARE(volumeShape(AppFolder(folder.path()), poems), (QList<int>{4, 2, 12}));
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
