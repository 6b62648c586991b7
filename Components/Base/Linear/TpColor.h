#pragma once
// Packs a colour into the 32-bit pixel value that images and blenders take as a fill: red in
// bits 0 to 7, then green, blue and alpha (in memory: red, green, blue, alpha). Stateless; any
// thread.

#include "PaintColor.h"

#include <cstdint>

namespace TpColor {
// Each byte is the low eight bits of int(component * 255 + 0.5): components outside 0 to 1 wrap
// (1.5 packs as 127, -0.1 as 231). A component that is not a number packs as 0, and one whose
// rounded value lies outside the int range saturates to 255 above and 0 below.
std::uint32_t GetPacked(const PaintColor& colour);
// The same value; the layer editor's item fills call it by this name.
std::uint32_t GetPackedForBlender(const PaintColor& colour);
} // namespace TpColor
