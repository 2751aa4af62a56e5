#pragma once

#include "app_layout.h"

#include "core/app/data_location.h"

namespace yd::data {

// The folder a command works on. --app names one of either kind: an application folder with its
// own narration, or a per-user data folder, which plays the narration of the template installed
// with this tool. Without --app, the folder the program itself would use: the application folder
// beside the tool when it is one, otherwise this user's data folder; says which. The tool never
// fills a data folder from the template itself: a backup restored before the program's first
// start then lands in an empty folder, and the program's first start adds the rest around it.
DataLocation chooseFolder(const QString& named, Console console);

// The commands that remake narration work only where the narration is: in an application folder
// or in the installed template itself, never in a per-user data folder that plays the template's.
// True (and says why) when `folder` is such a data folder.
bool refuseNarrationChange(const QString& command, const QString& folder, Console console);

} // namespace yd::data
