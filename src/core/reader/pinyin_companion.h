#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace yd {

// The reviewed pinyin of a volume, installed beside its narration: the volume's records line for
// line, the number line copied and every heading and verse line holding one toned syllable per
// Chinese character ("shan1 dui4 shui3，yu3 dui4 feng1，"), each punctuation mark of the verse in
// its place. The narration says exactly these syllables; the reader shows them above the verse.

// A piece of text in a pinyin line: a syllable with its tone digit, or one mark.
//
// A reviewer pins a syllable by writing "=" straight after its tone digit ("yi1="): it is then
// read exactly as written, and the tone rule for 一 and 不 (tone_sandhi.h) leaves it alone. A
// verse mark "=" after a character is written with a blank before it.
struct PinyinToken
{
    QString text; // the syllable or the mark, without the pin
    bool syllable = false;
    bool pinned = false;
};

// Letters followed by digits are a syllable, pinned when "=" follows at once; any other
// character that is not a blank is a mark of its own.
QList<PinyinToken> tokenizePinyin(const QString& line);

// The records of a companion file: each starts at a line holding a piece number alone.
struct PinyinRecord
{
    int firstLine = 0; // 1-based line of the file holding the number
    QStringList lines; // the number line, then the piece's lines as written
};
// Lines before the first number are not part of any record; the first of them is reported.
QList<PinyinRecord> pinyinRecords(const QString& text, int* strayLine = nullptr);

bool isHanCharacter(char32_t c);
// The characters of a verse line without its blanks.
QList<char32_t> verseCharacters(const QString& line);

// "zhao1" as it is printed: "zhāo"; "lv4" and "lü4" give "lǜ"; the neutral tone (5) and a
// syllable without a tone digit carry no mark.
QString toneMarked(const QString& syllable);

// What stands above each character of a verse line (blanks left out): the character's syllable
// as it is read (一 and 不 with their tone changes), with its tone mark, or nothing above a
// punctuation mark. Nothing at all when the pinyin line
// does not fit the verse line, character for character.
std::optional<QStringList> pinyinAbove(const QString& verseLine, const QString& pinyinLine);

// A volume's installed companion, by piece number.
class PinyinCompanion
{
public:
    enum class Outcome
    {
        Loaded,
        Missing,    // no companion beside the narration (a school's own text, say)
        Unreadable, // there, but not a companion
    };

    static PinyinCompanion load(const QString& path);

    Outcome outcome() const { return m_outcome; }
    // The heading and twelve lines of the piece numbered `piece`, toned syllables as stored;
    // nothing when the companion has no such piece.
    std::optional<QStringList> piece(int piece) const;

private:
    Outcome m_outcome = Outcome::Missing;
    QList<PinyinRecord> m_records;
};

} // namespace yd
