#include "verse_check.h"
#include "verse_fixture.h"

#include "core/common/codec.h"

#include <QTest>

using namespace yd;
using namespace yd::data;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

enum class Edit
{
    Replace,     // the line of (piece, field) becomes `text`
    Remove,      // the line of (piece, field) goes
    InsertAfter, // `text` comes after the line of (piece, field)
    DropPiece,   // all 14 lines of `piece` go
};

QString withCharAt(QString line, int index, const QString& replacement)
{
    return line.replace(index, 1, replacement);
}

} // namespace

Q_DECLARE_METATYPE(Edit)

class TestVerseCheck : public QObject
{
    Q_OBJECT

private slots:
    void soundVolume_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("volume");
        QTest::newRow("LF") << joinLines(volumeLines(1)) << 1;
        QTest::newRow("CR LF") << joinLines(volumeLines(2), u"\r\n"_s) << 2;
        QTest::newRow("CR alone") << joinLines(volumeLines(1), u"\r"_s) << 1;
        QTest::newRow("no final line end") << volumeLines(2).join(u'\n') << 2;
        QTest::newRow("blank lines at the end") << joinLines(volumeLines(1)) + u"\n  \n\n"_s << 1;
    }
    void soundVolume()
    {
        QFETCH(QString, text);
        QFETCH(int, volume);
        const VolumeCheck check = checkVolumeText(text, volumeName(volume));
        QCOMPARE(check.problems, QStringList());
        QCOMPARE(check.pieces, volumePieces(volume));
    }

    // One fault per row; each must be named by volume, piece and line, and nothing else may be
    // reported alongside it.
    void brokenRecord_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("ASCII comma")
            << Edit::Replace << 7 << 4 << withCharAt(verseLine(1, 7, 3, 6), 4, u","_s)
            << u"上卷, piece 7, line 3 (file line 89): ASCII comma splits the line into two "
               "fields and shifts every later one; use the full-width ，"_s;
        QTest::newRow("record one line short")
            << Edit::Remove << 12 << 6 << QString()
            << u"上卷, piece 12, number (file line 155): the piece has 13 lines up to file "
               "line 167, expected 14 (number, heading, twelve verse lines)"_s;
        QTest::newRow("record one line long")
            << Edit::InsertAfter << 30 << 9 << u"甲乙丙丁戊己庚，"_s
            << u"上卷, piece 30, number (file line 407): the piece has 15 lines up to file "
               "line 421, expected 14 (number, heading, twelve verse lines)"_s;
        QTest::newRow("last piece missing")
            << Edit::DropPiece << 45 << 0 << QString() << u"上卷: 44 pieces, expected 45"_s;
        QTest::newRow("number out of place")
            << Edit::Replace << 3 << 0 << u"4"_s
            << u"上卷, piece 3, number (file line 29): number is \"4\", expected \"3\""_s;
        QTest::newRow("heading without spaces")
            << Edit::Replace << 1 << 1 << u"一东其一"_s
            << u"上卷, piece 1, heading (file line 2): heading \"一东其一\" is not a numeral, "
               "a space, the rhyme character, a space and 其 with a numeral (like \"一 东 "
               "其一\")"_s;
        QTest::newRow("heading with two rhyme characters")
            << Edit::Replace << 40 << 1 << u"十四 东冬 其一"_s
            << u"上卷, piece 40, heading (file line 548): heading \"十四 东冬 其一\" is not a "
               "numeral, a space, the rhyme character, a space and 其 with a numeral (like "
               "\"一 东 其一\")"_s;
        QTest::newRow("line too short")
            << Edit::Replace << 20 << 10 << verseLine(1, 20, 9, 7)
            << u"上卷, piece 20, line 9 (file line 277): 7 characters, expected 8"_s;
        QTest::newRow("line 11 too long")
            << Edit::Replace << 21 << 12 << verseLine(1, 21, 11, 14)
            << u"上卷, piece 21, line 11 (file line 293): 14 characters, expected 13 (or 12 "
               "with line 12 also 12)"_s;
        QTest::newRow("last pair of unequal lengths")
            << Edit::Replace << 22 << 13 << verseLine(1, 22, 12, 12)
            << u"上卷, piece 22, line 12 (file line 308): 12 characters, expected 13 like "
               "line 11"_s;
        QTest::newRow("no closing mark")
            << Edit::Replace << 33 << 3 << withCharAt(verseLine(1, 33, 2, 6), 5, u"春"_s)
            << u"上卷, piece 33, line 2 (file line 452): does not end in a full-width "
               "punctuation mark (，；。！？：、)"_s;
        QTest::newRow("ASCII full stop")
            << Edit::Replace << 33 << 3 << withCharAt(verseLine(1, 33, 2, 6), 5, u"."_s)
            << u"上卷, piece 33, line 2 (file line 452): does not end in a full-width "
               "punctuation mark (，；。！？：、)"_s;
        QTest::newRow("character outside GBK")
            << Edit::Replace << 44 << 5 << withCharAt(verseLine(1, 44, 4, 6), 4, u"😀"_s)
            << u"上卷, piece 44, line 4 (file line 608): character \"😀\" (U+1F600) cannot "
               "be written in GBK"_s;
        QTest::newRow("leading blank")
            << Edit::Replace << 5 << 2 << u" "_s + verseLine(1, 5, 1, 8)
            << u"上卷, piece 5, line 1 (file line 59): blank at the start or end of the line "
               "(the program drops it)"_s;
        QTest::newRow("empty line") << Edit::Replace << 9 << 7 << QString()
                                    << u"上卷, piece 9, line 6 (file line 120): empty line"_s;
        QTest::newRow("opening double quote")
            << Edit::Replace << 2 << 8 << withCharAt(verseLine(1, 2, 7, 6), 0, u"\""_s)
            << u"上卷, piece 2, line 7 (file line 23): begins with a double quote, which the "
               "program reads as a quoted field"_s;
        QTest::newRow("title above the first piece")
            << Edit::InsertAfter << 1 << -1 << u"韵对晨读"_s
            << u"上卷, piece 1, number (file line 1): text before the first piece number: "
               "\"韵对晨读\""_s;
    }
    void brokenRecord()
    {
        QFETCH(Edit, edit);
        QFETCH(int, piece);
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QString, expected);

        QStringList lines = volumeLines(1);
        const int index = fileLine(piece, field) - 1;
        switch (edit) {
        case Edit::Replace:
            lines[index] = text;
            break;
        case Edit::Remove:
            lines.removeAt(index);
            break;
        case Edit::InsertAfter:
            lines.insert(index + 1, text);
            break;
        case Edit::DropPiece:
            lines.remove(fileLine(piece, 0) - 1, 14);
            break;
        }
        const VolumeCheck check = checkVolumeText(joinLines(lines, u"\r\n"_s), u"上卷"_s);
        QCOMPARE(check.problems, QStringList{expected});
        QVERIFY(check.pieces.isEmpty());
    }

    void shortLastPairIsSound()
    {
        QStringList lines = volumeLines(2);
        lines[fileLine(3, 12) - 1] = verseLine(2, 3, 11, 12);
        lines[fileLine(3, 13) - 1] = verseLine(2, 3, 12, 12);
        QCOMPARE(checkVolumeText(joinLines(lines), u"下卷"_s).problems, QStringList());
    }

    void sourceEncodings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QString text = joinLines(volumeLines(1), u"\r\n"_s);
        QTest::newRow("UTF-8") << text.toUtf8();
        QTest::newRow("UTF-8 with byte-order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        QTest::newRow("GBK") << encodeGbk(text).value();
    }
    void sourceEncodings()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(decodeText(bytes), joinLines(volumeLines(1), u"\r\n"_s));
    }

    void undecodableBytesAreNamed()
    {
        QStringList lines = volumeLines(2);
        lines[fileLine(17, 9) - 1] = u"@@"_s; // placeholder for the broken bytes
        QByteArray bytes = encodeGbk(joinLines(lines)).value();
        // A lone lead byte is neither UTF-8 nor GBK.
        bytes.replace("@@", "\x81\x81\x81\xFF");
        const VolumeCheck check = checkVolumeText(decodeText(bytes), u"下卷"_s);
        QVERIFY(!check.ok());
        QVERIFY2(check.problems.contains(u"下卷, piece 17, line 8 (file line 234): bytes that are "
                                         "neither UTF-8 nor GBK"_s),
                 qPrintable(check.problems.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestVerseCheck)
#include "tst_verse_check.moc"
