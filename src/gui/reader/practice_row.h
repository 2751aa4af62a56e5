#pragma once

#include <QColor>
#include <QFrame>

namespace yd {

// The microphone's level while the child speaks: a rounded bar that fills from the left, green
// while the voice is heard, grey when it is too quiet to count. A decoration: it takes no click.
class LevelBar final : public QFrame
{
    Q_OBJECT

public:
    explicit LevelBar(QWidget* parent = nullptr);

    // 0..1 on the decibel scale of the practice.
    void setLevel(double level);
    double level() const { return m_level; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level = 0;
};

// The colours the lines are lit in: a soft yellow under the model, a soft green under the
// child's own attempt. Soft, so the dark verse stays easy to read on them.
namespace highlight {
inline const QColor model(255, 240, 170);
inline const QColor attempt(200, 240, 200);
} // namespace highlight

} // namespace yd
