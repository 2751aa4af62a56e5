#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace yd {

// Makes the compiled-in pictures (":/art/...") available; safe to call more than once.
void initArtResources();

// Renders one of the program's vector pictures at exactly the given pixel size, so stretched
// pictures stay crisp at whiteboard scale. A copy rendered at build time at that size is used
// when there is one.
QPixmap renderArt(const QString& name, const QSize& size);

} // namespace yd
