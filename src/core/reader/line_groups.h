#pragma once

#include "common/piece_address.h"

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

// All ten groups in code order.
const QList<LineGroup>& lineGroups();

} // namespace yd
