#include "gui/common/design_layout.h"

#include "core/common/units.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace yd {

DesignLayout::DesignLayout(QWidget* window, QSize extentTwips)
    : QObject(window), m_window(window), m_extent(extentTwips)
{
    window->installEventFilter(this);
}

qreal DesignLayout::scaleFor(QSize client, QSize extentTwips)
{
    if (client.isEmpty() || extentTwips.isEmpty())
        return 1.0;
    const qreal across = client.width() * qreal(kTwipsPerPixel) / extentTwips.width();
    const qreal down = client.height() * qreal(kTwipsPerPixel) / extentTwips.height();
    return std::min({1.0, across, down});
}

int DesignLayout::toPixels(int twips) const
{
    return qRound(twips * m_scale / kTwipsPerPixel);
}

QRect DesignLayout::toPixels(const QRect& twips) const
{
    return QRect(toPixels(twips.left()), toPixels(twips.top()), toPixels(twips.width()),
                 toPixels(twips.height()));
}

DesignLayout::Entry* DesignLayout::find(QWidget* widget)
{
    for (Entry& entry : m_entries) {
        if (entry.widget == widget)
            return &entry;
    }
    return nullptr;
}

void DesignLayout::place(QWidget* widget, const QRect& twips)
{
    if (Entry* entry = find(widget)) {
        entry->twips = twips;
        layOutEntry(*entry, false);
        return;
    }
    m_entries.append({widget, twips, QFont(), false});
    layOutEntry(m_entries.last(), false);
}

void DesignLayout::scaleFontOf(QWidget* widget)
{
    place(widget, QRect());
}

void DesignLayout::setBox(QWidget* widget, const QRect& twips)
{
    place(widget, twips);
}

void DesignLayout::setFontPoints(QWidget* widget, qreal points)
{
    Entry* entry = find(widget);
    if (!entry) {
        QFont font = widget->font();
        font.setPointSizeF(points);
        widget->setFont(font);
        return;
    }
    if (!entry->fontTaken) {
        entry->font = widget->font();
        entry->fontTaken = true;
    }
    entry->font.setPointSizeF(points);
    layOutEntry(*entry, true);
}

void DesignLayout::onRescale(std::function<void(qreal, qreal)> callback)
{
    callback(m_scale, m_window->devicePixelRatioF());
    m_rescaled.append(std::move(callback));
}

void DesignLayout::layOutEntry(Entry& entry, bool withFont) const
{
    if (!entry.widget)
        return;
    if (entry.twips.isValid())
        entry.widget->setGeometry(toPixels(entry.twips));
    if (!withFont)
        return;
    if (!entry.fontTaken) {
        entry.font = entry.widget->font();
        entry.fontTaken = true;
    }
    QFont font = entry.font;
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * m_scale);
    entry.widget->setFont(font);
}

void DesignLayout::apply()
{
    layOut(false);
}

void DesignLayout::applyScale(qreal scale)
{
    m_fixedScale = std::clamp(scale, 0.05, 1.0);
    layOut(false);
}

QSize DesignLayout::clientSize() const
{
    // A window opened maximized gets its size from the window system only once it is on the
    // screen; until then it is laid out for the free area of the screen it will fill, so it is
    // never first drawn at the size of its normal placement. The window system's own resize
    // follows and corrects for the frame.
    if (m_window->isMaximized() && !m_window->testAttribute(Qt::WA_Mapped)) {
        if (const QScreen* screen = m_window->screen())
            return screen->availableGeometry().size();
    }
    return m_window->size();
}

void DesignLayout::layOut(bool force)
{
    const qreal scale = m_fixedScale > 0 ? m_fixedScale : scaleFor(clientSize(), m_extent);
    const qreal ratio = m_window->devicePixelRatioF();
    if (!force && qFuzzyCompare(scale, m_scale) && qFuzzyCompare(ratio, m_ratio))
        return;
    m_scale = scale;
    m_ratio = ratio;
    for (Entry& entry : m_entries)
        layOutEntry(entry, true);
    for (const auto& callback : std::as_const(m_rescaled))
        callback(m_scale, m_ratio);
}

bool DesignLayout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            layOut(false);
            break;
        case QEvent::Show:
            // The window exists on a screen only once shown; a move to a screen of another
            // pixel ratio draws the pictures anew.
            if (!m_watchingScreen && m_window->windowHandle()) {
                m_watchingScreen = true;
                connect(m_window->windowHandle(), &QWindow::screenChanged, this,
                        [this] { layOut(false); });
            }
            layOut(false);
            break;
        case QEvent::ScreenChangeInternal:
            layOut(false);
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace yd
