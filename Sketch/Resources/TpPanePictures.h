#pragma once
// The panes' pictures, drawn rather than kept as binary files: the close button
// ("pane_close.png", "pane_close_over.png", 13 x 13 points) and every part of the pane scroll
// bars in each of their states ("scrollbar_up.png", "scrollbar_h_bkg.png", ...; arrows 14 x 14,
// the track 16 across, the thumb 14 across with 5-point caps), at scale 1 and 2 ("@2x").
// make_interface_pictures writes them beside the program. Any thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpPanePictures {
// Every pane picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpPanePictures
