#include "core/progress/class_progress.h"

#include "core/reader/bookshelf.h"
#include "core/reader/volume_text.h"

#include "core/common/platform_files.h"
#include "core/common/text_file.h"
#include "core/progress/growth.h"
#include "core/progress/journal.h"
#include "core/progress/progress_painter.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace yd {

namespace {

QByteArray readJournalBytes(const AppFolder& folder, const Player& player)
{
    const std::optional<QString> path = folder.journalFile(player.name());
    if (!path || !isRegularFile(*path))
        return {};
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Recitations are journal lines "time,volume,group,piece,recite,,ok|again"; the latest judgement
// of a piece counts, in whichever line group it was recited.
void readRecitations(const QByteArray& journal, Volume volume,
                     std::array<bool, kPiecesPerVolume + 1>& recited)
{
    qsizetype start = 0;
    while (start < journal.size()) {
        qsizetype end = journal.indexOf('\n', start);
        if (end < 0)
            end = journal.size();
        const QByteArray line = journal.mid(start, end - start).trimmed();
        start = end + 1;
        if (!line.contains(",recite,"))
            continue;
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() != 7 || fields.at(4) != "recite" ||
            volumeFromTag(QString::fromLatin1(fields.at(1).trimmed())) != volume)
            continue;
        bool ok = false;
        const int piece = fields.at(3).toInt(&ok);
        if (ok && piece >= 1 && piece <= kPiecesPerVolume)
            recited[piece] = fields.at(6) == "ok";
    }
}

QString statusWord(int code)
{
    switch (code) {
    case kStatusKnown:
        return u"已会"_s;
    case kStatusLearning:
        return u"正在"_s;
    default:
        return u"等待"_s;
    }
}

// Later in the sort is nearer to knowing the piece.
int distanceFromKnowing(int code)
{
    return code == kStatusKnown ? 2 : code == kStatusLearning ? 1 : 0;
}

QByteArray csvField(QString text)
{
    if (!text.isEmpty() && QStringView(u"=+-@").contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') ||
        text.contains(u'\r')) {
        text.replace(u"\""_s, u"\"\""_s);
        text = u'"' + text + u'"';
    }
    return text.toUtf8();
}

QString dayText(QDate day)
{
    return day.isValid() ? day.toString(u"yyyy-MM-dd"_s) : QString();
}

} // namespace

ClassProgress loadClassProgress(const AppFolder& folder, const QList<Player>& children,
                                Volume volume, int group, QDate today)
{
    ClassProgress progress;
    progress.volume = volume;
    progress.volumeName = bookTitle(volume.book()) + u' ' + yd::volumeName(folder, volume);
    progress.pieceCount = int(volumeShape(folder, volume).size());
    progress.group = group;
    progress.today = today;
    const JournalTime now = journalTime(today.addDays(1));
    const std::optional<GroupCode> code = GroupCode::fromNumber(group);
    for (const Player& player : children) {
        ChildProgress row;
        row.player = player;
        if (const std::optional<QString> path =
                code ? folder.statusFile(volume, player.name(), *code) : std::nullopt)
            row.status = readStatusFile(*path);
        else
            row.status.fill(kStatusWaiting);
        row.known = knownCount(row.status);
        const QByteArray bytes = readJournalBytes(folder, player);
        if (!bytes.isEmpty()) {
            const Journal journal = parseJournal(bytes, now);
            row.streak = practiceCalendar(journal, today).streak;
            for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
                if (it->event == JournalEvent::Record || it->event == JournalEvent::Practice) {
                    row.lastPractice = journalDay(it->time);
                    break;
                }
            }
            readRecitations(bytes, volume, row.recited);
        }
        progress.children.push_back(std::move(row));
    }
    return progress;
}

void sortByName(std::vector<ChildProgress>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const ChildProgress& a, const ChildProgress& b) {
        return QString::localeAwareCompare(a.player.name(), b.player.name()) < 0;
    });
}

void sortByPiece(std::vector<ChildProgress>& rows, int piece)
{
    if (piece < 1 || piece > kPiecesPerVolume)
        return;
    std::stable_sort(
        rows.begin(), rows.end(), [piece](const ChildProgress& a, const ChildProgress& b) {
            return distanceFromKnowing(a.status[piece]) < distanceFromKnowing(b.status[piece]);
        });
}

QString cellText(const ChildProgress& child, int piece)
{
    return statusWord(child.status[piece]) + (child.recited[piece] ? u"★"_s : QString());
}

QByteArray classReportCsv(const ClassProgress& progress)
{
    QByteArray out = "\xEF\xBB\xBF";
    QList<QByteArray> header{csvField(u"名字"_s), csvField(u"已会"_s), csvField(u"连续天数"_s),
                             csvField(u"最近练习"_s)};
    for (int piece = 1; piece <= progress.pieceCount; ++piece)
        header << csvField(u"第%1首"_s.arg(piece));
    out += header.join(',') + "\r\n";
    for (const ChildProgress& child : progress.children) {
        QList<QByteArray> row{csvField(child.player.name()), QByteArray::number(child.known),
                              QByteArray::number(child.streak),
                              csvField(dayText(child.lastPractice))};
        for (int piece = 1; piece <= progress.pieceCount; ++piece)
            row << csvField(cellText(child, piece));
        out += row.join(',') + "\r\n";
    }
    return out;
}

bool paintClassReport(QPagedPaintDevice& device, const ClassProgress& progress)
{
    device.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRect page = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const int w = page.width();
    const int h = page.height();
    const int nameWidth = w / 9;
    const int summaryWidth = w / 6;
    const int cellWidth = (w - nameWidth - summaryWidth) / qMax(progress.pieceCount, 1);
    const int rowHeight = qMax(h / 40, 1);
    const int rowsPerPage = qMax(1, (h - 3 * rowHeight) / rowHeight);

    const QFont font = progressFont(heiFamilies(), qMax(rowHeight * 6 / 10, 1));
    const QFont small = progressFont(heiFamilies(), qMax(rowHeight * 45 / 100, 1));

    const auto header = [&] {
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, 0, w, rowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         u"%1 班级进度（第 %2 组）  %3"_s.arg(progress.volumeName)
                             .arg(progress.group)
                             .arg(dayText(progress.today)));
        painter.setFont(small);
        const int y = rowHeight * 2;
        painter.drawText(QRect(0, y, nameWidth, rowHeight), Qt::AlignVCenter, u"名字"_s);
        for (int piece = 1; piece <= progress.pieceCount; ++piece)
            painter.drawText(QRect(nameWidth + (piece - 1) * cellWidth, y, cellWidth, rowHeight),
                             Qt::AlignCenter, QString::number(piece));
        painter.drawText(QRect(w - summaryWidth, y, summaryWidth, rowHeight), Qt::AlignVCenter,
                         u" 已会 · 连续 · 最近练习"_s);
    };

    header();
    int line = 0;
    for (const ChildProgress& child : progress.children) {
        if (line == rowsPerPage) {
            if (!device.newPage())
                return false;
            header();
            line = 0;
        }
        const int y = rowHeight * (3 + line);
        painter.setPen(Qt::black);
        painter.setFont(small);
        painter.drawText(
            QRect(0, y, nameWidth, rowHeight), Qt::AlignVCenter,
            painter.fontMetrics().elidedText(child.player.name(), Qt::ElideRight, nameWidth));
        for (int piece = 1; piece <= progress.pieceCount; ++piece) {
            const QRect cell(nameWidth + (piece - 1) * cellWidth, y, cellWidth, rowHeight);
            painter.fillRect(cell.adjusted(1, 1, -1, -1),
                             statusColour(child.status[piece]).value_or(Qt::lightGray));
            if (child.recited[piece]) {
                painter.setPen(Qt::white);
                painter.drawText(cell, Qt::AlignCenter, u"★"_s);
            }
        }
        painter.setPen(Qt::black);
        painter.drawText(
            QRect(w - summaryWidth, y, summaryWidth, rowHeight), Qt::AlignVCenter,
            u" %1 · %2 天 · %3"_s.arg(child.known)
                .arg(child.streak)
                .arg(child.lastPractice.isValid() ? dayText(child.lastPractice) : u"—"_s));
        ++line;
    }
    return painter.end();
}

WriteResult writeClassReport(const ClassProgress& progress, const QString& file)
{
    if (file.endsWith(u".csv"_s, Qt::CaseInsensitive))
        return writeFileAtomically(file, classReportCsv(progress));
    QSaveFile out(file);
    const auto failed = [&out] {
        return WriteResult(fileErrorKind(out.error(), out.errorString()), out.errorString());
    };
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failed();
    {
        QPdfWriter writer(&out);
        writer.setResolution(150);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(u"班级进度"_s);
        writer.setCreator(u"韵对晨读"_s);
        if (!paintClassReport(writer, progress)) {
            out.cancelWriting();
            return {WriteError::Kind::Other, u"the report could not be drawn"_s};
        }
    }
    if (out.error() != QFileDevice::NoError) {
        out.cancelWriting();
        return failed();
    }
    if (!out.commit())
        return failed();
    return {};
}

} // namespace yd
