// Build-time helper: renders one of the program's SVG pictures at the size its window shows it
// at, so that start-up does not draw every vector path. Written as PNG or JPEG (the icons), or
// as raw pixels (.pixels, see art_pixels.h) that the program shows without decoding anything.
// Usage: yd-art-render input.svg output.(png|jpg|pixels) width height [opaque]
#include "resources/art_pixels.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 5 && argc != 6) {
        std::fprintf(
            stderr,
            "usage: yd-art-render input.svg output.(png|jpg|pixels) width height [opaque]\n");
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    const QSize size(QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt());
    if (!renderer.isValid() || size.isEmpty()) {
        std::fprintf(stderr, "cannot render %s\n", argv[1]);
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[2]);
    const bool opaque =
        output.endsWith(QStringLiteral(".jpg")) || (argc == 6 && QByteArray(argv[5]) == "opaque");
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.fill(opaque ? Qt::white : Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    if (output.endsWith(QStringLiteral(".pixels"))) {
        QFile file(output);
        const QByteArray bytes = yd::artPixelsBytes(image);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? 0 : 1;
    }
    return image.save(output, nullptr, opaque ? 92 : -1) ? 0 : 1;
}
