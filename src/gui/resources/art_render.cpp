// Build-time helper: renders one of the program's SVG pictures at the size its window shows it
// at, so that start-up does not draw every vector path. Written as PNG or JPEG (the icons), as
// raw pixels (.pixels, see art_pixels.h) that the program shows without decoding anything, or as
// a Windows icon (.ico) holding the picture at every size Windows asks for, up to the given one.
// Usage: yd-art-render input.svg output.(png|jpg|pixels|ico) width height [opaque]
#include "gui/resources/art_pixels.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtEndian>

#include <cstdio>

namespace {

QImage render(QSvgRenderer& renderer, QSize size, bool opaque)
{
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return image;
}

template <typename T> void append(QByteArray& bytes, T value)
{
    char little[sizeof(T)];
    qToLittleEndian(value, little);
    bytes.append(little, sizeof(T));
}

// The sizes of the title bar, the taskbar, Explorer's views and a desktop shortcut, each held
// as PNG, which Windows reads inside icons since Vista. Nothing when a size cannot be encoded.
QByteArray iconFile(QSvgRenderer& renderer, int largest)
{
    QList<QByteArray> images;
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 128, 256}) {
        if (size > largest)
            break;
        QByteArray png;
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) ||
            !render(renderer, QSize(size, size), false).save(&buffer, "PNG"))
            return {};
        images.append(png);
    }
    QByteArray icon;
    append<quint16>(icon, 0); // reserved
    append<quint16>(icon, 1); // an icon, not a cursor
    append<quint16>(icon, quint16(images.size()));
    quint32 offset = quint32(6 + 16 * images.size());
    for (const QByteArray& png : images) {
        const int size = QImage::fromData(png).width();
        icon.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        icon.append(char(size >= 256 ? 0 : size));
        icon.append(char(0)); // no palette
        icon.append(char(0));
        append<quint16>(icon, 1);  // colour planes
        append<quint16>(icon, 32); // bits per pixel
        append<quint32>(icon, quint32(png.size()));
        append<quint32>(icon, offset);
        offset += quint32(png.size());
    }
    for (const QByteArray& png : images)
        icon += png;
    return icon;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 5 && argc != 6) {
        std::fprintf(
            stderr,
            "usage: yd-art-render input.svg output.(png|jpg|pixels|ico) width height [opaque]\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const QSize size(QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    if (!renderer.isValid() || size.isEmpty()) {
        std::fprintf(stderr, "cannot render %s\n", argv[1]);
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    if (output.endsWith(QStringLiteral(".ico")))
        return writeFile(output, iconFile(renderer, qMin(size.width(), size.height()))) ? 0 : 1;
    const bool opaque =
        output.endsWith(QStringLiteral(".jpg")) || (argc == 6 && QByteArray(argv[5]) == "opaque");
    const QImage image = render(renderer, size, opaque);
    if (output.endsWith(QStringLiteral(".pixels")))
        return writeFile(output, yd::artPixelsBytes(image)) ? 0 : 1;
    return image.save(output, nullptr, opaque ? 92 : -1) ? 0 : 1;
}
