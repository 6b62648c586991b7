#pragma once
// The drawing guides' handle pictures, drawn rather than kept as binary files: a 42-point disc
// with the role's sign (Move, Rotate, the ruler's ends, Scale, Proportion, the French curve's
// three curves, Flip, Close), each with an "_over" variant lit blue for hovering and pressing;
// at scale 1 and 2 ("@2x", 84 pixels); and the ruler's, the ellipse's and the three French
// curves' template pictures.
// make_interface_pictures writes them beside the program.
// Any thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpGuidePictures {
// Every handle picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// The guides' template pictures at scale 1 only (no "@2x" variant): the ruler's slice
// "ruler_slice.png", tiled along the ruler, and "ellipse.png", made for an ellipse 1300 pixels
// across and scaled to the ellipse.
std::vector<TpPicture> templates();
// The template of stock French curve index (0 to 2), "french_curve_1.png" to "_3.png": the
// curve's inside, faint, with a stronger band along its edge, at the curve's default scale,
// centred on the curve's centre.
TpPicture frenchCurve(int index);
// Every handle picture at both scales and the templates into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpGuidePictures
