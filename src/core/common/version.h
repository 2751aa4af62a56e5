#pragma once

namespace yd {

// The version being built, as project() in the top CMakeLists.txt sets it: what --version
// prints and the about page shows.
extern const char kVersion[];

} // namespace yd
