#pragma once
// Image steps shared by the layer's source files: bounds, shrinking, snapshots, fills and copies
// of the layer's images, each doing nothing for a null image. A layer's images are paged images;
// the few steps that only paged images can take are skipped for others.

#include "ilTile.h"

class ilConfig;
class ilImage;
class ilSmartImage;

namespace LayerImagesImpl {

// image as a paged image, or null (also for null).
ilSmartImage* asSmart(ilImage* image);
// The content rectangle (a paged image's bounds, else the whole image); empty for null.
ilTile bounds(ilImage* image);
// Shrinks a paged image's bounds exactly to the pixels that differ from its fill.
void shrinkExactly(ilImage* image);
// Lets a paged image try to shrink its bounds (force: also a mask with a non-zero fill).
void tryShrink(ilImage* image, bool force);
// Sets a paged image's bounds back to tile after a painter's blend inside them: a blend locks
// whole pages, which grows the bounds to the pages it touched.
void keepBounds(ilImage* image, const ilTile& tile);
// A new paged image (count 0, the caller's) seeded from image: it shares image's pages as they
// are now, so later writes to either leave the other unchanged.
ilSmartImage* seededCopy(ilImage* image);
// Fills tile with value (the image's layout), or with the image's fill value.
void fill(ilImage* image, const ilTile& tile, const void* value);
void fillWithFill(ilImage* image, const ilTile& tile);
// Fills, with the image's fill value, the part of the union of a and keep outside keep.
void fillOutside(ilImage* image, const ilTile& a, const ilTile& keep);
// Copies source's tile `from` into target at (x, y).
void copy(ilImage* target, int x, int y, ilImage* source, const ilTile& from);

// The transfer configuration that reads a one-channel source into all four channels of a
// four-channel target (storage holds it); null for any other pair (the source's own layout).
const ilConfig* oneAsFourConfig(ilImage* source, ilImage* target, ilConfig& storage);

} // namespace LayerImagesImpl
