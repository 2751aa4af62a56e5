#pragma once

#include <QLabel>
#include <QTimer>

namespace yd {

// A short message in the middle of a window that goes away by itself. It is no dialog: it takes
// no input, clicks pass through it to the controls beneath, and the window goes on working while
// it shows. A new message replaces the one on show and starts its time again.
class Notice final : public QLabel
{
    Q_OBJECT

public:
    static constexpr int kShownMs = 4000;

    Notice(QWidget* window, qreal fontPoints);

    // The notice of a window; null for a window that has none.
    static Notice* of(QWidget* window);

    void showMessage(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QTimer m_timer;
};

} // namespace yd
