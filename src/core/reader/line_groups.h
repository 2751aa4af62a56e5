#pragma once

#include "core/common/piece_address.h"

#include <QColor>
#include <QList>
#include <QString>

namespace yd {

// Where and how one verse line of a group stands on the reader, in twips and points.
struct LineLayout
{
    int line = 0; // verse line 1..12, shown on Label2(line)
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int fontPoints = 0;
    QColor colour;

    friend bool operator==(const LineLayout&, const LineLayout&) = default;
};

// One line group: its name, the verse lines it shows and how, and the pairs of lines (sub-groups
// 1..6) whose narration and recordings it plays, in playing order.
struct LineGroup
{
    QString code;
    QString name;
    QList<LineLayout> lines;
    QList<int> subGroups;
    // Only the single pairs have recordings of their own; the composite groups reuse them.
    bool recordable = false;
};

// The group for a code "1".."10" written exactly so; nothing for any other text.
const LineGroup* findLineGroup(const QString& code);
const LineGroup& lineGroupFor(GroupCode code);

// The pairs a group plays and practises in a piece of `lineCount` verse lines, in order: the
// group's own, less those past the piece's last line (a 绝句's 全文 is pairs 1 and 2).
QList<int> pairsFor(GroupCode code, int lineCount);

// How a piece's lines stand in a group: the group's own layout (always, in the primer), except
// the full text of another book's piece not in the primer's shape, which is laid out for its own
// lines (the verse lines 1..12 as the
// piece holds them, the missing ones empty). The primer's shape is twelve lines whose lengths
// fit the design's boxes, as the primer's and 声律启蒙's do.
QList<LineLayout> lineLayoutsFor(GroupCode code, const QStringList& verseLines, Book book);

// The full text of any shape, as large as the verse area allows: one line a row, or a pair a
// row where that gives the larger type, the block centred in the area; the third and fifth
// pairs red, as in the design.
QList<LineLayout> fittedFullText(const QStringList& verseLines);
bool isPrimerShape(const QStringList& verseLines);

// All ten groups in code order.
const QList<LineGroup>& lineGroups();

} // namespace yd
