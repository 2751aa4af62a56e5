#pragma once

#include "core/common/app_folder.h"
#include "core/common/player.h"
#include "core/common/write_result.h"

#include <QStringList>

namespace yd {

// Everything a child owns in the application folder, relative ('/' between parts) and only what
// exists: the status files and the journal and avatar (kept by name), and the recordings'
// folders of both volumes (kept by the player's key).
QStringList playerFileNames(const AppFolder& folder, const Player& player);

// Gives a child's files to a new name: status files, journal, avatar and the recordings of both
// volumes with their practice takes. The journal's takes are pointed at the new folder. All or
// nothing: refused when the new name cannot be a file name or already has files of its own, and
// on a failure half way everything moved is put back. The roster, the settings and the state
// file are the caller's.
WriteResult renamePlayerFiles(const AppFolder& folder, const Player& from, const Player& to);

} // namespace yd
