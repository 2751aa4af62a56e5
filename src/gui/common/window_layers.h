#pragma once

#include <QList>

class QWidget;

namespace yd {

// Pictures, captions and verse lines are drawn beneath the controls and never take a click:
// a verse line wider than its column would otherwise lie over the buttons beside it and swallow
// every click there. Every direct child QLabel or QFrame of the window that is not listed as
// clickable becomes a decoration: it goes beneath the controls, keeping the order among the
// decorations, and lets mouse events through. A decoration that carries a tooltip keeps its
// hover so the tooltip still shows; it lies beneath the controls all the same.
void sinkDecorations(QWidget* window, const QList<const QWidget*>& clickable = {});

} // namespace yd
