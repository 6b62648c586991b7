#pragma once
// How panes compose their pictures: making RGBA images, filling rectangles with a colour,
// drawing one image into another and tiling an image over a rectangle, through the engine's
// small compositor (ImageBlender) with the rule copy (replace) or over. Rectangles are in
// image pixels, row 0 at the bottom; their values are rounded half up to whole pixels.
// No state; every operation answers true. Main thread only.

#include "awReference.h"
#include "awUIImage.h"

#include <bit>
#include <cstdint>

class ImageBlender;
class ilSPMemoryImg;

namespace awUI {

class Color;
class Rectangle;

// One packed pixel as the images hold it: red in the low byte, so the bytes in memory read
// red, green, blue, alpha.
static_assert(std::endian::native == std::endian::little, "packed pixels are little-endian words");

class awUIImageUtil {
public:
    // A new image of scale 1 over a new width x height RGBA memory image (four unsigned
    // bytes, interleaved). With pixels, the memory image uses that buffer without copying (the
    // caller keeps it alive); without, it has its own.
    static aw::Reference<Image> create(int width, int height, unsigned char* pixels);

    // The packed pixel of colour: ints with factor 1 for an integer colour, else 255.
    static std::uint32_t packedPixel(Color const& color);

    // rect of image filled with colour: copy when replace, else over.
    static bool fillColor(Image* image, Color* color, Rectangle const& rect, bool replace);
    // The whole image.
    static bool fillColor(Image* image, Color* color, bool replace);
    // With the blender's current rule.
    static bool fillColor(ImageBlender* blender, Color* color, Rectangle const& rect);

    // The whole source over target with the source's pixel (0, 0) at (x, y); nothing when the
    // source has no memory image.
    static bool drawImage(Image* target, Image* source, int x, int y);
    static bool drawImage(ImageBlender* blender, ilSPMemoryImg* source, int x, int y);
    // Only part of the source, placed as if the whole source lay at (x, y).
    static bool drawImage(ImageBlender* blender, ilSPMemoryImg* source, int x, int y, Rectangle const& part);

    // tile repeated over rect from rect's origin, each piece starting at the tile's pixel
    // (0, 0), so the last column and row hold the tile cut short; rule over. Nothing when the
    // tile has no memory image or no pixels.
    static bool fillImage(Image* target, Image* tile, Rectangle const& rect);
    static bool fillImage(ilSPMemoryImg* target, ilSPMemoryImg* tile, Rectangle const& rect, bool replace);
    static bool fillImage(ImageBlender* blender, Rectangle const& rect, ilSPMemoryImg* tile);
};

} // namespace awUI
