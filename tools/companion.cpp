#include "companion.h"

#include "core/reader/pinyin_companion.h"
#include "core/reader/tone_sandhi.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace yd::data {

using yd::PinyinRecord;
using yd::PinyinToken;

namespace {

// Every syllable of standard Mandarin, without tones (ü written v), by initial. The
// interjections m, n, ng, hm and hng are left out: no verse uses them.
constexpr auto kSyllables =
    "a o e ai ei ao ou an en ang eng er "
    "yi ya yo ye yao you yan yin yang ying yong yu yue yuan yun "
    "wu wa wo wai wei wan wen wang weng "
    "ba bo bai bei bao ban ben bang beng bi bie biao bian bin bing bu "
    "pa po pai pei pao pou pan pen pang peng pi pie piao pian pin ping pu "
    "ma mo me mai mei mao mou man men mang meng mi mie miao miu mian min ming mu "
    "fa fo fei fou fan fen fang feng fu "
    "da de dai dei dao dou dan den dang deng dong di dia die diao diu dian ding du duo dui "
    "duan dun "
    "ta te tai tei tao tou tan tang teng tong ti tie tiao tian ting tu tuo tui tuan tun "
    "na ne nai nei nao nou nan nen nang neng nong ni nie niao niu nian nin niang ning nu nuo "
    "nuan nun nv nve "
    "la lo le lai lei lao lou lan lang leng long li lia lie liao liu lian lin liang ling lu "
    "luo luan lun lv lve "
    "ga ge gai gei gao gou gan gen gang geng gong gu gua guo guai gui guan gun guang "
    "ka ke kai kei kao kou kan ken kang keng kong ku kua kuo kuai kui kuan kun kuang "
    "ha he hai hei hao hou han hen hang heng hong hu hua huo huai hui huan hun huang "
    "ji jia jie jiao jiu jian jin jiang jing jiong ju jue juan jun "
    "qi qia qie qiao qiu qian qin qiang qing qiong qu que quan qun "
    "xi xia xie xiao xiu xian xin xiang xing xiong xu xue xuan xun "
    "zha zhe zhi zhai zhei zhao zhou zhan zhen zhang zheng zhong zhu zhua zhuo zhuai zhui "
    "zhuan zhun zhuang "
    "cha che chi chai chao chou chan chen chang cheng chong chu chua chuo chuai chui chuan "
    "chun chuang "
    "sha she shi shai shei shao shou shan shen shang sheng shu shua shuo shuai shui shuan "
    "shun shuang "
    "re ri rao rou ran ren rang reng rong ru rua ruo rui ruan run "
    "za ze zi zai zei zao zou zan zen zang zeng zong zu zuo zui zuan zun "
    "ca ce ci cai cao cou can cen cang ceng cong cu cuo cui cuan cun "
    "sa se si sai sao sou san sen sang seng song su suo sui suan sun";

const QSet<QString>& syllableTable()
{
    static const QSet<QString> table = [] {
        QSet<QString> set;
        for (const QString& s : QString::fromLatin1(kSyllables).split(u' ', Qt::SkipEmptyParts))
            set.insert(s);
        return set;
    }();
    return table;
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

QString one(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

// Lower case with ü as v: two spellings of one reading compare equal.
QString normalized(const QString& syllable)
{
    QString s = syllable;
    s.replace(u'ü', u'v');
    return s;
}

// Why a syllable token is not a toned Mandarin syllable; empty when it is one.
QString syllableProblem(const QString& token)
{
    qsizetype digits = token.size();
    while (digits > 0 && token.at(digits - 1).isDigit())
        --digits;
    const QString letters = token.left(digits);
    const QString tone = token.mid(digits);
    if (letters.isEmpty())
        return QStringLiteral("\"%1\" is a tone without a syllable").arg(token);
    if (tone.isEmpty())
        return QStringLiteral("\"%1\" has no tone digit (1 to 5, 5 = neutral)").arg(token);
    if (tone.size() != 1 || tone.at(0) < u'1' || tone.at(0) > u'5')
        return QStringLiteral("\"%1\" has the tone %2; tones are 1 to 5 (5 = neutral)")
            .arg(token, tone);
    if (!syllableTable().contains(normalized(letters)))
        return QStringLiteral("\"%1\" is not a Mandarin syllable").arg(token);
    return {};
}

QString stripBlanks(const QString& line)
{
    qsizetype start = 0;
    qsizetype end = line.size();
    while (start < end && isBlank(line.at(start).unicode()))
        ++start;
    while (end > start && isBlank(line.at(end - 1).unicode()))
        --end;
    return line.mid(start, end - start);
}

QString placeName(int field)
{
    if (field == 0)
        return QStringLiteral("number");
    if (field == 1)
        return QStringLiteral("heading");
    return QStringLiteral("line %1").arg(field - 1);
}

// Compares one companion line with its verse line; appends what is wrong.
void checkLine(const QString& verseLine, const QString& pinyinLine,
               const std::function<void(const QString&)>& problem)
{
    const QList<char32_t> chars = verseCharacters(verseLine);
    const QList<PinyinToken> tokens = tokenizePinyin(pinyinLine);
    qsizetype t = 0;
    for (qsizetype i = 0; i < chars.size(); ++i, ++t) {
        const char32_t c = chars.at(i);
        const QString where = QStringLiteral("%1 (character %2)").arg(one(c)).arg(i + 1);
        if (t >= tokens.size()) {
            problem(where +
                    (i + 1 < chars.size() ? QStringLiteral(" and what follows") : QString()) +
                    QStringLiteral(": nothing in the pinyin line"));
            return;
        }
        const PinyinToken& token = tokens.at(t);
        if (isHanCharacter(c)) {
            if (!token.syllable) {
                problem(where +
                        QStringLiteral(": no syllable, found the mark \"%1\"").arg(token.text));
                return;
            }
            const QString why = syllableProblem(token.text);
            if (!why.isEmpty())
                problem(where + u": " + why);
        } else if (token.syllable || token.text != one(c)) {
            problem(
                where +
                QStringLiteral(": the verse's mark belongs here, found \"%1\"").arg(token.text));
            return;
        }
    }
    if (t < tokens.size())
        problem(QStringLiteral("\"%1\" and what follows lie past the end of the verse line")
                    .arg(tokens.at(t).text));
}

} // namespace

QString companionPath(const QString& versePath)
{
    const QFileInfo info(versePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".pinyin.txt"));
}

QString converterOutputPath(const QString& versePath)
{
    const QFileInfo info(versePath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".pinyin.converter.txt"));
}

bool isMandarinSyllable(QStringView syllable)
{
    return syllableTable().contains(normalized(syllable.toString()));
}

CompanionCheck checkCompanion(const VolumeText& verse, const QString& text, const QString& name)
{
    CompanionCheck check;
    int stray = 0;
    const QList<PinyinRecord> found = pinyinRecords(text, &stray);
    if (stray != 0)
        check.problems.append(QStringLiteral("%1, file line %2: text before the first piece number")
                                  .arg(name)
                                  .arg(stray));
    if (found.size() != verse.size())
        check.problems.append(QStringLiteral("%1: %2 pieces, the verse has %3")
                                  .arg(name)
                                  .arg(found.size())
                                  .arg(verse.size()));
    for (qsizetype p = 0; p < found.size() && p < verse.size(); ++p) {
        const PinyinRecord& record = found.at(p);
        const QStringList& verseFields = verse.at(p);
        const int piece = int(p) + 1;
        auto at = [&](int field) {
            return [&, field](const QString& what) {
                check.problems.append(QStringLiteral("%1, piece %2, %3 (file line %4): %5")
                                          .arg(name, QString::number(piece), placeName(field),
                                               QString::number(record.firstLine + field), what));
            };
        };
        if (stripBlanks(record.lines.at(0)) != stripBlanks(verseFields.at(0)))
            at(0)(QStringLiteral("number is \"%1\", the verse has \"%2\"")
                      .arg(stripBlanks(record.lines.at(0)), stripBlanks(verseFields.at(0))));
        if (record.lines.size() != verseFields.size()) {
            at(0)(QStringLiteral("the piece has %1 lines, expected %2 (number, heading, twelve "
                                 "verse lines)")
                      .arg(record.lines.size())
                      .arg(verseFields.size()));
            continue;
        }
        for (int field = 1; field < record.lines.size(); ++field)
            checkLine(verseFields.at(field), record.lines.at(field), at(field));
    }
    if (check.problems.isEmpty()) {
        for (const PinyinRecord& record : found)
            check.pieces.append(record.lines);
    }
    return check;
}

QStringList listOverrides(const VolumeText& verse, const PinyinText& companion,
                          const QString& converterText, const QString& volume,
                          QStringList* unmatched)
{
    QStringList overrides;
    const QList<PinyinRecord> converter = pinyinRecords(converterText);
    for (qsizetype p = 0; p < verse.size() && p < companion.size(); ++p) {
        for (int field = 1; field < verse.at(p).size() && field < companion.at(p).size(); ++field) {
            const QList<char32_t> chars = verseCharacters(verse.at(p).at(field));
            const QList<PinyinToken> ours = tokenizePinyin(companion.at(p).at(field));
            QList<PinyinToken> theirs;
            if (p < converter.size() && field < converter.at(p).lines.size())
                theirs = tokenizePinyin(converter.at(p).lines.at(field));
            bool fits = theirs.size() == chars.size() && ours.size() == chars.size();
            for (qsizetype i = 0; fits && i < chars.size(); ++i)
                fits = theirs.at(i).syllable == isHanCharacter(chars.at(i));
            const QString place =
                QStringLiteral("%1, piece %2, %3").arg(volume).arg(p + 1).arg(placeName(field));
            if (!fits) {
                if (unmatched)
                    unmatched->append(place);
                continue;
            }
            for (qsizetype i = 0; i < chars.size(); ++i) {
                const PinyinToken& reviewed = ours.at(i);
                if (isHanCharacter(chars.at(i)) &&
                    (reviewed.pinned || normalized(reviewed.text) != normalized(theirs.at(i).text)))
                    overrides.append(QStringLiteral("%1: %2 %3%4, converter %5")
                                         .arg(place, one(chars.at(i)), reviewed.text,
                                              reviewed.pinned
                                                  ? QStringLiteral("= (pinned, read as written)")
                                                  : QString(),
                                              theirs.at(i).text));
            }
        }
    }
    return overrides;
}

QString narrationSpeech(const QStringList& versePiece, const QStringList& companionPiece,
                        int subGroup)
{
    // Marks inside a line are the comma's pause, whatever the mark; quotes and brackets say
    // nothing.
    static const QString pauses = QStringLiteral("，、；。！？：");
    QStringList words;
    int pauseDueMs = 0; // before the next syllable
    for (const int field : {2 * subGroup, 2 * subGroup + 1}) {
        const QString& pinyin = companionPiece.value(field);
        // The companion was checked against its verse before any narration is made; should the
        // two still part, the syllables are spoken as written.
        const QList<PinyinToken> tokens =
            tokensAsRead(versePiece.value(field), pinyin).value_or(tokenizePinyin(pinyin));
        const qsizetype lineStart = words.size();
        for (const PinyinToken& token : tokens) {
            if (!token.syllable) {
                if (words.size() > lineStart && pauses.contains(token.text))
                    pauseDueMs = kCommaPauseMs;
                continue;
            }
            // A syllable token holds letters and digits only: nothing in it can be taken for
            // markup.
            const QString syllable = normalized(token.text);
            if (pauseDueMs > 0) {
                // A pause is heard until the next syllable's first sound. The engine opens b,
                // p, d, t, g, k, j, q, z and c with a closure, silent for some 40 ms (zh and
                // ch with hardly any).
                static const QString closures = QStringLiteral("bpdtgkjqzc");
                const bool closure = closures.contains(syllable.front()) &&
                                     !syllable.startsWith(u"zh") && !syllable.startsWith(u"ch");
                words.append(QStringLiteral("<break time=\"%1ms\"/>")
                                 .arg(pauseDueMs - (closure ? kClosureMs : 0)));
            }
            pauseDueMs = 0;
            words.append(syllable);
        }
        if (words.size() == lineStart)
            continue;
        words.last() = QStringLiteral("<prosody rate=\"%1%\">%2</prosody>")
                           .arg(kRhymeRatePercent)
                           .arg(words.last());
        pauseDueMs = kLineEndPauseMs;
    }
    return words.isEmpty() ? QString() : QStringLiteral("<speak>") + words.join(u' ') + u"</speak>";
}

NodePinyinConverter::NodePinyinConverter(QString script, QString node)
    : m_script(std::move(script)), m_node(std::move(node))
{}

std::optional<QString> NodePinyinConverter::convert(const QString& verseText, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (!QFileInfo(m_script).isFile())
        return fail(QStringLiteral("the converter %1 is not here").arg(m_script));
    QProcess node;
    node.start(m_node, {m_script});
    if (!node.waitForStarted(10'000))
        return fail(QStringLiteral("%1 could not be started (%2); the converter needs Node.js")
                        .arg(m_node, node.errorString()));
    node.write(verseText.toUtf8());
    node.closeWriteChannel();
    if (!node.waitForFinished(120'000)) {
        node.kill();
        node.waitForFinished(5'000);
        return fail(QStringLiteral("the converter did not finish within two minutes"));
    }
    if (node.exitStatus() != QProcess::NormalExit || node.exitCode() != 0) {
        const QStringList said =
            QString::fromLocal8Bit(node.readAllStandardError()).split(u'\n', Qt::SkipEmptyParts);
        QString why = QStringLiteral("the converter failed");
        for (const QString& line : said) {
            if (line.contains(u"Error")) {
                why += u": " + line.trimmed();
                break;
            }
        }
        return fail(why + QStringLiteral(" (its package is installed by: npm ci --prefix %1)")
                              .arg(QFileInfo(m_script).absolutePath()));
    }
    return QString::fromUtf8(node.readAllStandardOutput());
}

} // namespace yd::data
