#pragma once
// The picture steps the colour puck and the colour palette share: masks taken from a picture's
// alpha, colour images of a mask's size, an image filled with a packed colour and masked in, and
// the colour of an HSL value as the colour tools make it. Every step skips a missing image or
// mask. Main thread only (RGB and HSL conversions keep the last hue).

#include "awColor.h"
#include "awReference.h"
#include "ilSPMemoryImg.h"

#include "PaintColor.h"

namespace TpColorImages {
using Image = aw::Reference<ilSPMemoryImg>;

// A 1-channel 8-bit mask of the image's size: a 1-channel image copied whole, the alpha bytes of
// a 4-channel one; another channel count leaves the mask clear. Null for null.
Image createMask(ilSPMemoryImg* image);
// A clear 4-channel 8-bit image of the mask's size; null for null.
Image createColorImage(ilSPMemoryImg* mask);
// Every pixel of image kept in proportion to the mask's value there (over the boxes' overlap).
void applyMaskToCurrent(ilSPMemoryImg* mask, ilSPMemoryImg* image);
// The image filled with the packed colour, then masked.
void updateImageWithMaskAndColor(ilSPMemoryImg* image, ilSPMemoryImg* mask, const PaintColor& colour);
// What a masked colour picture was last made of: the same image, mask and colour again need no
// new picture (a drag in the palette changes one of its three pictures a step). Cleared when
// the pictures are made anew.
struct MaskedColor {
    ilSPMemoryImg* image = nullptr;
    ilSPMemoryImg* mask = nullptr;
    PaintColor colour{};
    bool made = false;
};
// updateImageWithMaskAndColor unless made holds the same image, mask and colour; made then holds them.
void updateImageWithMaskAndColor(ilSPMemoryImg* image, ilSPMemoryImg* mask, const PaintColor& colour,
                                 MaskedColor& made);
// Fills the whole image with the packed value.
void fill(ilSPMemoryImg* image, std::uint32_t packed);
// source over target, its whole box at (x, y).
void compositeOver(ilSPMemoryImg* target, ilSPMemoryImg* source, int x = 0, int y = 0);
// The colour of hsl: channels below 1e-4 become 0, above 0.9999 become 1; alpha 1.
PaintColor colorOf(const awColor::HSL& hsl);
// The HSL of colour, a hue below 0 (a grey) taken as 0.
awColor::HSL hslOf(const PaintColor& colour);
} // namespace TpColorImages
