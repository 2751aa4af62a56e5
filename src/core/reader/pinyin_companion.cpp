#include "core/reader/pinyin_companion.h"

#include "core/common/numbers.h"
#include "core/reader/tone_sandhi.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// A companion of both volumes' text is about 60 KB; anything far larger is not one.
constexpr qint64 kMaxCompanionBytes = 4 * 1024 * 1024;

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

bool isPinyinLetter(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'ü' || c == U'Ü';
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool isNumberLine(const QString& line)
{
    static const QRegularExpression number(u"^[ \\t]*[0-9]{1,3}[ \\t]*$"_s);
    return number.match(line).hasMatch();
}

} // namespace

QList<PinyinToken> tokenizePinyin(const QString& line)
{
    QList<PinyinToken> tokens;
    const QList<uint> points = line.toUcs4();
    const qsizetype n = points.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto c = char32_t(points.at(i));
        if (isBlank(c))
            continue;
        if (isPinyinLetter(c) || isDigit(c)) {
            qsizetype j = i;
            while (j < n && isPinyinLetter(char32_t(points.at(j))))
                ++j;
            while (j < n && isDigit(char32_t(points.at(j))))
                ++j;
            const bool pinned = j < n && points.at(j) == u'=';
            tokens.append({QString::fromUcs4(
                               reinterpret_cast<const char32_t*>(points.constData()) + i, j - i),
                           true, pinned});
            i = pinned ? j : j - 1;
        } else {
            tokens.append({QString::fromUcs4(&c, 1), false});
        }
    }
    return tokens;
}

QList<PinyinRecord> pinyinRecords(const QString& text, int* strayLine)
{
    static const QRegularExpression lineEnd(u"\r\n|\r|\n"_s);
    QString body = text;
    if (body.startsWith(u'\uFEFF'))
        body.remove(0, 1);
    QStringList lines = body.split(lineEnd);
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    QList<PinyinRecord> found;
    for (int i = 0; i < lines.size(); ++i) {
        if (isNumberLine(lines.at(i)))
            found.append(PinyinRecord{i + 1, {lines.at(i)}});
        else if (!found.isEmpty())
            found.last().lines.append(lines.at(i));
        else if (strayLine && *strayLine == 0)
            *strayLine = i + 1;
    }
    return found;
}

bool isHanCharacter(char32_t c)
{
    return QChar::script(c) == QChar::Script_Han;
}

QList<char32_t> verseCharacters(const QString& line)
{
    QList<char32_t> chars;
    for (const uint c : line.toUcs4()) {
        if (!isBlank(char32_t(c)))
            chars.append(char32_t(c));
    }
    return chars;
}

QString toneMarked(const QString& syllable)
{
    qsizetype letters = syllable.size();
    while (letters > 0 && syllable.at(letters - 1).isDigit())
        --letters;
    QString s = syllable.left(letters).toLower();
    s.replace(u'v', u'ü');
    const QString digits = syllable.mid(letters);
    const int tone = digits.size() == 1 ? digits.at(0).digitValue() : 0;
    if (tone < 1 || tone > 4 || s.isEmpty())
        return s;
    // The mark goes on a or e when there is one, on the o of "ou", else on the last vowel.
    static const QString vowels = u"aeiouü"_s;
    qsizetype at = s.indexOf(u'a');
    if (at < 0)
        at = s.indexOf(u'e');
    if (at < 0)
        at = s.indexOf(u"ou"_s);
    if (at < 0) {
        for (qsizetype i = s.size() - 1; i >= 0; --i) {
            if (vowels.contains(s.at(i))) {
                at = i;
                break;
            }
        }
    }
    if (at < 0)
        return s;
    static const QString marked[] = {u"āēīōūǖ"_s, u"áéíóúǘ"_s, u"ǎěǐǒǔǚ"_s, u"àèìòùǜ"_s};
    s[at] = marked[tone - 1].at(vowels.indexOf(s.at(at)));
    return s;
}

std::optional<QStringList> pinyinAbove(const QString& verseLine, const QString& pinyinLine)
{
    const std::optional<QList<PinyinToken>> read = tokensAsRead(verseLine, pinyinLine);
    if (!read)
        return std::nullopt;
    QStringList above;
    for (const PinyinToken& token : *read)
        above.append(token.syllable ? toneMarked(token.text) : QString());
    return above;
}

PinyinCompanion PinyinCompanion::load(const QString& path)
{
    PinyinCompanion companion;
    QFile file(path);
    if (!file.exists())
        return companion;
    companion.m_outcome = Outcome::Unreadable;
    if (file.size() > kMaxCompanionBytes || !file.open(QIODevice::ReadOnly))
        return companion;
    // Sized to the file: a read of the whole limit takes that much memory up front.
    const QByteArray bytes = file.read(std::min(file.size() + 1, kMaxCompanionBytes));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return companion;
    companion.m_records = pinyinRecords(text);
    if (!companion.m_records.isEmpty())
        companion.m_outcome = Outcome::Loaded;
    return companion;
}

std::optional<QStringList> PinyinCompanion::piece(int piece) const
{
    for (const PinyinRecord& record : m_records) {
        if (parseWholeNumber(record.lines.at(0).trimmed()) == piece)
            return record.lines.mid(1);
    }
    return std::nullopt;
}

} // namespace yd
