// 一 and 不 as a teacher reads them: every kind of place they stand in the primer's two volumes,
// and the edges of the rule that the primer does not reach.
#include "core/reader/pinyin_companion.h"
#include "core/reader/tone_sandhi.h"
#include "support/sandbox_folder.h"

#include <QTest>

using namespace yd;
using namespace yd::test;
using namespace Qt::StringLiterals;

namespace {

QString spoken(const QList<PinyinToken>& tokens)
{
    QStringList texts;
    for (const PinyinToken& token : tokens)
        texts.append(token.text);
    return texts.join(u' ');
}

} // namespace

class TestToneSandhi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        for (int book = 1; book <= 2; ++book) {
            m_verse[book - 1] = pinyinRecords(SandboxFolder::primerSource(book, false));
            m_pinyin[book - 1] = pinyinRecords(SandboxFolder::primerSource(book, true));
            QCOMPARE(m_verse[book - 1].size(), 45);
            QCOMPARE(m_pinyin[book - 1].size(), 45);
        }
    }

    // The readings of the 一 and 不 of one line of the shipped primer, in their order; line 0
    // is the heading.
    void primerLines_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("piece");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("readings");
        auto row = [](const char* name, int volume, int piece, int line, const QString& read) {
            QTest::newRow(name) << volume << piece << line << read;
        };
        row("一 东 其一: the rhyme group's number and the piece's", 1, 1, 0, u"yi1 yi1"_s);
        row("十一 真 其一: a number's last digit", 1, 31, 0, u"yi1 yi1"_s);
        row("十一 尤 其三", 2, 33, 0, u"yi1"_s);
        row("一 先 其二", 2, 2, 0, u"yi1"_s);
        row("愚公一志，移山不惧: both before a fourth tone", 1, 2, 12, u"yi2 bu2"_s);
        row("一夜春风", 1, 3, 9, u"yi2"_s);
        row("存一寸: a numeral counting", 1, 36, 7, u"yi2"_s);
        row("一饭对三餐", 1, 41, 2, u"yi2"_s);
        row("一声钟: before a first tone", 1, 6, 5, u"yi4"_s);
        row("一畦晚菜: before a second tone", 1, 15, 9, u"yi4"_s);
        row("一纸家书: before a third tone", 1, 10, 11, u"yi4"_s);
        row("一心不敢: 不 before a third tone", 1, 37, 12, u"yi4 bu4"_s);
        row("身不入", 1, 18, 11, u"bu2"_s);
        row("不知疲: before a first tone", 1, 12, 12, u"bu4"_s);
        row("志不移: before a second tone", 1, 10, 10, u"bu4"_s);
        row("不肯降", 1, 7, 12, u"bu4"_s);
        row("一箪一瓢", 2, 17, 11, u"yi4 yi4"_s);
        row("一诺千金", 2, 28, 11, u"yi2"_s);
        row("一朝请罪", 2, 39, 12, u"yi4"_s);
        row("一字口先缄", 2, 44, 10, u"yi2"_s);
        row("潭深鱼不惧", 2, 23, 7, u"bu2"_s);
        row("传不朽", 2, 16, 11, u"bu4"_s);
        row("不负重良朋", 2, 28, 12, u"bu2"_s);
    }
    void primerLines()
    {
        QFETCH(int, volume);
        QFETCH(int, piece);
        QFETCH(int, line);
        QFETCH(QString, readings);
        const QString verse = m_verse[volume - 1].at(piece - 1).lines.at(line + 1);
        const QString pinyin = m_pinyin[volume - 1].at(piece - 1).lines.at(line + 1);
        const std::optional<QList<PinyinToken>> read = tokensAsRead(verse, pinyin);
        QVERIFY2(read, qPrintable(verse));
        const QList<char32_t> chars = verseCharacters(verse);
        const QList<PinyinToken> written = tokenizePinyin(pinyin);
        QStringList found;
        for (qsizetype i = 0; i < chars.size(); ++i) {
            if (chars.at(i) == U'一' || chars.at(i) == U'不')
                found.append(read->at(i).text);
            else
                QCOMPARE(read->at(i).text, written.at(i).text); // nothing else changes
        }
        QCOMPARE(found.join(u' '), readings);
    }

    // Lines the primer does not have, each showing one edge of the rule.
    void edges_data()
    {
        QTest::addColumn<QString>("verse");
        QTest::addColumn<QString>("pinyin");
        QTest::addColumn<QString>("read");
        QTest::newRow("neutral tone of a fourth-tone character")
            << u"一个人"_s << u"yi1 ge5 ren2"_s << u"yi2 ge5 ren2"_s;
        QTest::newRow("不 before such a neutral tone")
            << u"不是"_s << u"bu4 shi5"_s << u"bu2 shi5"_s;
        QTest::newRow("neutral tone of a first-tone character")
            << u"一些"_s << u"yi1 xie5"_s << u"yi4 xie5"_s;
        QTest::newRow("before a mark")
            << u"万一，来。"_s << u"wan4 yi1，lai2。"_s << u"wan4 yi1 ， lai2 。"_s;
        QTest::newRow("an ordinal before a fourth tone")
            << u"第一课"_s << u"di4 yi1 ke4"_s << u"di4 yi1 ke4"_s;
        QTest::newRow("a number before a fourth tone")
            << u"十一月"_s << u"shi2 yi1 yue4"_s << u"shi2 yi1 yue4"_s;
        QTest::newRow("judged by the written tone of the next")
            << u"一不小心"_s << u"yi1 bu4 xiao3 xin1"_s << u"yi2 bu4 xiao3 xin1"_s;
        QTest::newRow("不一样") << u"不一样"_s << u"bu4 yi1 yang4"_s << u"bu4 yi2 yang4"_s;
        QTest::newRow("another reading of 一 left alone")
            << u"看一看"_s << u"kan4 yi5 kan4"_s << u"kan4 yi5 kan4"_s;
        QTest::newRow("pinned 一") << u"一夜"_s << u"yi1= ye4"_s << u"yi1 ye4"_s;
        QTest::newRow("pinned 不") << u"不惧"_s << u"bu4= ju4"_s << u"bu4 ju4"_s;
        QTest::newRow("a pin elsewhere does not stop the rule")
            << u"一夜"_s << u"yi1 ye4="_s << u"yi2 ye4"_s;
    }
    void edges()
    {
        QFETCH(QString, verse);
        QFETCH(QString, pinyin);
        QFETCH(QString, read);
        const std::optional<QList<PinyinToken>> tokens = tokensAsRead(verse, pinyin);
        QVERIFY(tokens);
        QCOMPARE(spoken(*tokens), read);
    }

    // A pin is part of its syllable, not a mark of the verse; a lone "=" still is a mark.
    void pinNotation()
    {
        const QList<PinyinToken> tokens = tokenizePinyin(u"yi1= ye4，="_s);
        QCOMPARE(tokens.size(), 4);
        QCOMPARE(tokens.at(0).text, u"yi1"_s);
        QVERIFY(tokens.at(0).syllable && tokens.at(0).pinned);
        QCOMPARE(tokens.at(1).text, u"ye4"_s);
        QVERIFY(!tokens.at(1).pinned);
        QCOMPARE(tokens.at(3).text, u"="_s);
        QVERIFY(!tokens.at(3).syllable);
    }

private:
    QList<PinyinRecord> m_verse[2];
    QList<PinyinRecord> m_pinyin[2];
};

QTEST_GUILESS_MAIN(TestToneSandhi)
#include "tst_tone_sandhi.moc"
