#pragma once

#include "core/common/write_result.h"

#include <QFileDevice>
#include <QString>

#include <optional>

namespace yd {

// The system's side of writing files; the only place that knows its error numbers.

// The kind of a failed file operation, from Qt's error code and the message Qt took from the
// system.
WriteError::Kind fileErrorKind(QFileDevice::FileError error, const QString& message);

// The system's error number for "no such file"; libzip takes it from a source as "nothing there
// yet".
int noSuchFileError();

// Forces what was written to an open file onto the disk. A disk that runs out of room only when
// the data is placed (delayed allocation, network shares) reports it here and nowhere else.
std::optional<WriteError> syncToDisk(QFileDevice& file);

} // namespace yd
