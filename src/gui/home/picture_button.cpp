#include "gui/home/picture_button.h"

#include <QMouseEvent>

namespace yd {

void PictureButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A press that is dragged off the picture and released elsewhere is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

} // namespace yd
