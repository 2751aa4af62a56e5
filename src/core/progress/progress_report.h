#pragma once

#include "core/progress/growth.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class QPagedPaintDevice;

namespace yd {

// The printable report of one player: a summary page for the parent or teacher and an award
// page (奖状) for the child.

// Pieces of a volume known (status 0) in at least one line group: what a child has mastered.
std::vector<int> masteredPieces(const GroupStatuses& statuses);

// "1–3、5、8–10": runs of three or more as ranges.
QString pieceRanges(const std::vector<int>& pieces);

// What the report says of one volume.
struct VolumeReport
{
    Volume volume;
    QString name; // "上卷", or the book and the volume: "千家诗 五言绝句"
    GroupStatuses statuses;
    KnownSeries known;
    std::vector<int> mastered;
    std::vector<int> recited; // 背会, from memory
    QStringList headings;     // headings of the mastered pieces, when readable
};

struct ProgressReport
{
    QString playerName;
    QDate date;
    QImage avatar; // null when the player has none
    // The primer's two volumes, then every volume of another book the child has worked in,
    // in shelf order.
    std::vector<VolumeReport> volumes;
    PracticeCalendar calendar;
    QString note; // the journal's quiet note

    int masteredCount() const;
    int recitedCount() const;
    // Whether anything at all is known of the player: a status file or a journal.
    bool hasData = false;
};

ProgressReport gatherProgressReport(const AppFolder& appFolder, const QString& playerName,
                                    const QDateTime& now);

// Draws the two pages on a paged device (a PDF writer or a printer), summary first, the award
// in landscape. False when the device cannot be painted on.
bool paintProgressReport(QPagedPaintDevice& device, const ProgressReport& report);

// Gathers and writes the report as a PDF, replacing `pdfFile` only once it is complete. Refused
// for a name that could leave its folder, NotFound when no status file and no journal is there
// for the name; otherwise what the disk said.
WriteResult writeProgressReport(const AppFolder& appFolder, const QString& playerName,
                                const QDateTime& now, const QString& pdfFile);

} // namespace yd
