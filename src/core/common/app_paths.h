#pragma once

#include <QString>

namespace yd {

// Every data path is the application folder followed by a relative part written with
// backslashes ("\txt\init.txt"); this maps it onto the folder with the platform's separators
// left to Qt.
QString appPath(const QString& appFolder, QStringView relative);

} // namespace yd
