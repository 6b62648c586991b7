#pragma once
// The marker colour library's pictures and those of palette pictures, drawn rather than kept as
// binary files, at scale 1 and 2 ("@2x"): the block arrows, the palette toolbar's buttons and
// background and the copy badge of the drag cursor; the brand strip, the swatch mask and its
// three frames (32 x 32), the title strips, the colour bars' pointer frames, the preview's mask
// and frame, the preview arrow, the current colour's background and the colourless blender.
// Any thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpMarkerPictures {
// Every picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpMarkerPictures
