#pragma once
// The lagoon's pictures, drawn at build time rather than kept as binary files: the four panel
// backgrounds (lagoon and nub, each hand), the undo, redo and notification buttons, the colour
// indicator's frame, mask and transparency pictures, the tool indicator's roll-over background
// and the buttons of the seven lagoon menus (the factory definitions' names) with the five plain
// ones the lagoon editor offers ("Generic1MM" to "Generic5MM"). Each at scale 1 and
// 2 ("@2x"). Every hot spot of the four layouts lies on opaque pixels of its background, and the
// nub backgrounds carry their buttons, since the nub shows no overlays. Any thread.

#include "TpInterfacePictures.h"

namespace TpLagoonPictures {
constexpr int kPanelWidth = 252;  // points
constexpr int kPanelHeight = 168; // points
// Every lagoon picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpLagoonPictures
