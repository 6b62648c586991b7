#pragma once
// The brush pane's pictures, drawn rather than kept as binary files, at scale 1 and 2 ("@2x"): the
// palette's title bar and bottom resize bar (floating, docked left and docked right, each with its
// lit look), the toggles' bar and the two toggles (brush properties, brush library: normal, over,
// pressed), the quick lines' tiled body, the library's header background, bottom bar, group
// highlights (one and two rows) and separator, and the two drop previews (a frame over a quick
// slot, an insert bar between brushes). Any thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpBrushPanePictures {
// Every brush pane picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpBrushPanePictures
