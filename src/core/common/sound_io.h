#pragma once

#include <sndfile.h>

class QIODevice;

namespace yd {

// libsndfile's virtual I/O over an open, seekable QIODevice (the user pointer): a QFile, so that
// sound files are opened by Qt and file names with Chinese characters work the same on every
// platform, or a QBuffer for sound held in memory. Writing works when the device was opened for
// writing; libsndfile writes a header last by seeking back to the start.
SF_VIRTUAL_IO& soundIo();

// The user pointer soundIo() expects: the device itself, whatever kind of device it is.
inline void* soundIoUser(QIODevice& device)
{
    return &device;
}

} // namespace yd
