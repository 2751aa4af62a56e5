#pragma once

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace yd::bench {

// Ends a start-up measurement once the first paint has reached the window system: a round trip
// to it, then an exit without tearing anything down. The figure is the start until painted;
// the destructors of windows, fonts and plugins are not part of it, and they differ more
// between the programs compared than anything in the start.
[[noreturn]] inline void paintedSoEnd()
{
    QGuiApplication::sync();
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace yd::bench
