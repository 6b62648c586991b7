#pragma once
// The line art of the interface's icons: every tool button, command, brush and mode indicator is
// a few round-capped strokes in a 32 x 32 point box (y down), drawn with the strokes and the
// stroke distance the cursors are drawn with (TpInterfacePictures). One look for all of them:
// dark ink two points wide, with one accent (blue; red where something is removed, green where
// something is added). Each layer of strokes covers the layers before it. Any thread; nothing is
// shared.

#include "TpInterfacePictures.h"

#include <cmath>
#include <string>
#include <vector>

// Strokes of one colour, one width.
struct TpArtLayer {
    TpStrokes strokes;
    TpPictureRgba colour;
    // The box of the strokes' centre lines, in points; unbounded until the art is finished.
    float left = -HUGE_VALF, top = -HUGE_VALF, right = HUGE_VALF, bottom = HUGE_VALF;
};

struct TpLineArtDrawing {
    std::vector<TpArtLayer> layers; // bottom first
    bool empty() const { return layers.empty(); }
};

namespace TpLineArt {
constexpr float kBox = 32.0f; // points

// The key an icon name stands for: the folder, "@2x", ".png", the state suffixes ("_over",
// "_press", "_pressed", "_disabled") and the family prefixes and suffixes ("palette_",
// "modeIndicator_", "tool_", "_toggle", "_MM") are dropped, and the rest is lower case without
// underscores, with the few names that mean the same thing joined ("palette_hardEraser" and
// "eraser_MM" give "eraser").
std::string key(const std::string& name);
// The art of an icon name (any name key() takes); empty for a name without art.
TpLineArtDrawing art(const std::string& name);
// The art of a brush's icon name: its own art when it has one, else a paint brush drawn from
// the words of its name (round, flat, fan, angular, soft, bristle, coarse, heavy, web, smudge).
TpLineArtDrawing brush(const std::string& name);
// Every key that has art (tests).
std::vector<std::string> keys();
// The colour at (x, y), in box points: the topmost layer whose strokes cover the point; alpha 0
// where none does.
TpPictureRgba colourAt(const TpLineArtDrawing& drawing, float x, float y);

// How a picture is shown: as it is, under the pointer, pressed, or unavailable.
enum Look { eNormal = 0, eRollOver, ePressed, eDisabled };
// The drawing on a round plate filling the box: a light disc with a grey rim (blue and tinted
// under the pointer); an unavailable picture is grey and faint.
TpPictureRgba onPlate(const TpLineArtDrawing& drawing, float x, float y, Look look);
// A colour item on the plate: a disc of the colour itself (a checker crossed out when it is
// transparent, alpha 0) in a dark rim, so white and black both show.
TpPictureRgba colourOnPlate(const TpPictureRgba& colour, float x, float y, Look look);
// The look a picture's name asks for: "_over" under the pointer, "_disabled" unavailable.
Look lookOf(const std::string& name);
} // namespace TpLineArt
