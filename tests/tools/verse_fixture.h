#pragma once

#include "verse_check.h"

#include <QString>
#include <QStringList>

namespace yd::test {

// Sound volume texts in which every verse line names its volume, piece and line, so that a
// shifted or swapped field shows at once.
inline QString verseLine(int volume, int piece, int line, int length)
{
    static const QString pool = QStringLiteral("甲乙丙丁戊己庚辛壬癸子丑寅卯辰巳午未申酉戌亥");
    QString text;
    text += pool.at(volume % pool.size());
    text += pool.at(piece / pool.size());
    text += pool.at(piece % pool.size());
    text += pool.at(line % pool.size());
    while (text.size() < length - 1)
        text += u'春';
    text += line % 2 == 1 ? u'，' : u'。';
    return text;
}

// The 14 lines of one piece; the last pair is 12 and 12 long when asked.
inline QStringList pieceLines(int volume, int piece, bool shortLastPair = false)
{
    QStringList lines = {QString::number(piece), QStringLiteral("一 东 其一")};
    for (int line = 1; line <= 12; ++line) {
        int length = data::kLineLengths[line - 1];
        if (shortLastPair && line >= 11)
            length = data::kShortLastPairLength;
        lines.append(verseLine(volume, piece, line, length));
    }
    return lines;
}

inline QList<QStringList> volumePieces(int volume)
{
    QList<QStringList> pieces;
    for (int piece = 1; piece <= 45; ++piece)
        pieces.append(pieceLines(volume, piece, piece % 10 == 0));
    return pieces;
}

inline QStringList volumeLines(int volume)
{
    QStringList lines;
    for (const QStringList& piece : volumePieces(volume))
        lines += piece;
    return lines;
}

inline QString joinLines(const QStringList& lines, const QString& lineEnd = QStringLiteral("\n"))
{
    return lines.join(lineEnd) + lineEnd;
}

// The line of the file (1-based) holding field `field` (0..13) of piece `piece`.
constexpr int fileLine(int piece, int field)
{
    return (piece - 1) * 14 + field + 1;
}

} // namespace yd::test
