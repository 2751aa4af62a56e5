#pragma once

#include <QFont>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

namespace yd {

// A verse line with its pinyin above each character, fitted into the line's box: the pinyin in
// a lighter type over the top of the box, the characters beneath. The characters keep the
// line's own size when that fits and shrink just enough otherwise; a syllable wider than its
// character widens that character's cell so neighbouring syllables never run together.
struct PinyinLine
{
    QFont characterFont;
    QFont pinyinFont;
    // One cell per character of the line, blanks included, in order.
    QStringList characters;
    QStringList syllables;        // empty above marks and blanks
    QList<QRectF> characterRects; // where each character is drawn
    QList<QRectF> syllableRects;  // where its syllable is drawn (empty rect when none)
};

// `above` holds a syllable or nothing for every character of `line` that is not a blank.
PinyinLine layOutPinyinLine(const QString& line, const QStringList& above, const QFont& font,
                            const QRectF& box);

// The pinyin's size beside the characters' it stands over.
inline constexpr qreal kPinyinSizeRatio = 0.38;

} // namespace yd
