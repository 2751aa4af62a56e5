#pragma once

#include <sndfile.h>

namespace yd {

// libsndfile's virtual I/O over an open QFile (the user pointer), so that sound files are opened
// by Qt: file names with Chinese characters work the same on every platform. Writing works only
// when the QFile was opened for writing.
SF_VIRTUAL_IO& qfileSoundIo();

} // namespace yd
