#pragma once
// The on-canvas pads' pictures, drawn rather than kept as binary files: the brush-resize pad
// ("resize_brush_puck.png" and its hovered "_over"), the colour pad's ring, overlays and the
// puck's masks ("color_puck_*.png", 95 x 95 points, the disc of radius 25 about (47, 47)), and
// the colour palette's pictures ("color_palette_*.png", 135 x 135 points about (67, 67): the
// swatch band, hue ring, diamond mask, indicator and the eyedropper button); at scale 1 and 2
// ("@2x"). Positions are points from the picture's lower-left corner, y up. make_interface_pictures
// writes them beside the program. Any thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpPadPictures {
// Every pad picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpPadPictures
