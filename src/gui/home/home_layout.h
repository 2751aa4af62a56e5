#pragma once

#include <QRect>
#include <QStringView>

#include <span>

namespace yd {

// What kind of control a placement makes.
enum class ControlKind
{
    Label,         // a caption
    Picture,       // a picture
    PictureButton, // a picture that is clicked
    Button,        // a push button
    List,          // a list box
    Rule,          // a grey rule
};

// Where one control of a window stands in its design: its name (also the widget's objectName),
// its box in twips from the client area's top-left, its face and size (no face: the control
// shows no text) and its kind.
struct Placement
{
    QStringView name;
    QRect twips;
    QStringView face;
    double points = 0;
    bool bold = false;
    ControlKind kind = ControlKind::Label;
};

// The home window's controls, in the order they are made (later ones lie above earlier ones).
std::span<const Placement> homePlacements();

// The home window's design client area and the extent the layout shrinks to fit, in twips.
inline constexpr int kHomeClientWidth = 29910;
inline constexpr int kHomeClientHeight = 15465;
inline constexpr int kHomeExtentWidth = 28800;
inline constexpr int kHomeExtentHeight = 15120;

} // namespace yd
