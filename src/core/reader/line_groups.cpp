#include "reader/line_groups.h"

#include "common/units.h"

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

const LineGroup& lineGroupFor(GroupCode code)
{
    return lineGroups().at(code.number() - GroupCode::kFirst);
}

} // namespace yd
