#pragma once

#include <QRect>
#include <QStringView>

#include <span>

class QWidget;

namespace yd {

class DesignLayout;

// What kind of control a placement stands for.
enum class ControlKind
{
    Label,         // a caption
    Picture,       // a picture
    PictureButton, // a picture that is clicked
    Button,        // a push button
    List,          // a list box or a list the window paints
    Rule,          // a grey rule
    Field,         // a line of text the user types
    Slider,        // a slider
    Toolbar,       // a toolbar
    Panel,         // a control that paints itself (a chart, a player bar, a confirmation)
};

// Where one control of a window stands in its design: its name (also the widget's objectName),
// its box in twips from the client area's top-left, its face and size (no face: the control
// keeps the font it has) and its kind.
struct Placement
{
    QStringView name;
    QRect twips;
    QStringView face;
    double points = 0;
    bool bold = false;
    ControlKind kind = ControlKind::Label;
};

// The placement of that name in a window's table; null when the table has none.
const Placement* findPlacement(std::span<const Placement> table, QStringView name);

// Puts each control of the table, a direct child of `window` made beforehand, in its box and
// gives it its face. A name the window did not make is a fault in the table and stops a debug
// build.
void placeControls(DesignLayout& layout, QWidget& window, std::span<const Placement> table);

} // namespace yd
