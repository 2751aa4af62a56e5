#pragma once

#include "gui/common/placement.h"

#include <QRect>
#include <QSize>

#include <span>

namespace yd {

// The reader's fixed controls, in the order the window makes them (later ones lie above
// earlier ones). The status board's tiles and their stars follow from statusTileTwips; a line
// group moves the verse lines and the band from the boxes given here.
std::span<const Placement> readerPlacements();

// Design client area of the reader, in twips, and the extent the layout shrinks to fit: the
// design with one row free below the status board.
inline constexpr int kReaderClientWidth = 28560;
inline constexpr int kReaderClientHeight = 15315;
inline constexpr QSize kReaderExtent(28800, 15300);
// Where the player's picture stands; it is read again for the size it is shown at.
inline constexpr QRect kReaderAvatarTwips(25200, 480, 3015, 2055);

} // namespace yd
