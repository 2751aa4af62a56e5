#pragma once

#include <QString>

namespace yd {

// A roster name becomes part of file names (avatar, status files). It is used in a path only
// when it cannot leave its folder or name a device on any platform the program runs on.
bool isSafeFileNamePart(QStringView name);

} // namespace yd
