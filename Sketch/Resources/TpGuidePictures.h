#pragma once
// The drawing guides' handle pictures, drawn rather than kept as binary files: a 42-point disc
// with the role's sign (Move, Rotate, the ruler's ends, Scale, Proportion, the French curve's
// three curves, Flip, Close), each with an "_over" variant lit blue for hovering and pressing;
// at scale 1 and 2 ("@2x", 84 pixels). make_interface_pictures writes them beside the program.
// Any thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpGuidePictures {
// Every handle picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpGuidePictures
