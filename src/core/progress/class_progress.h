#pragma once

#include "core/common/app_folder.h"
#include "core/common/player.h"
#include "core/common/write_result.h"
#include "core/reader/reading_status.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <array>
#include <vector>

class QPagedPaintDevice;

namespace yd {

// One child's row of the class page: the status of every piece in one line group of one volume,
// whether the piece was recited from memory, and the child's habit.
struct ChildProgress
{
    Player player;
    StatusValues status{}; // entries 1..45
    std::array<bool, kPiecesPerVolume + 1> recited{};
    int known = 0;      // pieces of status 已会 in this line group
    int streak = 0;     // days in a row with practice, as on the growth page
    QDate lastPractice; // the last day with a take; invalid when there is none
};

// The class page and the class report: every child of the roster, in roster order.
struct ClassProgress
{
    Volume volume;
    QString volumeName; // "韵对晨读 上卷", "千家诗 五言绝句"
    int pieceCount = kPiecesPerVolume;
    int group = 10;
    QDate today;
    std::vector<ChildProgress> children;
};

ClassProgress loadClassProgress(const AppFolder& folder, const QList<Player>& children,
                                Volume volume, int group, QDate today);

// The rows ordered by name, or by the status of one piece with the children furthest from
// knowing it first (等待, then 正在, then 已会): "who has not yet read piece 12". Ties keep
// roster order.
void sortByName(std::vector<ChildProgress>& rows);
void sortByPiece(std::vector<ChildProgress>& rows, int piece);

// The status a cell shows: 已会, 正在 or 等待, with ★ when recited.
QString cellText(const ChildProgress& child, int piece);

// One row per child: name, pieces known, streak, last practice, then the 45 cells. UTF-8 with a
// byte-order mark so that a spreadsheet reads the names; a field that a spreadsheet would take
// for a formula (= + - @ first) is written with a leading apostrophe.
QByteArray classReportCsv(const ClassProgress& progress);

// The grid and the per-child summary on landscape pages. False when the device cannot be
// painted on.
bool paintClassReport(QPagedPaintDevice& device, const ClassProgress& progress);

// Writes the report as a PDF or, for a name ending in .csv, as CSV; the file is replaced only
// once complete.
WriteResult writeClassReport(const ClassProgress& progress, const QString& file);

} // namespace yd
