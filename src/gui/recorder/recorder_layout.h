#pragma once

#include "gui/common/placement.h"

#include <span>

namespace yd {

// The recorder's controls, in the order the window makes them (later ones lie above earlier
// ones: the toolbar lies beneath the three large buttons a child uses).
std::span<const Placement> recorderPlacements();

// The recorder's client area in twips; it never grows, it only follows the reader's scale.
inline constexpr int kRecorderClientWidth = 8160;
inline constexpr int kRecorderClientHeight = 2265;

} // namespace yd
