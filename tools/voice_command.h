#pragma once

#include "app_layout.h"

#include "core/common/app_folder.h"

#include <QString>

namespace yd::data {

// Packs the teacher's voices of one volume of the folder into a new voice pack.
int exportVoices(const AppFolder& folder, int book, const QString& zipPath, bool withTakes,
                 Console console);

// Takes a voice pack's voices into the folder; voices recorded on this computer are replaced
// only with force, and then kept first.
int importVoices(const AppFolder& folder, const QString& zipPath, bool force, Console console);

} // namespace yd::data
