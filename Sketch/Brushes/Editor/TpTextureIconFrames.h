#pragma once
// The frames and the mask of the icons made from a captured brush texture or shape, drawn at
// build time rather than kept as binary files: the palette icon's background, rolled-over and
// pressed frames and its mask, and the marking-menu icon's background and rolled-over frames, each
// 40 points square, at scale 1 and 2 ("@2x"). make_texture_icon_frames writes them beside the
// program, where the icon generator loads them. Any thread.

#include "TpInterfacePictures.h"

namespace TpTextureIconFrames {
constexpr int kSide = 40; // points
// The six pictures of the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// The twelve pictures into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpTextureIconFrames
