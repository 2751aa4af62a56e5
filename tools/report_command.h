#pragma once

namespace yd::data {

// yd-data report --app DIR --player NAME --out FILE.pdf: writes a player's progress report.
// Runs its own GUI application (text needs fonts) without a display.
int reportCommand(int argc, char** argv);

} // namespace yd::data
