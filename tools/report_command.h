#pragma once

namespace yd::data {

// yd-data report --app DIR --player NAME --out FILE.pdf: writes a player's progress report.
// Runs its own GUI application (text needs fonts) without a display.
int reportCommand(int argc, char** argv);

// yd-data class-report --app DIR --volume 1|2 --out FILE.pdf|FILE.csv: the class page's grid
// and per-child summary, for every child of the roster.
int classReportCommand(int argc, char** argv);

} // namespace yd::data
