#include "core/reader/tone_sandhi.h"

#include <QStringView>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// Characters often written in the neutral tone after 一 or 不 whose own tone is the fourth
// (一个, 一下, 不是, 不过, 不要, 不会, ...). Only the fourth tone changes a reading, so a
// character missing here that has another tone needs no entry.
constexpr char32_t kFourthWhenStressed[] = {U'个', U'下', U'上', U'过', U'去', U'是', U'样',
                                            U'会', U'见', U'要', U'在', U'到', U'看', U'候'};

// Before 一, these make it an ordinal or a number's last digit (第一, 其一, 初一, 十一).
constexpr char32_t kNumberBefore[] = {U'第', U'其', U'初', U'十'};

template <size_t N> bool oneOf(const char32_t (&set)[N], char32_t c)
{
    for (const char32_t s : set) {
        if (s == c)
            return true;
    }
    return false;
}

bool isBlank(char32_t c)
{
    return c == U' ' || c == U'\t';
}

// The tone digit of a syllable token; 0 when it has none.
int toneOf(const QString& syllable)
{
    return !syllable.isEmpty() && syllable.back().isDigit() ? syllable.back().digitValue() : 0;
}

bool isWritten(const QString& syllable, QStringView dictionary)
{
    return QStringView(syllable).compare(dictionary, Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QList<PinyinToken>> tokensAsRead(const QString& verseLine, const QString& pinyinLine)
{
    // The verse's characters, each with whether a blank stands after it.
    QList<char32_t> chars;
    QList<bool> blankAfter;
    for (const uint point : verseLine.toUcs4()) {
        const auto c = char32_t(point);
        if (isBlank(c)) {
            if (!blankAfter.isEmpty())
                blankAfter.last() = true;
            continue;
        }
        chars.append(c);
        blankAfter.append(false);
    }
    QList<PinyinToken> tokens = tokenizePinyin(pinyinLine);
    if (tokens.size() != chars.size())
        return std::nullopt;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const bool han = isHanCharacter(chars.at(i));
        if (han != tokens.at(i).syllable)
            return std::nullopt;
        if (!han && tokens.at(i).text != QString::fromUcs4(&chars.at(i), 1))
            return std::nullopt;
    }

    // The tone the syllable after position i is stressed with; 0 when none follows in the phrase.
    auto followingTone = [&](qsizetype i) {
        if (blankAfter.at(i) || i + 1 >= tokens.size() || !tokens.at(i + 1).syllable)
            return 0;
        const int tone = toneOf(tokens.at(i + 1).text);
        if (tone == 5 && oneOf(kFourthWhenStressed, chars.at(i + 1)))
            return 4;
        return tone;
    };

    // Every decision reads the written tones, never one already changed: 一一 or 不一 are
    // judged by what the dictionary gives the next syllable.
    QList<PinyinToken> read = tokens;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        PinyinToken& token = read[i];
        if (!token.syllable || token.pinned)
            continue;
        const int next = followingTone(i);
        if (chars.at(i) == U'一' && isWritten(token.text, u"yi1")) {
            const bool number = i > 0 && oneOf(kNumberBefore, chars.at(i - 1));
            if (next != 0 && !number)
                token.text = next == 4 ? u"yi2"_s : u"yi4"_s;
        } else if (chars.at(i) == U'不' && isWritten(token.text, u"bu4")) {
            if (next == 4)
                token.text = u"bu2"_s;
        }
    }
    return read;
}

} // namespace yd
