#pragma once

#include "gui/common/placement.h"

#include <QSize>

#include <span>

namespace yd {

// The voice studio's controls, in the order the window makes them (later ones lie above
// earlier ones). The verse lines stand where the reader puts the full text; the band follows
// the pair being recorded.
std::span<const Placement> studioPlacements();

// The studio's design extent in twips.
inline constexpr QSize kStudioExtent(28800, 15300);
// The column's buttons and the confirmation bar, whose own buttons keep the column's
// proportion to the bar.
inline constexpr int kStudioButtonHeight = 1000;
inline constexpr int kStudioConfirmHeight = 1400;

} // namespace yd
