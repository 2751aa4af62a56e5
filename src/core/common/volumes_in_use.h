#pragma once

#include "core/common/app_folder.h"
#include "core/common/piece_address.h"

#include <QList>

namespace yd {

// Every volume the data folder holds children's or teachers' files of: the primer's two, then
// each volume of another book with a status, recordings or voice folder, in shelf order. What
// a backup, a renamed child and a report look through, without reading any book.
QList<Volume> volumesInUse(const AppFolder& folder);

} // namespace yd
