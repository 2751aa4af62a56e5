#pragma once

#include "verse_check.h"

#include <QMap>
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

// The pinyin of a fixture line, in the companion's form: the fixture's characters have one
// reading each, so the companion follows from the verse.
inline QString companionLine(const QString& line)
{
    static const QMap<QChar, QString> readings = {
        {u'甲', QStringLiteral("jia3")},  {u'乙', QStringLiteral("yi3")},
        {u'丙', QStringLiteral("bing3")}, {u'丁', QStringLiteral("ding1")},
        {u'戊', QStringLiteral("wu4")},   {u'己', QStringLiteral("ji3")},
        {u'庚', QStringLiteral("geng1")}, {u'辛', QStringLiteral("xin1")},
        {u'壬', QStringLiteral("ren2")},  {u'癸', QStringLiteral("gui3")},
        {u'子', QStringLiteral("zi3")},   {u'丑', QStringLiteral("chou3")},
        {u'寅', QStringLiteral("yin2")},  {u'卯', QStringLiteral("mao3")},
        {u'辰', QStringLiteral("chen2")}, {u'巳', QStringLiteral("si4")},
        {u'午', QStringLiteral("wu3")},   {u'未', QStringLiteral("wei4")},
        {u'申', QStringLiteral("shen1")}, {u'酉', QStringLiteral("you3")},
        {u'戌', QStringLiteral("xu1")},   {u'亥', QStringLiteral("hai4")},
        {u'春', QStringLiteral("chun1")}, {u'夏', QStringLiteral("xia4")},
        {u'秋', QStringLiteral("qiu1")},  {u'冬', QStringLiteral("dong1")},
        {u'一', QStringLiteral("yi1")},   {u'东', QStringLiteral("dong1")},
        {u'其', QStringLiteral("qi2")},
    };
    if (!line.isEmpty() && line.at(0).isDigit())
        return line.trimmed();
    QString out;
    for (const QChar c : line) {
        if (c == u' ')
            continue;
        if (const auto it = readings.find(c); it != readings.end()) {
            if (!out.isEmpty() && out.back().isDigit())
                out += u' ';
            out += *it;
        } else {
            out += c;
        }
    }
    return out;
}

inline QStringList companionLines(const QStringList& lines)
{
    QStringList out;
    for (const QString& line : lines)
        out.append(companionLine(line));
    return out;
}

// The line of the file (1-based) holding field `field` (0..13) of piece `piece`.
constexpr int fileLine(int piece, int field)
{
    return (piece - 1) * 14 + field + 1;
}

} // namespace yd::test
