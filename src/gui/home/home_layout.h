#pragma once

#include "common/placement.h"

#include <span>

namespace yd {

// The home window's controls, in the order they are made (later ones lie above earlier ones).
std::span<const Placement> homePlacements();

// The home window's design client area and the extent the layout shrinks to fit, in twips.
inline constexpr int kHomeClientWidth = 29910;
inline constexpr int kHomeClientHeight = 15465;
inline constexpr int kHomeExtentWidth = 28800;
inline constexpr int kHomeExtentHeight = 15120;

} // namespace yd
