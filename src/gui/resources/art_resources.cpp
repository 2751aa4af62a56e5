#include "gui/resources/art_resources.h"

#include "gui/resources/art_pixels.h"

#include <QPainter>
#include <QResource>
#include <QSvgRenderer>

static void initArtResourcesOutsideNamespace()
{
    Q_INIT_RESOURCE(art);
}

namespace yd {

void initArtResources()
{
    static const bool done = [] {
        initArtResourcesOutsideNamespace();
        return true;
    }();
    Q_UNUSED(done);
}

QPixmap renderArt(const QString& name, const QSize& size)
{
    initArtResources();
    // A picture rendered at build time at exactly this size is used as it is.
    QString base = QStringLiteral(":/art/") + name;
    base.chop(4); // ".svg"
    if (const QResource prerendered(base + QStringLiteral(".pixels")); prerendered.isValid()) {
        QImage image = artPixelsImage(prerendered.uncompressedData());
        if (image.size() == size)
            return QPixmap::fromImage(std::move(image));
    }
    QSvgRenderer renderer(QStringLiteral(":/art/") + name);
    if (!renderer.isValid() || size.isEmpty())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}

} // namespace yd
