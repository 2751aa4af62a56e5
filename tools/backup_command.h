#pragma once

#include "app_layout.h"

#include "core/common/app_folder.h"

#include <QString>

namespace yd::data {

// Packs one child's files (playerName given) or every child's into a new zip archive.
int backupChildren(const AppFolder& appFolder, const QString& playerName, const QString& zipPath,
                   Console console);

// Unpacks such an archive into an application folder; replaces differing files only with force.
int restoreChildren(const AppFolder& appFolder, const QString& zipPath, bool force,
                    Console console);

} // namespace yd::data
