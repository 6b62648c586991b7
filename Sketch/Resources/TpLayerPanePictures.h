#pragma once
// The layer pane's pictures, drawn rather than kept as binary files, at scale 1 and 2 ("@2x"):
// the rows' eye, colour labels, menu marker, opacity slider (track, fill, marker), move handle
// and transparency lock (25 x 25, the slider 15 x 64); the title bar's caps and middle, the
// footer's background, buttons and blend strip; the resize bar; and what the rows' pictures are
// composed of: the row background (150 x 66), the 3D, text and lock overlays, the move marks,
// and the name cards' parts (layer, text and 3D cards, the background card, the camera, the
// digits "Number0Image.png" to "Number9Image.png"); the layer name dialog's text-name button
// ("TextNameShow", "TextNameHide") and the layers introduction's picture ("Layers_Intro"). Any
// thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpLayerPanePictures {
// True and the colour of a layer colour label (1 red to 7 gray, the layers' label numbers);
// false, colour untouched, for 0 (no colour) and numbers out of range.
bool labelColour(int label, TpPictureRgba& colour);
// Every layer pane picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpLayerPanePictures
