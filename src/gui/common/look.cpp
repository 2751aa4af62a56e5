#include "common/look.h"

#include "common/fonts.h"

#include <QImageReader>
#include <QPalette>
#include <QWidget>

namespace yd {

QFont designFont(const QString& face, qreal points, bool bold)
{
    QFont font(face);
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    if (programFontsInstalled())
        font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setBackground(QWidget* widget, const QColor& colour)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

QPixmap pictureAt(const QString& path, const QSize& pixels)
{
    QImageReader reader(path);
    if (!pixels.isEmpty())
        reader.setScaledSize(pixels);
    QImage image;
    if (!reader.read(&image))
        return {};
    return QPixmap::fromImage(std::move(image));
}

} // namespace yd
