#include "core/progress/progress_report.h"

#include "core/common/platform_files.h"

#include "core/common/app_folder.h"
#include "core/common/records.h"
#include "core/common/safe_name.h"
#include "core/progress/progress_painter.h"
#include "core/reader/bookshelf.h"
#include "core/reader/volume_text.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace yd {

namespace {

const QColor kInk(50, 50, 50);
const QColor kMutedInk(110, 110, 110);
const QColor kAwardRed(198, 40, 40);
const QColor kGold(212, 160, 23);
const QColor kPaper(255, 250, 236);
const QColor kRule(210, 210, 210);

// The summary page has room for this many volumes in its table and two in its charts; a child
// who worked in more sees the ones with most known.
constexpr size_t kTableRows = 6;
constexpr size_t kCharts = 2;

// The volumes most worth showing, at most `count`, in the report's own order: those with most
// known pieces, the primer's first where the numbers are equal.
std::vector<const VolumeReport*> shownVolumes(const ProgressReport& r, size_t count)
{
    std::vector<const VolumeReport*> shown;
    for (const VolumeReport& v : r.volumes)
        shown.push_back(&v);
    if (shown.size() <= count)
        return shown;
    std::stable_sort(shown.begin(), shown.end(), [](const VolumeReport* a, const VolumeReport* b) {
        return a->mastered.size() > b->mastered.size();
    });
    shown.resize(count);
    std::stable_sort(shown.begin(), shown.end(),
                     [&r](const VolumeReport* a, const VolumeReport* b) {
                         return a - r.volumes.data() < b - r.volumes.data();
                     });
    return shown;
}

QString chineseDate(QDate day)
{
    return QStringLiteral("%1年%2月%3日").arg(day.year()).arg(day.month()).arg(day.day());
}

// Lengths on the page: millimetres and points, in the device's pixels.
struct Page
{
    qreal dpi = 300;
    qreal width = 0;
    qreal height = 0;

    qreal mm(qreal v) const { return v * dpi / 25.4; }
    QFont font(const QStringList& families, qreal points, int weight = QFont::Normal) const
    {
        return progressFont(families, points * dpi / 72, weight);
    }
    ProgressStyle style(const QStringList& families) const { return {families, dpi / 96 * 0.85}; }
};

Page pageOf(const QPagedPaintDevice& device)
{
    return {qreal(device.logicalDpiX()), qreal(device.width()), qreal(device.height())};
}

QPainterPath starPath(QPointF centre, qreal outer, qreal inner)
{
    QPainterPath path;
    for (int i = 0; i < 10; ++i) {
        const qreal r = i % 2 ? inner : outer;
        const qreal a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        const QPointF p(centre.x() + r * std::cos(a), centre.y() + r * std::sin(a));
        if (i == 0)
            path.moveTo(p);
        else
            path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

void paintFlower(QPainter& p, QPointF centre, qreal r)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    for (int i = 0; i < 5; ++i) {
        const qreal a = -std::numbers::pi / 2 + i * 2 * std::numbers::pi / 5;
        p.drawEllipse(
            QPointF(centre.x() + r * 0.55 * std::cos(a), centre.y() + r * 0.55 * std::sin(a)),
            r * 0.45, r * 0.45);
    }
    p.setBrush(kAwardRed);
    p.drawEllipse(centre, r * 0.3, r * 0.3);
}

void paintMedal(QPainter& p, QPointF centre, qreal r)
{
    p.setPen(Qt::NoPen);
    // Two ribbon tails behind the disc.
    p.setBrush(kAwardRed);
    for (const int side : {-1, 1}) {
        QPainterPath ribbon;
        ribbon.moveTo(centre.x() + side * r * 0.15, centre.y());
        ribbon.lineTo(centre.x() + side * r * 0.75, centre.y() + r * 1.7);
        ribbon.lineTo(centre.x() + side * r * 0.45, centre.y() + r * 1.5);
        ribbon.lineTo(centre.x() + side * r * 0.25, centre.y() + r * 1.85);
        ribbon.lineTo(centre.x() - side * r * 0.2, centre.y() + r * 0.2);
        ribbon.closeSubpath();
        p.drawPath(ribbon);
    }
    p.setBrush(kGold);
    p.drawEllipse(centre, r, r);
    p.setPen(QPen(QColor(255, 236, 160), r * 0.06));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, r * 0.82, r * 0.82);
    p.setPen(Qt::NoPen);
    p.setBrush(kAwardRed);
    p.drawPath(starPath(centre, r * 0.62, r * 0.26));
}

// The avatar, or a coloured disc with the name's first character.
void paintAvatar(QPainter& p, const QRectF& box, const ProgressReport& r, const Page& page)
{
    QPainterPath clip;
    clip.addRoundedRect(box, box.width() * 0.12, box.width() * 0.12);
    p.save();
    if (!r.avatar.isNull()) {
        p.setClipPath(clip);
        const QImage picture = r.avatar;
        QRectF source(QPointF(0, 0), picture.size());
        // Fill the square, cutting the longer side.
        if (source.width() > source.height())
            source.adjust((source.width() - source.height()) / 2, 0,
                          -(source.width() - source.height()) / 2, 0);
        else
            source.adjust(0, (source.height() - source.width()) / 2, 0,
                          -(source.height() - source.width()) / 2);
        p.drawImage(box, picture, source);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 224, 178));
        p.drawPath(clip);
        p.setPen(kAwardRed);
        p.setFont(page.font(kaiFamilies(), 40, QFont::Bold));
        p.drawText(box, Qt::AlignCenter, r.playerName.left(1));
    }
    p.restore();
}

void paintSectionTitle(QPainter& p, const Page& page, qreal x, qreal& y, const QString& title)
{
    p.setPen(kInk);
    p.setFont(page.font(heiFamilies(), 13, QFont::Bold));
    const QFontMetricsF fm(p.font(), p.device());
    p.drawText(QPointF(x, y + fm.ascent()), title);
    y += fm.height() + page.mm(2.5);
}

void paintSummary(QPainter& p, const Page& page, const ProgressReport& r)
{
    const qreal margin = page.mm(16);
    const qreal left = margin;
    const qreal width = page.width - 2 * margin;
    qreal y = margin;

    // Who and when.
    const qreal avatarSize = page.mm(30);
    paintAvatar(p, QRectF(left, y, avatarSize, avatarSize), r, page);
    const qreal textLeft = left + avatarSize + page.mm(7);
    p.setPen(kInk);
    p.setFont(page.font(kaiFamilies(), 24, QFont::Bold));
    QFontMetricsF fm(p.font(), p.device());
    p.drawText(QPointF(textLeft, y + fm.ascent()), r.playerName + QStringLiteral(" 的成长记录"));
    qreal ty = y + fm.height() + page.mm(2);
    p.setFont(page.font(songFamilies(), 11));
    fm = QFontMetricsF(p.font(), p.device());
    p.setPen(kMutedInk);
    p.drawText(QPointF(textLeft, ty + fm.ascent()),
               QStringLiteral("《韵对晨读》  打印日期：") + chineseDate(r.date));
    ty += fm.height() + page.mm(2);
    p.setPen(kInk);
    p.setFont(page.font(heiFamilies(), 12));
    fm = QFontMetricsF(p.font(), p.device());
    p.drawText(QPointF(textLeft, ty + fm.ascent()),
               QStringLiteral("已会朗读 %1 首    背会 %2 首    练习 %3 天    连续练习 %4 天")
                   .arg(r.masteredCount())
                   .arg(r.recitedCount())
                   .arg(r.calendar.practiceDays)
                   .arg(r.calendar.streak));
    y += avatarSize + page.mm(5);
    p.setPen(QPen(kRule, page.mm(0.3)));
    p.drawLine(QPointF(left, y), QPointF(left + width, y));
    y += page.mm(5);

    // Pieces known per volume and line group; the last column counts pieces known in any.
    const std::vector<const VolumeReport*> rows = shownVolumes(r, kTableRows);
    const bool longNames = std::any_of(rows.begin(), rows.end(),
                                       [](const VolumeReport* v) { return !v->volume.isPrimer(); });
    paintSectionTitle(p, page, left, y,
                      longNames ? QStringLiteral("已会朗读（每种读法）")
                                : QStringLiteral("已会朗读（每种读法每卷 45 首）"));
    const qreal firstColumn = page.mm(longNames ? 30 : 16);
    const qreal lastColumn = page.mm(20);
    const qreal column = (width - firstColumn - lastColumn) / kLineGroupCount;
    const qreal headerHeight = page.mm(9);
    const qreal rowHeight = page.mm(10);
    auto columnRect = [&](int c, qreal top, qreal height) {
        if (c == 0)
            return QRectF(left, top, firstColumn, height);
        if (c <= kLineGroupCount)
            return QRectF(left + firstColumn + (c - 1) * column, top, column, height);
        return QRectF(left + firstColumn + kLineGroupCount * column, top, lastColumn, height);
    };
    p.setFont(page.font(songFamilies(), 8.5));
    p.setPen(kInk);
    for (int group = 1; group <= kLineGroupCount; ++group)
        p.drawText(columnRect(group, y, headerHeight), Qt::AlignCenter, groupName(group));
    p.drawText(columnRect(kLineGroupCount + 1, y, headerHeight), Qt::AlignCenter,
               QStringLiteral("已会篇目"));
    for (size_t row = 0; row < rows.size(); ++row) {
        const VolumeReport& volume = *rows[row];
        const qreal top = y + headerHeight + qreal(row) * rowHeight;
        p.setFont(page.font(songFamilies(), volume.volume.isPrimer() ? 11 : 8));
        p.setPen(kInk);
        p.drawText(columnRect(0, top, rowHeight), Qt::AlignCenter | Qt::TextWordWrap, volume.name);
        p.setFont(page.font(heiFamilies(), 13));
        for (int c = 1; c <= kLineGroupCount + 1; ++c) {
            const int known = c <= kLineGroupCount
                                  ? (volume.statuses[c] ? knownCount(*volume.statuses[c]) : 0)
                                  : int(volume.mastered.size());
            const QRectF cell =
                columnRect(c, top, rowHeight)
                    .adjusted(page.mm(0.4), page.mm(0.4), -page.mm(0.4), -page.mm(0.4));
            // Greener the more of the volume is known.
            const qreal share = known / qreal(kPiecesPerVolume);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(1 - 0.55 * share, 1 - 0.2 * share, 1 - 0.55 * share));
            p.drawRect(cell);
            p.setPen(known > 0 ? kInk : kMutedInk);
            p.drawText(cell, Qt::AlignCenter, QString::number(known));
        }
    }
    y += headerHeight + qreal(std::max<size_t>(rows.size(), 2)) * rowHeight + page.mm(7);

    // Practice: the calendar and the streak.
    paintSectionTitle(p, page, left, y, QStringLiteral("练习"));
    p.setFont(page.font(songFamilies(), 11));
    fm = QFontMetricsF(p.font(), p.device());
    p.setPen(kInk);
    p.drawText(QPointF(left, y + fm.ascent()), QStringLiteral("练习天数：共 %1 天，近 %2 周 %3 天")
                                                   .arg(r.calendar.practiceDays)
                                                   .arg(kCalendarWeeks)
                                                   .arg(r.calendar.windowDays));
    y += fm.height() + page.mm(3);
    const qreal calendarHeight = page.mm(58);
    paintPracticeCalendar(p, QRectF(left, y, page.mm(122), calendarHeight), r.calendar,
                          page.style(songFamilies()));
    const QRectF streakBox(left + page.mm(130), y + page.mm(4), width - page.mm(130), page.mm(44));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 243, 224));
    p.drawRoundedRect(streakBox, page.mm(3), page.mm(3));
    p.setPen(QColor(230, 110, 0));
    p.setFont(page.font(heiFamilies(), 12));
    p.drawText(streakBox.adjusted(0, page.mm(3), 0, 0), Qt::AlignHCenter | Qt::AlignTop,
               QStringLiteral("连续练习"));
    p.setFont(page.font(heiFamilies(), 40, QFont::Bold));
    p.drawText(streakBox, Qt::AlignCenter, QString::number(r.calendar.streak));
    p.setFont(page.font(heiFamilies(), 12));
    p.drawText(streakBox.adjusted(0, 0, 0, -page.mm(3)), Qt::AlignHCenter | Qt::AlignBottom,
               QStringLiteral("天"));
    y += calendarHeight + page.mm(4);

    // Pieces known over time, one chart per volume.
    paintSectionTitle(p, page, left, y, QStringLiteral("已会朗读的变化"));
    const qreal footer = page.mm(8);
    const qreal chartsHeight = page.height - margin - footer - y;
    const qreal chartHeight = chartsHeight / qreal(kCharts);
    const std::vector<const VolumeReport*> charts = shownVolumes(r, kCharts);
    const qreal label = page.mm(charts.empty() || charts.front()->volume.isPrimer() ? 14 : 24);
    for (size_t i = 0; i < charts.size(); ++i) {
        const qreal top = y + qreal(i) * chartHeight;
        p.setFont(page.font(songFamilies(), charts[i]->volume.isPrimer() ? 11 : 9, QFont::Bold));
        p.setPen(kInk);
        p.drawText(QRectF(left, top, label, chartHeight - page.mm(4)),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, charts[i]->name);
        paintKnownChart(p, QRectF(left + label, top, width - label, chartHeight - page.mm(4)),
                        charts[i]->known, page.style(songFamilies()));
    }

    if (!r.note.isEmpty()) {
        p.setFont(page.font(songFamilies(), 8));
        p.setPen(kMutedInk);
        p.drawText(QRectF(left, page.height - margin - footer, width, footer),
                   Qt::AlignLeft | Qt::AlignBottom, r.note);
    }
}

QString masteredText(const ProgressReport& r)
{
    QStringList lines;
    const bool withHeadings = r.masteredCount() <= 6;
    for (const VolumeReport& volume : r.volumes) {
        const std::vector<int>& pieces = volume.mastered;
        if (pieces.empty())
            continue;
        if (withHeadings && volume.headings.size() == qsizetype(pieces.size())) {
            QStringList named;
            for (size_t i = 0; i < pieces.size(); ++i)
                named << QStringLiteral("第 %1 首《%2》")
                             .arg(pieces[i])
                             .arg(volume.headings[qsizetype(i)]);
            lines << volume.name + QStringLiteral("：") + named.join(QStringLiteral("、"));
        } else {
            lines << volume.name + QStringLiteral("：第 ") + pieceRanges(pieces) +
                         QStringLiteral(" 首");
        }
    }
    return lines.join(u'\n');
}

void paintAward(QPainter& p, const Page& page, const ProgressReport& r)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(0, 0, page.width, page.height), kPaper);
    // A red frame with a thin gold one inside, flowers in the corners.
    const QRectF outer(page.mm(9), page.mm(9), page.width - page.mm(18), page.height - page.mm(18));
    p.setPen(QPen(kAwardRed, page.mm(2.4)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(outer, page.mm(4), page.mm(4));
    const QRectF inner = outer.adjusted(page.mm(4.5), page.mm(4.5), -page.mm(4.5), -page.mm(4.5));
    p.setPen(QPen(kGold, page.mm(0.8)));
    p.drawRoundedRect(inner, page.mm(2.5), page.mm(2.5));
    for (const QPointF corner :
         {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()})
        paintFlower(p, corner, page.mm(5));

    // The title between two gold stars.
    p.setPen(kAwardRed);
    p.setFont(page.font(kaiFamilies(), 66, QFont::Bold));
    QFontMetricsF fm(p.font(), p.device());
    const QString title = QStringLiteral("奖　状");
    const qreal titleTop = page.mm(22);
    const QRectF titleBox(0, titleTop, page.width, fm.height());
    p.drawText(titleBox, Qt::AlignHCenter | Qt::AlignTop, title);
    const qreal titleHalf = fm.horizontalAdvance(title) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    for (const int side : {-1, 1}) {
        const QPointF centre(page.width / 2 + side * (titleHalf + page.mm(14)),
                             titleBox.center().y());
        p.drawPath(starPath(centre, page.mm(7), page.mm(2.9)));
    }

    // The words, as one block in the middle of the space between the title and the date.
    const qreal left = page.mm(42);
    const qreal right = page.width - page.mm(42);
    const int count = r.masteredCount();
    struct Paragraph
    {
        QFont font;
        QColor colour;
        QString text;
        qreal indent = 0;
        qreal spaceAfter = 0;
        qreal height = 0;
    };
    QList<Paragraph> paragraphs;
    paragraphs.append({page.font(kaiFamilies(), 34, QFont::Bold), kInk,
                       r.playerName + QStringLiteral(" 小朋友："), 0, page.mm(4)});
    const QFont body = page.font(kaiFamilies(), 26);
    const qreal indent = QFontMetricsF(body, p.device()).horizontalAdvance(u'字') * 2;
    paragraphs.append({body, kInk,
                       count > 0
                           ? QStringLiteral("你认真朗读《韵对晨读》，已经学会了 %1 首：").arg(count)
                           : QStringLiteral("你认真练习《韵对晨读》，已经练习了 %1 天，继续加油！")
                                 .arg(r.calendar.practiceDays),
                       indent, page.mm(3)});
    if (count > 0)
        paragraphs.append({page.font(kaiFamilies(), 20), QColor(30, 110, 40), masteredText(r),
                           indent, page.mm(4)});
    if (const int recited = r.recitedCount(); recited > 0)
        paragraphs.append({body, kInk, QStringLiteral("还能不看课文背出 %1 首！").arg(recited),
                           indent, page.mm(3)});
    paragraphs.append({body, kInk, QStringLiteral("特发此状，以资鼓励！"), indent, 0});

    const qreal top = titleBox.bottom() + page.mm(6);
    const qreal bottom = inner.bottom() - page.mm(30);
    qreal total = 0;
    for (Paragraph& para : paragraphs) {
        const QRectF box(0, 0, right - left - para.indent, bottom - top);
        para.height = std::min(box.height() / 2, QFontMetricsF(para.font, p.device())
                                                     .boundingRect(box, Qt::TextWordWrap, para.text)
                                                     .height());
        total += para.height + para.spaceAfter;
    }
    qreal y = top + std::max<qreal>(0, (bottom - top - total) / 2);
    for (const Paragraph& para : paragraphs) {
        p.setFont(para.font);
        p.setPen(para.colour);
        p.drawText(QRectF(left + para.indent, y, right - left - para.indent, para.height),
                   Qt::TextWordWrap, para.text);
        y += para.height + para.spaceAfter;
    }

    p.setPen(kInk);
    p.setFont(page.font(kaiFamilies(), 22));
    fm = QFontMetricsF(p.font(), p.device());
    const qreal dateBaseline = inner.bottom() - page.mm(16);
    const QString date = chineseDate(r.date);
    p.drawText(QPointF(right - fm.horizontalAdvance(date), dateBaseline), date);
    paintMedal(p, QPointF(left + page.mm(14), inner.bottom() - page.mm(34)), page.mm(12));
}

} // namespace

int ProgressReport::masteredCount() const
{
    int count = 0;
    for (const VolumeReport& v : volumes)
        count += int(v.mastered.size());
    return count;
}

int ProgressReport::recitedCount() const
{
    int count = 0;
    for (const VolumeReport& v : volumes)
        count += int(v.recited.size());
    return count;
}

std::vector<int> masteredPieces(const GroupStatuses& statuses)
{
    std::vector<int> pieces;
    for (int piece = 1; piece <= kPiecesPerVolume; ++piece) {
        for (int group = 1; group <= kLineGroupCount; ++group) {
            if (statuses[group] && (*statuses[group])[piece] == kStatusKnown) {
                pieces.push_back(piece);
                break;
            }
        }
    }
    return pieces;
}

QString pieceRanges(const std::vector<int>& pieces)
{
    QStringList parts;
    for (size_t i = 0; i < pieces.size();) {
        size_t end = i;
        while (end + 1 < pieces.size() && pieces[end + 1] == pieces[end] + 1)
            ++end;
        if (end - i >= 2) {
            parts << QStringLiteral("%1–%2").arg(pieces[i]).arg(pieces[end]);
        } else {
            for (size_t j = i; j <= end; ++j)
                parts << QString::number(pieces[j]);
        }
        i = end + 1;
    }
    return parts.join(QStringLiteral("、"));
}

ProgressReport gatherProgressReport(const AppFolder& appFolder, const QString& playerName,
                                    const QDateTime& now)
{
    ProgressReport r;
    r.playerName = trimBlanks(playerName);
    const QDateTime local = now.toLocalTime();
    r.date = local.date();
    if (!AppFolder::journalName(r.playerName))
        return r;
    const Journal journal = loadJournal(appFolder, r.playerName, journalTime(local));
    r.hasData = journal.exists;
    for (const Volume volume : volumesInUse(appFolder)) {
        VolumeReport v;
        v.volume = volume;
        v.statuses = readGroupStatuses(appFolder, r.playerName, volume);
        bool hasFiles = false;
        for (int group = 1; group <= kLineGroupCount; ++group)
            hasFiles = hasFiles || v.statuses[group].has_value();
        const bool inJournal =
            std::any_of(journal.entries.begin(), journal.entries.end(),
                        [volume](const JournalEntry& e) { return e.volume == volume; });
        // Another book's volume counts once the child has worked in it.
        if (!volume.isPrimer() && !hasFiles && !inJournal)
            continue;
        r.hasData = r.hasData || hasFiles;
        v.name = volumeLongName(appFolder, volume);
        v.known = knownSeries(journal, volume, v.statuses, r.date);
        v.mastered = masteredPieces(v.statuses);
        v.recited = recitedPieces(journal, volume);
        for (const int piece : v.mastered) {
            if (v.mastered.size() > 6)
                break;
            const PieceText text = readPiece(appFolder, volume, piece);
            if (text.outcome != PieceText::Outcome::Loaded)
                break;
            v.headings << trimBlanks(text.fields.value(1));
        }
        r.volumes.push_back(std::move(v));
    }
    r.calendar = practiceCalendar(journal, r.date);
    r.note = journalNote(journal);
    if (isSafeFileNamePart(r.playerName))
        r.avatar =
            QImage(appFolder.avatarFile(r.playerName, QStringLiteral(".jpg")).value_or(QString()));
    return r;
}

bool paintProgressReport(QPagedPaintDevice& device, const ProgressReport& report)
{
    device.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    paintSummary(painter, pageOf(device), report);
    device.setPageOrientation(QPageLayout::Landscape);
    if (!device.newPage())
        return false;
    paintAward(painter, pageOf(device), report);
    return painter.end();
}

WriteResult writeProgressReport(const AppFolder& appFolder, const QString& playerName,
                                const QDateTime& now, const QString& pdfFile)
{
    if (!AppFolder::journalName(playerName))
        return {WriteError::Kind::Refused, QStringLiteral("the name cannot be a file name")};
    const ProgressReport report = gatherProgressReport(appFolder, playerName, now);
    if (!report.hasData)
        return {WriteError::Kind::NotFound, QStringLiteral("no status files and no journal")};
    QSaveFile file(pdfFile);
    const auto failed = [&file] {
        return WriteResult(fileErrorKind(file.error(), file.errorString()), file.errorString());
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    {
        QPdfWriter writer(&file);
        writer.setResolution(300);
        writer.setTitle(report.playerName + QStringLiteral(" 的成长记录"));
        writer.setCreator(QStringLiteral("韵对晨读"));
        if (!paintProgressReport(writer, report)) {
            file.cancelWriting();
            return {WriteError::Kind::Other, QStringLiteral("the report could not be drawn")};
        }
    }
    if (!file.commit())
        return failed();
    return {};
}

} // namespace yd
