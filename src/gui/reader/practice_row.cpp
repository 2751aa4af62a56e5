#include "gui/reader/practice_row.h"

#include <QPainter>

#include <algorithm>

namespace yd {

LevelBar::LevelBar(QWidget* parent) : QFrame(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LevelBar::setLevel(double level)
{
    level = std::clamp(level, 0.0, 1.0);
    if (qFuzzyCompare(1.0 + level, 1.0 + m_level))
        return;
    m_level = level;
    update();
}

void LevelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = frame.height() / 2;
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(QColor(245, 245, 245));
    painter.drawRoundedRect(frame, radius, radius);
    if (m_level <= 0)
        return;
    QRectF filled = frame;
    filled.setWidth(std::max(frame.height(), frame.width() * m_level));
    // Below a third of the scale (about -40 dB) a voice is barely there.
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_level < 1.0 / 3 ? QColor(170, 170, 170) : QColor(60, 170, 80));
    painter.drawRoundedRect(filled, radius, radius);
}

} // namespace yd
