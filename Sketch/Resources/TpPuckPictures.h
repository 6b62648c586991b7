#pragma once
// The on-canvas pucks' pictures, drawn rather than kept as binary files: the pan/zoom puck
// ("Puck_PanZoom_*.png", with and without the rotate area, the latter "_2R"), the transform puck
// ("Puck_Transform_*.png") and the selection puck ("Puck_Selection_*.png"), each 140 x 140 points
// with one area highlighted, the pan/zoom and layer transform tools' mode indicators
// ("modeIndicator_panZoom.png", "modeIndicator_layer_transform.png"), the crop button
// ("Transform_Crop_Handle.png", lit "Transform_Crop_Handle_over.png", 32 points), the selection
// tools' mode indicators ("modeIndicator_select", "_lasso", "_crop"), and the warp tool's grips,
// centre marker and OK and cancel buttons ("warp_grip.png", "warp_center.png", "warp_ok.png",
// "warp_cancel.png", the grips and buttons also "_over" and "_press");
// at scale 1 and 2 ("@2x"). make_interface_pictures writes them beside the program. Any thread;
// nothing is shared.

#include "TpInterfacePictures.h"

namespace TpPuckPictures {
// Every puck picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpPuckPictures
