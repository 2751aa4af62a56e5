#pragma once

#include "gui/common/placement.h"

#include <span>

namespace yd {

// The home window's controls, in the order they are made (later ones lie above earlier ones).
std::span<const Placement> homePlacements();

// A teacher's backup and restore: the two buttons at the foot of the free column left of the
// pictures, and the restore's confirmation over the four pictures, which wait beneath it.
std::span<const Placement> teacherToolPlacements();
// The bookshelf over the window.
std::span<const Placement> shelfPlacements();
// The confirmation's text and buttons, from the confirmation's top-left.
std::span<const Placement> restoreConfirmationPlacements();

// The home window's design client area and the extent the layout shrinks to fit, in twips.
inline constexpr int kHomeClientWidth = 29910;
inline constexpr int kHomeClientHeight = 15465;
inline constexpr int kHomeExtentWidth = 28800;
inline constexpr int kHomeExtentHeight = 15120;

} // namespace yd
