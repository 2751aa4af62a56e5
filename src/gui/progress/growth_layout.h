#pragma once

#include "gui/common/placement.h"

#include <QSize>

#include <span>

namespace yd {

// The growth page's controls, in the order the window makes them: the left half holds the
// title, the summary, the chart, the calendar and the streak; the right half today's review,
// the takes, the report and the way back.
std::span<const Placement> growthPlacements();

// The growth page's design extent in twips.
inline constexpr QSize kGrowthExtent(28800, 15120);

} // namespace yd
