#include "gui/common/window_layers.h"

#include <QFrame>
#include <QWidget>

namespace yd {

void sinkDecorations(QWidget* window, const QList<const QWidget*>& clickable)
{
    QList<QWidget*> decorations;
    for (QObject* child : window->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // QLabel derives from QFrame, so this takes labels, pictures and rules alike.
        if (!widget || !qobject_cast<QFrame*>(widget) || widget->isWindow() ||
            clickable.contains(widget))
            continue;
        // Lists are frames too, but they are controls.
        if (widget->inherits("QAbstractScrollArea"))
            continue;
        decorations.append(widget);
    }
    // lower() puts a widget at the very bottom; going from the topmost decoration down keeps
    // their order among themselves (a counter stays on its colour box).
    for (auto it = decorations.crbegin(); it != decorations.crend(); ++it) {
        QWidget* widget = *it;
        if (widget->toolTip().isEmpty())
            widget->setAttribute(Qt::WA_TransparentForMouseEvents);
        widget->lower();
    }
}

} // namespace yd
