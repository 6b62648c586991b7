#pragma once
// The notice pane's pictures, drawn rather than kept as binary files, at scale 1 and 2 ("@2x"):
// the four shadow borders around the page ("notification_border_left.png" and
// "notification_border_right.png", 14 x 656 points; "notification_border_top.png" and
// "notification_border_bottom.png", 608 x 14), each fading out away from the page, and the
// title bar "gallery_title_bg.png" (608 x 20), a dark band with a light top edge. Any thread;
// nothing is shared.

#include "TpInterfacePictures.h"

namespace TpNotificationPanePictures {
// Every notice pane picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpNotificationPanePictures
