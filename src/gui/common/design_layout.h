#pragma once

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

namespace yd {

// Lays a window's controls out from their design, given in twips, at one uniform scale, so the
// whole design fits the screens classrooms have: a 1366 × 768 laptop, a 1024 × 768 projector, a
// 1920 × 1080 screen at 150 %. The scale is min(1, client width / extent width, client height /
// extent height): at or above the design's extent nothing moves and the design is drawn pixel
// for pixel; below it every position, size and font shrinks alike. The layout stays anchored at
// the top-left of the client area and follows every resize and every move to another screen.
class DesignLayout final : public QObject
{
    Q_OBJECT

public:
    DesignLayout(QWidget* window, QSize extentTwips);

    // The scale a client area of this size gets.
    static qreal scaleFor(QSize client, QSize extentTwips);

    // A control stands in its design box. Its design font is the one it carries when the
    // window is first laid out (shown); later changes of size go through setFontPoints.
    void place(QWidget* widget, const QRect& twips);
    // A control whose box the window sets itself (a notice that centres itself): only its font
    // follows the scale.
    void scaleFontOf(QWidget* widget);
    // A new design box or font for a control already placed (a line group's verse lines).
    void setBox(QWidget* widget, const QRect& twips);
    void setFontPoints(QWidget* widget, qreal points);
    // Called with the scale and the device pixel ratio whenever either changes, and once at
    // the first layout: pictures are drawn anew for the size they are shown at.
    void onRescale(std::function<void(qreal scale, qreal devicePixelRatio)> callback);

    qreal scale() const { return m_scale; }
    int toPixels(int twips) const;
    QRect toPixels(const QRect& twips) const;
    // Lays everything out for the window's present size; a caller rarely needs it, since
    // resizes and screen changes do it.
    void apply();
    // Lays out at this scale whatever the window's size (a window that follows another one's
    // scale, as the recorder follows the reader).
    void applyScale(qreal scale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry
    {
        QPointer<QWidget> widget;
        QRect twips; // invalid: the window places it
        QFont font;  // at the design's size, once taken
        bool fontTaken = false;
    };

    Entry* find(QWidget* widget);
    QSize clientSize() const;
    void layOut(bool force);
    void layOutEntry(Entry& entry, bool withFont) const;

    QWidget* m_window;
    QSize m_extent;
    QList<Entry> m_entries;
    QList<std::function<void(qreal, qreal)>> m_rescaled;
    qreal m_scale = 1.0;
    qreal m_ratio = 0.0;
    qreal m_fixedScale = 0.0; // > 0: set by applyScale
    bool m_watchingScreen = false;
};

} // namespace yd
