#pragma once

namespace yd {

// The windows name the Chinese faces 宋体, 黑体, 楷体 and 隶书. Where those are not installed
// (any Linux desktop), map them to the free AR PL and WenQuanYi faces so Chinese text never
// lands in a Latin default font.
void installFontSubstitutions();

} // namespace yd
