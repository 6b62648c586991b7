#pragma once
// The pictures the personalisation dialog shows in an image well whose icon cannot be used,
// drawn at build time: "palette_missing" (no file of that name: a grey dashed square with a
// question dot) and "palette_invalid" (a file that is not an icon: a red barred circle), 40 points
// square at scale 1 and 2 ("@2x"). make_texture_icon_frames writes them beside the program with
// the texture icon frames. Any thread.

#include "TpInterfacePictures.h"

namespace TpBrushEditorPictures {
// The two pictures of the scale (1 or 2).
std::vector<TpPicture> all(int scale);
} // namespace TpBrushEditorPictures
