#pragma once

#include <QLabel>

namespace yd {

// A picture that stretches to its box and reports a click (the home window's illustrations).
class PictureButton final : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace yd
