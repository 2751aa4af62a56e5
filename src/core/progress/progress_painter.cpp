#include "core/progress/progress_painter.h"

#include "core/reader/line_groups.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace yd {

namespace {

const QColor kGridColour(224, 224, 224);
const QColor kAxisColour(120, 120, 120);
const QColor kTextColour(60, 60, 60);

// The chart's parts within its area, shared by the drawing and the point mapping.
struct ChartFrame
{
    QFont font;
    QRectF plot;
    QRectF legend;
    QList<int> groups; // with a line, in code order
    int yMax = 5;
    int yStep = 1;
    qint64 x0 = 0;
    qint64 x1 = 1;

    qreal x(QDate day) const
    {
        return plot.left() + plot.width() * qreal(day.toJulianDay() - x0) / qreal(x1 - x0);
    }
    qreal y(int known) const { return plot.bottom() - plot.height() * known / qreal(yMax); }
};

// "七字对 12", and "背会 3" beside it once the group has pieces recited from memory.
QString legendText(const KnownSeries& series, int group)
{
    const auto last = [](const std::vector<KnownPoint>& points) {
        return points.empty() ? 0 : points.back().known;
    };
    QString text = groupName(group) + u' ' + QString::number(last(series.groups[group]));
    if (!series.recited[group].empty())
        text += QStringLiteral(" · 背会 ") + QString::number(last(series.recited[group]));
    return text;
}

ChartFrame chartFrame(const QRectF& area, const KnownSeries& series, const ProgressStyle& style)
{
    const qreal s = style.scale;
    ChartFrame f;
    f.font = progressFont(style.families, 13 * s);
    const QFontMetricsF fm(f.font);
    for (int group = 1; group <= kLineGroupCount; ++group) {
        if (!series.groups[group].empty() || !series.recited[group].empty())
            f.groups.append(group);
    }
    // The fewest pieces that keep the top line above every point; a whole volume at most.
    const int most = series.maxKnown();
    for (const int top : {5, 10, 15, 20, 30, 45}) {
        f.yMax = top;
        if (most <= top)
            break;
    }
    f.yMax = std::max(f.yMax, most);
    f.yStep = f.yMax <= 5 ? 1 : f.yMax <= 10 ? 2 : f.yMax <= 20 ? 5 : 10;

    const QDate last = series.lastDay.isValid() ? series.lastDay : QDate::currentDate();
    f.x1 = last.toJulianDay();
    f.x0 = series.firstDay.isValid() ? series.firstDay.toJulianDay() : f.x1;
    // At least a week wide, so a single day's line has room to show.
    f.x0 = std::min(f.x0, f.x1 - 6);

    qreal legendWidth = 0;
    for (const int group : f.groups)
        legendWidth = std::max(legendWidth, fm.horizontalAdvance(legendText(series, group)));
    if (legendWidth > 0)
        legendWidth += 30 * s;
    const qreal left = fm.horizontalAdvance(QStringLiteral("45")) + 10 * s;
    const qreal bottom = fm.height() + 8 * s;
    const qreal top = fm.height() / 2 + 2 * s;
    const qreal right = legendWidth > 0 ? legendWidth + 14 * s : fm.horizontalAdvance(u'日') * 2;
    f.plot = QRectF(area.left() + left, area.top() + top,
                    std::max<qreal>(1, area.width() - left - right),
                    std::max<qreal>(1, area.height() - top - bottom));
    f.legend = QRectF(f.plot.right() + 14 * s, f.plot.top(), legendWidth, f.plot.height());
    return f;
}

QString dayLabel(QDate day, bool withYear)
{
    return withYear ? QStringLiteral("%1/%2/%3").arg(day.year()).arg(day.month()).arg(day.day())
                    : QStringLiteral("%1月%2日").arg(day.month()).arg(day.day());
}

struct CalendarFrame
{
    QFont font;
    QRectF grid;
    qreal pitch = 1;
    qreal gap = 0;
};

CalendarFrame calendarFrame(const QRectF& area, const ProgressStyle& style)
{
    const qreal s = style.scale;
    CalendarFrame f;
    f.font = progressFont(style.families, 12 * s);
    const QFontMetricsF fm(f.font);
    const qreal labelWidth = fm.horizontalAdvance(u'日') + 8 * s;
    const qreal top = fm.height() + 4 * s;
    const qreal legend = fm.height() + 12 * s;
    f.pitch = std::max<qreal>(1, std::min((area.width() - labelWidth) / kCalendarWeeks,
                                          (area.height() - top - legend) / 7));
    f.gap = std::max<qreal>(1, f.pitch * 0.16);
    f.grid =
        QRectF(area.left() + labelWidth, area.top() + top, f.pitch * kCalendarWeeks, f.pitch * 7);
    return f;
}

QRectF cellRect(const CalendarFrame& f, const PracticeCalendar& calendar, QDate day)
{
    const qint64 i = calendar.firstDay.daysTo(day);
    if (!day.isValid() || i < 0 || day > calendar.today || i >= 7 * kCalendarWeeks)
        return {};
    return QRectF(f.grid.left() + qreal(i / 7) * f.pitch, f.grid.top() + qreal(i % 7) * f.pitch,
                  f.pitch - f.gap, f.pitch - f.gap);
}

} // namespace

QStringList songFamilies()
{
    return {QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("AR PL UMing CN"),
            QStringLiteral("Noto Serif CJK SC"), QStringLiteral("WenQuanYi Zen Hei")};
}

QStringList kaiFamilies()
{
    return {QStringLiteral("楷体"), QStringLiteral("KaiTi"), QStringLiteral("AR PL UKai CN"),
            QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Zen Hei")};
}

QStringList heiFamilies()
{
    return {QStringLiteral("黑体"), QStringLiteral("SimHei"), QStringLiteral("WenQuanYi Zen Hei"),
            QStringLiteral("Noto Sans CJK SC"), QStringLiteral("AR PL UMing CN")};
}

QFont progressFont(const QStringList& families, qreal pixelSize, int weight)
{
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(std::max(1, qRound(pixelSize)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

QColor groupColour(int group)
{
    // Distinct hues first for the single pairs, darker ones for the ballads and the full text.
    static const QColor colours[kLineGroupCount] = {
        {230, 80, 60},  {240, 150, 30}, {200, 170, 0},  {60, 170, 70}, {30, 160, 170},
        {50, 110, 210}, {130, 80, 200}, {200, 70, 160}, {120, 90, 50}, {30, 30, 30},
    };
    return group >= 1 && group <= kLineGroupCount ? colours[group - 1] : QColor(Qt::gray);
}

QString groupName(int group)
{
    const std::optional<GroupCode> code = GroupCode::fromNumber(group);
    return code ? lineGroupFor(*code).name : QString();
}

QPointF knownChartPoint(const QRectF& area, const KnownSeries& series, QDate day, int known,
                        const ProgressStyle& style)
{
    const ChartFrame f = chartFrame(area, series, style);
    return {f.x(day), f.y(known)};
}

void paintKnownChart(QPainter& painter, const QRectF& area, const KnownSeries& series,
                     const ProgressStyle& style)
{
    const qreal s = style.scale;
    const ChartFrame f = chartFrame(area, series, style);
    const QFontMetricsF fm(f.font, painter.device());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(f.font);

    // Grid and the count axis.
    for (int v = 0; v <= f.yMax; v += f.yStep) {
        const qreal y = f.y(v);
        painter.setPen(QPen(v == 0 ? kAxisColour : kGridColour, std::max<qreal>(1, s)));
        painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        painter.setPen(kTextColour);
        painter.drawText(QRectF(area.left(), y - fm.height() / 2,
                                f.plot.left() - area.left() - 6 * s, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
    }
    painter.setPen(QPen(kAxisColour, std::max<qreal>(1, s)));
    painter.drawLine(f.plot.bottomLeft(), f.plot.topLeft());

    // Dates at a regular step back from today, at most seven of them.
    const qint64 span = f.x1 - f.x0;
    qint64 step = 1;
    for (const qint64 candidate : {1, 2, 3, 7, 14, 28, 56, 91, 182, 364, 728}) {
        step = candidate;
        if (span / candidate <= 6)
            break;
    }
    const bool withYear = QDate::fromJulianDay(f.x0).year() != QDate::fromJulianDay(f.x1).year();
    for (qint64 day = f.x1; day >= f.x0; day -= step) {
        const QDate date = QDate::fromJulianDay(day);
        const QString text = dayLabel(date, withYear);
        const qreal w = fm.horizontalAdvance(text);
        const qreal x = std::clamp(f.x(date) - w / 2, area.left(), area.right() - w);
        painter.setPen(kTextColour);
        painter.drawText(QPointF(x, f.plot.bottom() + 6 * s + fm.ascent()), text);
        painter.setPen(QPen(kAxisColour, std::max<qreal>(1, s)));
        painter.drawLine(QPointF(f.x(date), f.plot.bottom()),
                         QPointF(f.x(date), f.plot.bottom() + 4 * s));
    }
    painter.setPen(kTextColour);

    if (f.groups.isEmpty()) {
        painter.drawText(f.plot, Qt::AlignCenter, QStringLiteral("还没有已会朗读的记录"));
        painter.restore();
        return;
    }

    // The lines, the full text last so the summary line lies on top; the pieces recited from
    // memory dashed in the group's colour.
    const auto drawable = [&series](int line) {
        const int group = line > kLineGroupCount ? line - kLineGroupCount : line;
        return line > kLineGroupCount ? !series.recited[group].empty()
                                      : !series.groups[group].empty();
    };
    for (int line = 1; line <= 2 * kLineGroupCount; ++line) {
        const int group = line > kLineGroupCount ? line - kLineGroupCount : line;
        if (!f.groups.contains(group) || !drawable(line))
            continue;
        // Steps closer than the line is wide merge into one, keeping the last count: they could
        // not be told apart, and years of daily changes draw as fast as a few weeks'.
        const qreal width = 3 * s;
        const bool recited = line > kLineGroupCount;
        const std::vector<KnownPoint>& points =
            recited ? series.recited[group] : series.groups[group];
        qreal x = f.x(points.front().day);
        qreal y = f.y(points.front().known);
        QPainterPath path(QPointF(x, y));
        for (size_t i = 1; i < points.size(); ++i) {
            const qreal nextX = f.x(points[i].day);
            const qreal nextY = f.y(points[i].known);
            if (nextX - x >= width || i + 1 == points.size()) {
                path.lineTo(x, y);
                path.lineTo(nextX, y);
                x = nextX;
            }
            y = nextY;
        }
        path.lineTo(x, y);
        painter.setPen(QPen(groupColour(group), width, recited ? Qt::DashLine : Qt::SolidLine,
                            recited ? Qt::FlatCap : Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(groupColour(group));
        painter.drawEllipse(QPointF(f.x(points.back().day), f.y(points.back().known)), 4.5 * s,
                            4.5 * s);
    }

    // Legend: swatch, name and today's count.
    const qreal row = std::min(fm.height() * 1.45, f.legend.height() / f.groups.size());
    qreal y = f.legend.top();
    for (const int group : f.groups) {
        const qreal mid = y + row / 2;
        painter.setPen(QPen(groupColour(group), 3 * s, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(f.legend.left(), mid), QPointF(f.legend.left() + 18 * s, mid));
        painter.setPen(kTextColour);
        painter.drawText(QRectF(f.legend.left() + 24 * s, y, f.legend.width() - 24 * s, row),
                         Qt::AlignLeft | Qt::AlignVCenter, legendText(series, group));
        y += row;
    }
    painter.restore();
}

QColor calendarColour(int minutes)
{
    if (minutes <= 0)
        return {230, 230, 230};
    if (minutes < 10)
        return {197, 232, 183};
    if (minutes < 20)
        return {143, 208, 122};
    if (minutes < 30)
        return {69, 168, 69};
    return {27, 122, 46};
}

QRectF calendarCellRect(const QRectF& area, const PracticeCalendar& calendar, QDate day,
                        const ProgressStyle& style)
{
    return cellRect(calendarFrame(area, style), calendar, day);
}

void paintPracticeCalendar(QPainter& painter, const QRectF& area, const PracticeCalendar& calendar,
                           const ProgressStyle& style)
{
    const qreal s = style.scale;
    const CalendarFrame f = calendarFrame(area, style);
    const QFontMetricsF fm(f.font, painter.device());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(f.font);
    painter.setPen(kTextColour);

    static const char16_t* const weekdays[] = {u"一", u"", u"三", u"", u"五", u"", u"日"};
    for (int row = 0; row < 7; ++row) {
        painter.drawText(QRectF(area.left(), f.grid.top() + row * f.pitch,
                                f.grid.left() - area.left() - 6 * s, f.pitch - f.gap),
                         Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf16(weekdays[row]));
    }
    // A month's name above the week that holds its first day (and above the first week).
    for (int week = 0; week < kCalendarWeeks; ++week) {
        const QDate monday = calendar.firstDay.addDays(7 * week);
        QDate labelled;
        for (int d = 0; d < 7; ++d) {
            if (monday.addDays(d).day() == 1)
                labelled = monday.addDays(d);
        }
        if (week == 0 && !labelled.isValid()) {
            const QDate next = monday.addDays(7);
            bool nextStartsMonth = false;
            for (int d = 0; d < 7; ++d)
                nextStartsMonth = nextStartsMonth || next.addDays(d).day() == 1;
            if (!nextStartsMonth)
                labelled = monday;
        }
        if (labelled.isValid())
            painter.drawText(
                QPointF(f.grid.left() + week * f.pitch, f.grid.top() - 4 * s - fm.descent()),
                QStringLiteral("%1月").arg(labelled.month()));
    }

    const qreal radius = f.pitch * 0.15;
    for (QDate day = calendar.firstDay; day <= calendar.today; day = day.addDays(1)) {
        const QRectF cell = cellRect(f, calendar, day);
        if (cell.isEmpty())
            continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(calendarColour(calendar.minutesOn(day)));
        painter.drawRoundedRect(cell, radius, radius);
    }
    const QRectF todayCell = cellRect(f, calendar, calendar.today);
    if (!todayCell.isEmpty()) {
        painter.setPen(QPen(QColor(235, 120, 0), std::max<qreal>(1.5, 2.5 * s)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(todayCell, radius, radius);
    }

    // Legend: what the greens mean, in minutes a day.
    painter.setPen(kTextColour);
    const qreal swatch = std::min(f.pitch * 0.7, fm.height());
    const qreal baseline = f.grid.bottom() + 8 * s + fm.ascent();
    qreal x = f.grid.left();
    const QString caption = QStringLiteral("每天练习（分钟）");
    painter.drawText(QPointF(x, baseline), caption);
    x += fm.horizontalAdvance(caption) + 6 * s;
    const struct
    {
        int minutes;
        const char* label;
    } steps[] = {{0, "0"}, {1, "1+"}, {10, "10+"}, {20, "20+"}, {30, "30+"}};
    for (const auto& step : steps) {
        const QRectF box(x, baseline - fm.ascent() + (fm.height() - swatch) / 2 - fm.descent() / 2,
                         swatch, swatch);
        painter.setPen(Qt::NoPen);
        painter.setBrush(calendarColour(step.minutes));
        painter.drawRoundedRect(box, radius, radius);
        painter.setPen(kTextColour);
        x += swatch + 3 * s;
        painter.drawText(QPointF(x, baseline), QString::fromLatin1(step.label));
        x += fm.horizontalAdvance(QString::fromLatin1(step.label)) + 10 * s;
    }
    painter.restore();
}

} // namespace yd
