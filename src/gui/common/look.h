#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QSize>
#include <QString>

class QWidget;

namespace yd {

// How the windows' design is drawn: faces by the names the design gives them (宋体, 黑体, 楷体,
// 隶书; substituted where not installed) at a point size, and colours taken from the one table of
// colours (common/units.h).
QFont designFont(const QString& face, qreal points, bool bold = false);
void setTextColour(QWidget* widget, const QColor& colour);
// A title as the windows' large captions spell it, a blank between characters: "韵 对 晨 读".
QString spacedTitle(const QString& title);
// Fills the widget's whole box with the colour.
void setBackground(QWidget* widget, const QColor& colour);
// A picture file (a player's avatar) read at about the size it is drawn (no more than twice
// it), so that a photo straight from a camera costs little more than the box it fills. Read past
// Qt's pixmap cache, which would keep every picture ever shown. A null pixmap when the file
// cannot be read.
QPixmap pictureAt(const QString& path, const QSize& pixels);

} // namespace yd
