#pragma once
// The tool pane's pictures, drawn rather than kept as binary files: the move grips
// ("toolbar_handleL.png", "toolbar_handleR_top_over.png", ...; 18 x 44 points) and the
// background strip ("tool_pane_background.png", "_top", "_bottom"; 8 x 44) of the floating and
// the two docked looks, and each tool button's looks ("palette_line.png", "_over", "_press" and,
// for undo and redo, "_disabled"; 40 x 44), at scale 1 and 2 ("@2x"). Every grip and background
// picture is opaque, so the pane shows no desktop through them. Any thread; nothing is shared.

#include "TpInterfacePictures.h"

namespace TpToolPanePictures {
// The icon base names of the buttons, in the tool table's order.
std::vector<std::string> buttonBases();
// Every tool pane picture at the scale (1 or 2).
std::vector<TpPicture> all(int scale);
// Every picture at both scales into folder. Codes as TpInterfacePictures::writeAll.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
} // namespace TpToolPanePictures
