#pragma once
// The interface pictures the program ships, drawn from a few strokes each rather than kept as
// binary files: the 17 canvas cursors (and the empty one), each at scale 1 and at scale 2 (the
// "@2x" picture), with the hot spots the canvas controller uses (scale 1 units). The build runs
// make_interface_pictures, which writes them as PNG files into the "resources" folder beside
// the program. Any thread; nothing is shared.

#include "awStringIString.h"
#include "awUtilError.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TpPicture {
    std::string name; // file name, "@2x" included for scale 2
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels; // top row first, RGBA bytes (red lowest), straight alpha
};

// A straight RGBA colour, each component 0 to 1.
struct TpPictureRgba {
    float r, g, b, a;
};

// Round-capped strokes of one width, in points (y down, pixel centres at .5): the cursors and
// the icons' line art (TpLineArt) are drawn from them.
struct TpStrokeSegment {
    float x0, y0, x1, y1;
};
struct TpStrokeArc {
    float cx, cy, r;
    float from, to; // degrees, y down (clockwise on screen); -180 <= from <= to <= min(from + 360, 540)
};
struct TpStrokes {
    std::vector<TpStrokeSegment> segments;
    std::vector<TpStrokeArc> arcs;
    float width = 1.5f; // points
};

namespace TpInterfacePictures {
// The distance from (x, y) to the nearest stroke's centre line, in points; a point is inked
// where it is within half the width.
float strokeDistance(const TpStrokes& strokes, float x, float y);
// Whether strokeDistance(strokes, x, y) <= reach, without measuring the pieces that are plainly
// farther (what painting the line art asks at every sample).
bool strokeCovers(const TpStrokes& strokes, float x, float y, float reach);
// A picture of width by height points at the scale named base (with "@2x" at scale 2) and ".png":
// each pixel the average of 4 x 4 samples of paint, which gives the colour at a point (points,
// y down, origin top left); straight alpha out, the colour weighted by coverage.
TpPicture sampled(const std::string& base, int width, int height, int scale,
                  const std::function<TpPictureRgba(float x, float y)>& paint);
// Every cursor picture at the scale (1 or 2).
std::vector<TpPicture> cursors(int scale);
// The about box's banner "BannerLogoOEM.png" (480 x 120 points) at the scale: a wash of colour
// and one pressure stroke across it.
TpPicture banner(int scale);
// Writes picture as a PNG file (8-bit RGBA, no interlace). Codes: 1 the file cannot be written.
[[nodiscard]] awUtil::Error writePNG(const TpPicture& picture, const awString::IString& path);
// Every picture at both scales into folder (made when missing); a file whose bytes are already
// these is left alone, so a rebuild touches nothing. Codes: 1 as writePNG, 2 no folder.
[[nodiscard]] awUtil::Error writeAll(const awString::IString& folder);
// The pictures into folder (made when missing), by their names, as writeAll does.
[[nodiscard]] awUtil::Error writeInto(const awString::IString& folder, const std::vector<TpPicture>& pictures);
} // namespace TpInterfacePictures
