#pragma once
// The gallery's pictures, drawn at build time rather than kept as binary files: the 24 border
// pieces of its thumbnail frames (TpGalleryIconGenerator::sm_pieceNames: for each of the states
// rolled over, pressed and normal the top, bottom, left and right sides, 128 points along and
// 12 across, and the four 12-point corners) and the background behind the grid
// ("gallery_background.png"), each at scale 1 and 2 ("@2x"). The pieces are cut from one frame
// of 152 points around a 128-point box, so that the generator's frames join without seams
// whatever it stretches the sides to: a side changes only across its width. Any thread.

#include "TpInterfacePictures.h"

namespace TpGalleryPictures {
constexpr int kBorder = 12; // points across a side, and a corner's side
constexpr int kBox = 128;   // points along a side
// Every gallery picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpGalleryPictures
