#include "app_layout.h"
#include "companion.h"
#include "verse_check.h"
#include "verse_fixture.h"

#include "test_config.h"

#include <QDir>
#include <QTest>

using namespace yd;
using namespace yd::data;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

QString shippedVerse(int volume)
{
    return sourceVolumePath(QStringLiteral(YD_SOURCE_ROOT "/data"), volume);
}

struct Shipped
{
    VolumeText verse;
    PinyinText pinyin;
    QString converter;
};

// The primer as the project ships it: verse, reviewed pinyin and the converter's output.
Shipped loadShipped(int volume)
{
    Shipped shipped;
    const VolumeCheck verse = loadVolumeFile(shippedVerse(volume), volumeName(volume));
    shipped.verse = verse.pieces;
    const CompanionCheck pinyin = checkCompanion(
        verse.pieces, readSourceFile(companionPath(shippedVerse(volume)), nullptr).value_or(u""_s),
        u"shipped"_s);
    shipped.pinyin = pinyin.pieces;
    shipped.converter =
        readSourceFile(converterOutputPath(shippedVerse(volume)), nullptr).value_or(QString());
    return shipped;
}

// The syllable the pinyin line gives the first `character` of the verse line.
QString readingOf(const QString& verseLine, const QString& pinyinLine, QChar character)
{
    QStringList syllables;
    qsizetype index = -1;
    qsizetype han = 0;
    for (const QChar c : verseLine) {
        if (c == u' ')
            continue;
        if (c == character && index < 0)
            index = han;
        ++han;
    }
    // Marks become blanks, so the syllables and the marks line up one to one.
    QString spaced;
    for (const QChar c : pinyinLine)
        spaced += c.isLetterOrNumber() || c == u' ' ? QString(c) : u" # "_s;
    syllables = spaced.split(u' ', Qt::SkipEmptyParts);
    return index >= 0 ? syllables.value(index) : QString();
}

} // namespace

class TestCompanion : public QObject
{
    Q_OBJECT

private slots:
    void syllables_data()
    {
        QTest::addColumn<QString>("syllable");
        QTest::addColumn<bool>("mandarin");
        QTest::newRow("zhuang") << u"zhuang"_s << true;
        QTest::newRow("er") << u"er"_s << true;
        QTest::newRow("lü written ü") << u"lü"_s << true;
        QTest::newRow("lüe written v") << u"lve"_s << true;
        QTest::newRow("nü") << u"nü"_s << true;
        QTest::newRow("yo") << u"yo"_s << true;
        QTest::newRow("ju, not jü") << u"ju"_s << true;
        QTest::newRow("jü is spelled ju") << u"jü"_s << false;
        QTest::newRow("xv is spelled xu") << u"xv"_s << false;
        QTest::newRow("no bia") << u"bia"_s << false;
        QTest::newRow("no fiao") << u"fiao"_s << false;
        QTest::newRow("no shong") << u"shong"_s << false;
        QTest::newRow("English word") << u"book"_s << false;
        QTest::newRow("capitals") << u"Shan"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void syllables()
    {
        QFETCH(QString, syllable);
        QFETCH(bool, mandarin);
        QCOMPARE(isMandarinSyllable(syllable), mandarin);
    }

    // The readings of the polyphonic characters as the primer uses them: what the reviewed
    // companion says, what the converter chose first, and that the tool lists every
    // difference (and nothing where they agree).
    void polyphonesAsTheVerseUsesThem_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("character");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("converter");
        auto row = [](const char* name, int v, int p, int l, const QString& c, const QString& r,
                      const QString& conv) {
            QTest::newRow(name) << v << p << l << c << r << conv;
        };
        row("落日对长虹: cháng", 1, 1, 2, u"长"_s, u"chang2"_s, u"chang2"_s);
        row("知长幼: zhǎng", 1, 8, 11, u"长"_s, u"zhang3"_s, u"chang2"_s);
        row("随长姊: zhǎng", 1, 24, 10, u"长"_s, u"zhang3"_s, u"chang2"_s);
        row("荒草长: zhǎng, it grows", 2, 44, 5, u"长"_s, u"zhang3"_s, u"chang2"_s);
        row("能长进: zhǎng", 2, 42, 9, u"长"_s, u"zhang3"_s, u"zhang3"_s);
        row("朝阳升海角: zhāo, the morning sun", 1, 33, 7, u"朝"_s, u"zhao1"_s, u"chao2"_s);
        row("夜月对朝阳: zhāo", 2, 19, 2, u"朝"_s, u"zhao1"_s, u"chao2"_s);
        row("朝露白: zhāo", 1, 1, 5, u"朝"_s, u"zhao1"_s, u"chao2"_s);
        row("朝朝诵读: zhāo", 1, 4, 12, u"朝"_s, u"zhao1"_s, u"zhao1"_s);
        row("其中意: zhōng", 1, 14, 9, u"中"_s, u"zhong1"_s, u"zhong4"_s);
        row("古调: diào", 1, 10, 6, u"调"_s, u"diao4"_s, u"tiao2"_s);
        row("曲径: qū", 1, 2, 2, u"曲"_s, u"qu1"_s, u"qu1"_s);
        row("拂曲岸: qū", 1, 10, 7, u"曲"_s, u"qu1"_s, u"qu3"_s);
        row("曲对歌: qǔ", 2, 13, 1, u"曲"_s, u"qu3"_s, u"qu3"_s);
        row("露重: zhòng", 1, 4, 6, u"重"_s, u"zhong4"_s, u"zhong4"_s);
        row("不重弹: chóng", 1, 41, 12, u"重"_s, u"chong2"_s, u"chong2"_s);
        row("往对还: huán", 1, 43, 1, u"还"_s, u"huan2"_s, u"hai2"_s);
        row("人迹少: shǎo", 1, 14, 7, u"少"_s, u"shao3"_s, u"shao3"_s);
        row("少年: shào", 1, 6, 9, u"少"_s, u"shao4"_s, u"shao4"_s);
        row("志为梯: wéi", 1, 23, 10, u"为"_s, u"wei2"_s, u"wei4"_s);
        row("葵为倾阳: wèi", 1, 10, 10, u"为"_s, u"wei4"_s, u"wei4"_s);
        row("礼乐: yuè", 1, 41, 3, u"乐"_s, u"yue4"_s, u"yue4"_s);
        row("乐何如: lè", 1, 17, 10, u"乐"_s, u"le4"_s, u"le4"_s);
        row("鱼可数: shǔ", 1, 37, 7, u"数"_s, u"shu3"_s, u"shu4"_s);
        row("贤相: xiàng", 1, 35, 6, u"相"_s, u"xiang4"_s, u"xiang1"_s);
        row("兴无涯: xìng", 2, 17, 12, u"兴"_s, u"xing4"_s, u"xing1"_s);
        row("种老槐: zhòng", 1, 25, 8, u"种"_s, u"zhong4"_s, u"zhong3"_s);
        row("播种: zhǒng", 2, 22, 7, u"种"_s, u"zhong3"_s, u"zhong3"_s);
        row("着铁衣: zhuó", 1, 15, 12, u"着"_s, u"zhuo2"_s, u"zhe5"_s);
        row("更深: gēng", 2, 20, 7, u"更"_s, u"geng1"_s, u"geng4"_s);
        row("曾子: Zēng", 1, 13, 12, u"曾"_s, u"zeng1"_s, u"ceng2"_s);
        row("十三覃: tán", 2, 37, 0, u"覃"_s, u"tan2"_s, u"qin2"_s);
    }
    void polyphonesAsTheVerseUsesThem()
    {
        QFETCH(int, volume);
        QFETCH(int, piece);
        QFETCH(int, line);
        QFETCH(QString, character);
        QFETCH(QString, reading);
        QFETCH(QString, converter);
        const Shipped shipped = loadShipped(volume);
        QCOMPARE(shipped.pinyin.size(), 45);
        const int field = line + 1; // line 0 is the heading
        const QString verseLine = shipped.verse.at(piece - 1).at(field);
        QVERIFY2(verseLine.contains(character), qPrintable(verseLine));
        QCOMPARE(readingOf(verseLine, shipped.pinyin.at(piece - 1).at(field), character.at(0)),
                 reading);

        // The converter's first choice, as its output stands beside the volume.
        const QStringList converterLines = shipped.converter.split(u'\n');
        QCOMPARE(
            readingOf(verseLine, converterLines.value((piece - 1) * 14 + field), character.at(0)),
            converter);

        const QStringList overrides = listOverrides(shipped.verse, shipped.pinyin,
                                                    shipped.converter, volumeName(volume), nullptr);
        const QString place = u"%1, piece %2, %3: %4 "_s.arg(
            volumeName(volume), QString::number(piece),
            line == 0 ? u"heading"_s : u"line %1"_s.arg(line), character);
        const QString listed = place + reading + u", converter "_s + converter;
        QCOMPARE(overrides.contains(listed), reading != converter);
        if (reading == converter) {
            for (const QString& entry : overrides)
                QVERIFY2(!entry.startsWith(place), qPrintable(entry));
        }
    }

    // The tool shows a reviewer every reading that differs from the converter's.
    void validateListsTheOverrides()
    {
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        QCOMPARE(validateSource(QStringLiteral(YD_SOURCE_ROOT "/data"), 0, {o, e}), int(kExitOk));
        QCOMPARE(err, QString());
        QVERIFY2(out.contains(u"上卷, piece 8, line 11: 长 zhang3, converter chang2\n"),
                 qPrintable(out));
        QVERIFY2(out.contains(u"下卷, piece 19, line 2: 朝 zhao1, converter chao2\n"),
                 qPrintable(out));
    }

    // Both shipped volumes fit their companions line for line.
    void shippedCompanionsFit()
    {
        for (int volume = 1; volume <= 2; ++volume) {
            const VolumeCheck verse = loadVolumeFile(shippedVerse(volume), volumeName(volume));
            QVERIFY(verse.ok());
            const CompanionCheck pinyin = checkCompanion(
                verse.pieces, readSourceFile(companionPath(shippedVerse(volume)), nullptr).value(),
                u"companion"_s);
            QCOMPARE(pinyin.problems, QStringList());
        }
    }

    void companionProblems_data()
    {
        QTest::addColumn<QString>("pinyin"); // for the heading "一 东 其一" and "甲乙，丙丁。"
        QTest::addColumn<QString>("expected");
        QTest::newRow("sound") << u"jia3 yi3，bing3 ding1。"_s << QString();
        QTest::newRow("ü written v") << u"jia3 lv4，bing3 ding1。"_s << QString();
        QTest::newRow("a pinned syllable") << u"jia3 yi3=，bing3 ding1。"_s << QString();
        QTest::newRow("syllable short")
            << u"jia3 yi3，bing3。"_s
            << u"t, piece 1, line 1 (file line 3): 丁 (character 5): no syllable, found the "
               "mark \"。\""_s;
        QTest::newRow("syllable extra")
            << u"jia3 yi3，bing3 ding1 wu4。"_s
            << u"。 (character 6): the verse's mark belongs here, found \"wu4\""_s;
        QTest::newRow("past the end")
            << u"jia3 yi3，bing3 ding1。wu4"_s
            << u"\"wu4\" and what follows lie past the end of the verse line"_s;
        QTest::newRow("line cut short")
            << u"jia3 yi3，"_s
            << u"丙 (character 4) and what follows: nothing in the pinyin line"_s;
        QTest::newRow("no tone") << u"jia yi3，bing3 ding1。"_s
                                 << u"甲 (character 1): \"jia\" has no tone digit"_s;
        QTest::newRow("tone 0") << u"jia0 yi3，bing3 ding1。"_s
                                << u"甲 (character 1): \"jia0\" has the tone 0"_s;
        QTest::newRow("not Mandarin")
            << u"jia3 yi3，bing3 dlng1。"_s
            << u"丁 (character 5): \"dlng1\" is not a Mandarin syllable"_s;
        QTest::newRow("ASCII comma for the full-width one")
            << u"jia3 yi3,bing3 ding1。"_s
            << u"， (character 3): the verse's mark belongs here, found \",\""_s;
    }
    void companionProblems()
    {
        QFETCH(QString, pinyin);
        QFETCH(QString, expected);
        VolumeText verse = {{u"1"_s, u"一 东 其一"_s, u"甲乙，丙丁。"_s}};
        const QString text = u"1\nyi1 dong1 qi2 yi1\n"_s + pinyin + u"\n"_s;
        const CompanionCheck check = checkCompanion(verse, text, u"t"_s);
        if (expected.isEmpty()) {
            QCOMPARE(check.problems, QStringList());
            QCOMPARE(check.pieces.size(), 1);
        } else {
            QVERIFY2(!check.problems.isEmpty() && check.problems.join(u'\n').contains(expected),
                     qPrintable(check.problems.join(u'\n')));
            QVERIFY(check.pieces.isEmpty());
        }
    }

    // What the engine is handed: the pair's syllables as they are read, ü as v, a break at a
    // mark inside a line, the last syllable of each line drawn out and a longer break between
    // the lines (the engine ends the text with its own).
    void narrationSpeech()
    {
        const QStringList verse = {u"1"_s,
                                   u"一 东 其一"_s,
                                   u"山对水，雨对风，"_s,
                                   u"愚公一志不惧。"_s,
                                   u"青山，对绿水；"_s,
                                   u"一叟！"_s};
        const QStringList pinyin = {u"1"_s,
                                    u"yi1 dong1 qi2 yi1"_s,
                                    u"shan1 dui4 shui3，yu3 dui4 feng1，"_s,
                                    u"yu2 gong1 yi1 zhi4 bu4 ju4。"_s,
                                    u"qing1 shan1，dui4 lü4 shui3；"_s,
                                    u"yi1= sou3！"_s};
        auto pause = [](int ms) {
            return u"<break time=\"%1ms\"/>"_s.arg(ms);
        };
        auto drawn = [](const QString& syllable) {
            return u"<prosody rate=\"%1%\">%2</prosody>"_s.arg(kRhymeRatePercent).arg(syllable);
        };
        QCOMPARE(data::narrationSpeech(verse, pinyin, 1),
                 u"<speak>shan1 dui4 shui3 "_s + pause(kCommaPauseMs) + u" yu3 dui4 "_s +
                     drawn(u"feng1"_s) + u" "_s + pause(kLineEndPauseMs) +
                     u" yu2 gong1 yi2 zhi4 bu2 "_s + drawn(u"ju4"_s) + u"</speak>"_s);
        // The closure of d belongs to the pause before it.
        QCOMPARE(data::narrationSpeech(verse, pinyin, 2),
                 u"<speak>qing1 shan1 "_s + pause(kCommaPauseMs - kClosureMs) + u" dui4 lv4 "_s +
                     drawn(u"shui3"_s) + u" "_s + pause(kLineEndPauseMs) + u" yi1 "_s +
                     drawn(u"sou3"_s) + u"</speak>"_s);
    }

    // A pinned reading is a reviewer's decision like any other: listed beside the converter's.
    void pinsAreListed()
    {
        const VolumeText verse = {{u"1"_s, u"一 东 其一"_s, u"一夜，一声。"_s}};
        const PinyinText pinyin = {{u"1"_s, u"yi1 dong1 qi2 yi1"_s, u"yi1= ye4，yi1 sheng1。"_s}};
        const QString converter = u"1\nyi1 dong1 qi2 yi1\nyi1 ye4，yi1 sheng1。\n"_s;
        QCOMPARE(listOverrides(verse, pinyin, converter, u"上卷"_s, nullptr),
                 QStringList{u"上卷, piece 1, line 1: 一 yi1= (pinned, read as written), "
                             "converter yi1"_s});
    }
};

QTEST_GUILESS_MAIN(TestCompanion)
#include "tst_companion.moc"
