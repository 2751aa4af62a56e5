#pragma once

#include "core/progress/growth.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace yd {

// Drawing of the growth chart and the practice calendar with QPainter alone, so the same
// pictures go on the growth page and into the printed report.

// Chinese faces by their role, each with the names it has on Windows and on Debian, so text
// finds a Chinese face on both without the program's substitution table.
QStringList songFamilies(); // 宋体
QStringList kaiFamilies();  // 楷体
QStringList heiFamilies();  // 黑体

QFont progressFont(const QStringList& families, qreal pixelSize, int weight = QFont::Normal);

struct ProgressStyle
{
    QStringList families = songFamilies();
    // Device pixels per design pixel: 1 on a 96-dpi screen at 100 %, resolution / 96 on paper.
    qreal scale = 1.0;
};

// A colour per line group (1..10) that stays apart from its neighbours on screen and in print.
QColor groupColour(int group);
// "一/二字对", ..., "全文".
QString groupName(int group);

// The step lines of pieces known per line group, with axes, dates and a legend of the groups
// that have a line, in `area`. An empty series draws a frame and a short note.
void paintKnownChart(QPainter& painter, const QRectF& area, const KnownSeries& series,
                     const ProgressStyle& style);
// Where the chart puts `known` pieces on `day`, for hit tests and checks.
QPointF knownChartPoint(const QRectF& area, const KnownSeries& series, QDate day, int known,
                        const ProgressStyle& style);

// Twelve weeks as columns (Monday on top), each day coloured by minutes practised, today
// outlined, month names above and a legend below, in `area`.
void paintPracticeCalendar(QPainter& painter, const QRectF& area, const PracticeCalendar& calendar,
                           const ProgressStyle& style);
// The square of `day`; empty for a day outside the calendar or after today.
QRectF calendarCellRect(const QRectF& area, const PracticeCalendar& calendar, QDate day,
                        const ProgressStyle& style);
// The colour of a day with this many minutes: grey for none, then four greens, darkest from
// half an hour on.
QColor calendarColour(int minutes);

} // namespace yd
