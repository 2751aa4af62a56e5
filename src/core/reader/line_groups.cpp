#include "core/reader/line_groups.h"

#include "core/common/units.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

// A pair or four-line group: every line the same size, stacked at the given tops.
QList<LineLayout> stacked(int firstLine, QList<int> tops, int width, int height, int points)
{
    QList<LineLayout> lines;
    for (qsizetype i = 0; i < tops.size(); ++i)
        lines.append({firstLine + static_cast<int>(i), 1000, tops.at(i), width, height, points,
                      colors::darkBlue});
    return lines;
}

// The full text: two columns of pairs, the long pair on rows of its own, the third and fifth
// pairs in red so the eye finds its place again.
QList<LineLayout> fullText()
{
    const QColor& db = colors::darkBlue;
    const QColor& red = colors::red;
    return {
        {1, 1000, 2000, 12000, 1500, 70, db},   {2, 13000, 2000, 10000, 1500, 70, db},
        {3, 1000, 3600, 8500, 1500, 70, db},    {4, 9500, 3600, 8500, 1500, 70, db},
        {5, 1000, 5200, 12000, 1500, 70, red},  {6, 13000, 5200, 10000, 1500, 70, red},
        {7, 1000, 6800, 8500, 1500, 70, db},    {8, 9500, 6800, 8500, 1500, 70, db},
        {9, 1000, 8400, 12000, 1500, 70, red},  {10, 13000, 8400, 12000, 1500, 70, red},
        {11, 1000, 10000, 17000, 1500, 70, db}, {12, 1000, 11600, 17000, 1500, 70, db},
    };
}

QList<LineGroup> buildGroups()
{
    const QList<int> pairTops = {2000, 5500};
    const QList<int> balladTops = {2000, 4600, 7200, 9800};
    return {
        {u"1"_s, u"一/二字对"_s, stacked(1, pairTops, 24000, 3000, 140), {1}, true},
        {u"2"_s, u"二字对"_s, stacked(3, pairTops, 24000, 3000, 140), {2}, true},
        {u"3"_s, u"三/二字对"_s, stacked(5, pairTops, 24000, 3000, 140), {3}, true},
        {u"4"_s, u"五字对"_s, stacked(7, pairTops, 24000, 3000, 140), {4}, true},
        {u"5"_s, u"七字对"_s, stacked(9, pairTops, 24000, 3000, 140), {5}, true},
        // The eleven-character pair is wider and lower, and its type shrinks again once the
        // piece is known (longLineFontSize).
        {u"6"_s, u"十一字对"_s, stacked(11, {3000, 5500}, 25000, 2000, 140), {6}, true},
        {u"7"_s, u"歌谣一"_s, stacked(1, balladTops, 27000, 2400, 120), {1, 2}, false},
        {u"8"_s, u"歌谣二"_s, stacked(5, balladTops, 24000, 2400, 120), {3, 4}, false},
        {u"9"_s, u"歌谣三"_s, stacked(9, balladTops, 24500, 2000, 100), {5, 6}, false},
        {u"10"_s, u"全文"_s, fullText(), {1, 2, 3, 4, 5, 6}, false},
    };
}

} // namespace

const QList<LineGroup>& lineGroups()
{
    static const QList<LineGroup> groups = buildGroups();
    return groups;
}

const LineGroup* findLineGroup(const QString& code)
{
    for (const LineGroup& group : lineGroups()) {
        if (group.code == code)
            return &group;
    }
    return nullptr;
}

namespace {

// The verse area the full text may fill, in twips, and the largest type a line group uses.
constexpr QRect kVerseArea(1000, 2000, 24000, 11400);
constexpr int kLargestPoints = 140;
// A row of verse at p points is 21.5·p twips high, as the design's 70-point rows are 1500, and
// rows stand 1600 apart at that size.
constexpr double kRowHeightPerPoint = 1500.0 / 70;
constexpr double kRowPitchPerPoint = 1600.0 / 70;
// A character of verse (a CJK character or a full-width mark) is one em: 20 twips a point.
constexpr int kTwipsPerPoint = 20;

int characters(const QString& line)
{
    return int(line.toUcs4().size());
}

} // namespace

bool isPrimerShape(const QStringList& verseLines)
{
    // The primer's lines, punctuation counted: the pattern of 声律启蒙, whose last pair may be a
    // character or two shorter or longer.
    static constexpr int kLengths[kMaxVerseLines] = {8, 6, 6, 6, 8, 6, 6, 6, 8, 8, 13, 13};
    if (verseLines.size() < kMaxVerseLines)
        return false;
    for (int i = 0; i < kMaxVerseLines; ++i) {
        const int length = characters(verseLines.at(i));
        const bool lastPair = i >= 10;
        if (lastPair ? std::abs(length - kLengths[i]) > 2 : length != kLengths[i])
            return false;
    }
    return true;
}

QList<LineLayout> fittedFullText(const QStringList& verseLines)
{
    int lines = 0;
    while (lines < verseLines.size() && lines < kMaxVerseLines && !verseLines.at(lines).isEmpty())
        ++lines;
    lines -= lines % 2;
    if (lines == 0)
        return {};
    const int pairs = lines / 2;
    int widest = 1;
    int widestPair = 1;
    for (int i = 0; i < lines; ++i)
        widest = std::max(widest, characters(verseLines.at(i)));
    for (int k = 0; k < pairs; ++k)
        widestPair = std::max(widestPair, characters(verseLines.at(2 * k)) +
                                              characters(verseLines.at(2 * k + 1)));
    const auto fit = [](int rows, int chars, int width) {
        const int byHeight = int(kVerseArea.height() / (rows * kRowPitchPerPoint));
        const int byWidth = width / (chars * kTwipsPerPoint);
        return std::min({byHeight, byWidth, kLargestPoints});
    };
    // One line a row, or a pair a row with a gap of one character between the two.
    const int single = fit(lines, widest, kVerseArea.width());
    const int paired = fit(pairs, widestPair + 1, kVerseArea.width());
    const bool byPairs = paired > single;
    const int points = byPairs ? paired : single;
    const int rows = byPairs ? pairs : lines;
    const int pitch = int(points * kRowPitchPerPoint);
    const int height = int(points * kRowHeightPerPoint);
    const int blockHeight = (rows - 1) * pitch + height;
    const int top = kVerseArea.top() + (kVerseArea.height() - blockHeight) / 2;
    const int em = points * kTwipsPerPoint;

    QList<LineLayout> layout;
    for (int i = 0; i < lines; ++i) {
        const int pair = i / 2 + 1;
        const QColor& colour = pair == 3 || pair == 5 ? colors::red : colors::darkBlue;
        const int row = byPairs ? i / 2 : i;
        int left = 0;
        int width = 0;
        if (byPairs) {
            const int pairWidth = (widestPair + 1) * em;
            const int start = kVerseArea.left() + (kVerseArea.width() - pairWidth) / 2;
            const int firstWidth = characters(verseLines.at(2 * (pair - 1))) * em;
            left = i % 2 == 0 ? start : start + firstWidth + em;
            width = (i % 2 == 0 ? firstWidth : characters(verseLines.at(i)) * em) + em / 2;
        } else {
            width = widest * em + em / 2;
            left = kVerseArea.left() + (kVerseArea.width() - widest * em) / 2;
        }
        layout.append({i + 1, left, top + row * pitch, width, height, points, colour});
    }
    return layout;
}

QList<LineLayout> lineLayoutsFor(GroupCode code, const QStringList& verseLines, Book book)
{
    if (book != Book::Primer && code == GroupCode::fullText() && !isPrimerShape(verseLines))
        return fittedFullText(verseLines);
    return lineGroupFor(code).lines;
}

QList<int> pairsFor(GroupCode code, int lineCount)
{
    QList<int> pairs;
    for (const int pair : lineGroupFor(code).subGroups) {
        if (2 * pair <= lineCount)
            pairs.append(pair);
    }
    return pairs;
}

const LineGroup& lineGroupFor(GroupCode code)
{
    return lineGroups().at(code.number() - GroupCode::kFirst);
}

} // namespace yd
