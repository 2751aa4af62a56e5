#pragma once

#include <QByteArray>
#include <QImage>

namespace yd {

// The pictures rendered at build time are kept as the pixels of a QImage behind a 16-byte
// header ("YDPX", then width, height and QImage::Format as little-endian 32-bit numbers).
// Showing one costs no decoding and no image plugin: each plugin Qt loads to find a reader
// costs start-up time and memory, and decoding a JPEG of the home window's size costs more
// than the rest of its pictures together.
QByteArray artPixelsBytes(const QImage& image);
// The picture in bytes made by artPixelsBytes; a null image for anything else. The image
// shares the bytes and keeps them alive.
QImage artPixelsImage(const QByteArray& bytes);

} // namespace yd
