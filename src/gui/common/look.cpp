#include "gui/common/look.h"

#include "gui/common/fonts.h"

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

QString spacedTitle(const QString& title)
{
    QStringList characters;
    for (const char32_t c : title.toUcs4())
        characters.append(QString::fromUcs4(&c, 1));
    return characters.join(u' ');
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
    // A JPEG decodes straight to a half, a quarter or an eighth of its size; any other size
    // goes through a scaler several times slower than the decoding. So the picture comes at
    // the smallest of those steps that still covers the box, and the label draws it to size.
    const QSize full = reader.size();
    int divisor = 1;
    while (divisor < 8 && !pixels.isEmpty() && full.width() / (divisor * 2) >= pixels.width() &&
           full.height() / (divisor * 2) >= pixels.height())
        divisor *= 2;
    if (divisor > 1)
        reader.setScaledSize(
            QSize((full.width() + divisor - 1) / divisor, (full.height() + divisor - 1) / divisor));
    QImage image;
    if (!reader.read(&image))
        return {};
    return QPixmap::fromImage(std::move(image));
}

} // namespace yd
