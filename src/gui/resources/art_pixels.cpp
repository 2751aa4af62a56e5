#include "gui/resources/art_pixels.h"

#include <QtEndian>

#include <cstring>

namespace yd {

namespace {

constexpr char kMagic[4] = {'Y', 'D', 'P', 'X'};
constexpr qsizetype kHeaderBytes = 16;

quint32 field(const QByteArray& bytes, int index)
{
    return qFromLittleEndian<quint32>(bytes.constData() + 4 * (index + 1));
}

} // namespace

QByteArray artPixelsBytes(const QImage& image)
{
    const qsizetype rowBytes = qsizetype(image.width()) * 4;
    QByteArray bytes(kHeaderBytes + rowBytes * image.height(), Qt::Uninitialized);
    char* out = bytes.data();
    std::memcpy(out, kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(quint32(image.width()), out + 4);
    qToLittleEndian<quint32>(quint32(image.height()), out + 8);
    qToLittleEndian<quint32>(quint32(image.format()), out + 12);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(out + kHeaderBytes + rowBytes * y, image.constScanLine(y), size_t(rowBytes));
    return bytes;
}

QImage artPixelsImage(const QByteArray& bytes)
{
    if (bytes.size() < kHeaderBytes || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        return {};
    const quint32 width = field(bytes, 0);
    const quint32 height = field(bytes, 1);
    const auto format = QImage::Format(field(bytes, 2));
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32_Premultiplied)
        return {};
    if (width == 0 || height == 0 || width > 16384 || height > 16384 ||
        bytes.size() != kHeaderBytes + qsizetype(width) * 4 * height)
        return {};
    // The image reads the bytes in place; a copy of the byte array (shared, not copied) goes
    // with it and is let go when the last copy of the image is.
    auto* kept = new QByteArray(bytes);
    return QImage(
        reinterpret_cast<const uchar*>(kept->constData() + kHeaderBytes), int(width), int(height),
        qsizetype(width) * 4, format, [](void* held) { delete static_cast<QByteArray*>(held); },
        kept);
}

} // namespace yd
