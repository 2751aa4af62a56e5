#include "gui/common/notice.h"

#include "gui/common/look.h"

#include <QEvent>

namespace yd {

Notice::Notice(QWidget* window, qreal fontPoints) : QLabel(window)
{
    setObjectName(QStringLiteral("notice"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setWordWrap(true);
    setFont(designFont(QStringLiteral("宋体"), fontPoints));
    hide();
    m_timer.setSingleShot(true);
    m_timer.setInterval(kShownMs);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
}

Notice* Notice::of(QWidget* window)
{
    return window ? window->findChild<Notice*>(QStringLiteral("notice"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void Notice::showMessage(const QString& text)
{
    // Styled at the first message, not at start: a style sheet costs as much as drawing a good
    // part of the window, and most windows never show a notice.
    if (styleSheet().isEmpty())
        setStyleSheet(QStringLiteral("background-color: rgb(255, 250, 205); color: rgb(160, 0, 0);"
                                     " border: 2px solid rgb(200, 120, 0); border-radius: 8px;"
                                     " padding: 0.3em 1em;"));
    setText(text);
    place();
    show();
    raise();
    m_timer.start();
}

void Notice::place()
{
    const QWidget* window = parentWidget();
    const int maxWidth = qMax(1, window->width() - 16);
    setMaximumWidth(maxWidth);
    adjustSize();
    QRect box(QPoint(), QSize(qMin(width(), maxWidth), height()));
    box.moveCenter(window->rect().center());
    setGeometry(box);
}

bool Notice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

} // namespace yd
