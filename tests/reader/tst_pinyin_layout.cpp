// Pinyin over the verse, laid out in every line group for every piece of both volumes: each
// syllable and character inside its line's box, the syllables never running into each other, and
// the characters no smaller than the box demands.
#include "core/common/units.h"
#include "core/reader/line_groups.h"
#include "core/reader/pinyin_companion.h"
#include "core/reader/volume_text.h"
#include "gui/common/fonts.h"
#include "gui/common/look.h"
#include "gui/reader/pinyin_layout.h"
#include "support/sandbox_folder.h"

#include <QFontMetricsF>
#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

// The pieces of a volume as records: number, heading, twelve lines.
QList<PinyinRecord> records(int book, bool pinyin)
{
    return pinyinRecords(SandboxFolder::primerSource(book, pinyin));
}

bool inside(const QRectF& box, const QRectF& r)
{
    // Type is placed on whole pixels; half a pixel is rounding, not overflow.
    return r.isEmpty() || box.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r);
}

qreal sizeOf(const QFont& font)
{
    return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
}

} // namespace

class TestPinyinLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { installFontSubstitutions(); }

    void toneMarks_data()
    {
        QTest::addColumn<QString>("numbered");
        QTest::addColumn<QString>("marked");
        QTest::newRow("first tone") << u"shan1"_s << u"shān"_s;
        QTest::newRow("on the a") << u"huai2"_s << u"huái"_s;
        QTest::newRow("on the e") << u"xue2"_s << u"xué"_s;
        QTest::newRow("ou takes it on o") << u"lou2"_s << u"lóu"_s;
        QTest::newRow("last vowel") << u"gui4"_s << u"guì"_s;
        QTest::newRow("iu on the u") << u"liu3"_s << u"liǔ"_s;
        QTest::newRow("ü written v") << u"lv4"_s << u"lǜ"_s;
        QTest::newRow("ü as ü") << u"nü3"_s << u"nǚ"_s;
        QTest::newRow("neutral") << u"zi5"_s << u"zi"_s;
        QTest::newRow("no tone") << u"er"_s << u"er"_s;
    }
    void toneMarks()
    {
        QFETCH(QString, numbered);
        QFETCH(QString, marked);
        QCOMPARE(toneMarked(numbered), marked);
    }

    void aboveEachCharacter_data()
    {
        QTest::addColumn<QString>("verse");
        QTest::addColumn<QString>("pinyin");
        QTest::addColumn<QStringList>("above");
        QTest::newRow("marks in place")
            << u"山对水，雨对风，"_s << u"shan1 dui4 shui3，yu3 dui4 feng1，"_s
            << QStringList{u"shān"_s, u"duì"_s, u"shuǐ"_s, QString(),
                           u"yǔ"_s,   u"duì"_s, u"fēng"_s, QString()};
        QTest::newRow("blanks of the heading") << u"一 东 其一"_s << u"yi1 dong1 qi2 yi1"_s
                                               << QStringList{u"yī"_s, u"dōng"_s, u"qí"_s, u"yī"_s};
        QTest::newRow("一 and 不 as they are read")
            << u"愚公一志，移山不惧路途穷。"_s
            << u"yu2 gong1 yi1 zhi4，yi2 shan1 bu4 ju4 lu4 tu2 qiong2。"_s
            << QStringList{u"yú"_s, u"gōng"_s, u"yí"_s, u"zhì"_s, QString(),  u"yí"_s,  u"shān"_s,
                           u"bú"_s, u"jù"_s,   u"lù"_s, u"tú"_s,  u"qióng"_s, QString()};
        QTest::newRow("a pinned syllable as written")
            << u"一夜"_s << u"yi1= ye4"_s << QStringList{u"yī"_s, u"yè"_s};
        QTest::newRow("a syllable short") << u"山对水，"_s << u"shan1 dui4，"_s << QStringList();
        QTest::newRow("a mark for a character")
            << u"山对水"_s << u"shan1 dui4，"_s << QStringList();
        QTest::newRow("another mark") << u"山对水。"_s << u"shan1 dui4 shui3，"_s << QStringList();
    }
    void aboveEachCharacter()
    {
        QFETCH(QString, verse);
        QFETCH(QString, pinyin);
        QFETCH(QStringList, above);
        QCOMPARE(pinyinAbove(verse, pinyin).value_or(QStringList()), above);
    }

    // The geometry table: all ten groups, every piece of both volumes.
    void everyLineStaysInItsBox_data()
    {
        QTest::addColumn<QString>("group");
        for (const LineGroup& group : lineGroups())
            QTest::newRow(qPrintable(group.name)) << group.code;
    }
    void everyLineStaysInItsBox()
    {
        QFETCH(QString, group);
        const LineGroup* layout = findLineGroup(group);
        QVERIFY(layout);
        int lines = 0;
        for (int book = 1; book <= 2; ++book) {
            const QList<PinyinRecord> verse = records(book, false);
            const QList<PinyinRecord> pinyin = records(book, true);
            QCOMPARE(verse.size(), pinyin.size());
            for (qsizetype p = 0; p < verse.size(); ++p) {
                const QStringList& fields = verse.at(p).lines;
                const std::optional<int> longSize =
                    longLineFontSize(*GroupCode::fromText(group), fields.value(12));
                for (const LineLayout& line : layout->lines) {
                    const QString text = fields.value(line.line + 1);
                    const std::optional<QStringList> above =
                        pinyinAbove(text, pinyin.at(p).lines.value(line.line + 1));
                    QVERIFY2(above, qPrintable(u"%1 piece %2 line %3"_s.arg(book).arg(p + 1).arg(
                                        line.line)));
                    const int points = longSize && line.line >= 11 ? *longSize : line.fontPoints;
                    const QFont font = designFont(u"楷体"_s, points);
                    const QRectF box(twipsRect(line.left, line.top, line.width, line.height));
                    const PinyinLine laid = layOutPinyinLine(text, *above, font, box);
                    const QString where =
                        u"volume %1 piece %2 line %3"_s.arg(book).arg(p + 1).arg(line.line);
                    QFontMetricsF pinyinMetrics(laid.pinyinFont);
                    for (qsizetype i = 0; i < laid.characters.size(); ++i) {
                        QVERIFY2(inside(box, laid.characterRects.at(i)), qPrintable(where));
                        QVERIFY2(inside(box, laid.syllableRects.at(i)), qPrintable(where));
                        QVERIFY2(pinyinMetrics.horizontalAdvance(laid.syllables.at(i)) <=
                                     laid.syllableRects.at(i).width() + 0.01,
                                 qPrintable(where + u": " + laid.syllables.at(i)));
                    }
                    // Shrunk just enough: a size 5 % larger would not have fitted.
                    const qreal shown = sizeOf(laid.characterFont);
                    QVERIFY2(shown <= sizeOf(font), qPrintable(where));
                    if (shown < sizeOf(font)) {
                        QFont larger = font;
                        if (font.pixelSize() > 0)
                            larger.setPixelSize(qRound(shown * 1.05));
                        else
                            larger.setPointSizeF(shown * 1.05);
                        const PinyinLine bigger = layOutPinyinLine(text, *above, larger, box);
                        QVERIFY2(sizeOf(bigger.characterFont) < sizeOf(larger),
                                 qPrintable(where + u": shrunk more than needed"));
                    }
                    ++lines;
                }
            }
        }
        QVERIFY(lines > 0);
    }
};

QTEST_MAIN(TestPinyinLayout)
#include "tst_pinyin_layout.moc"
