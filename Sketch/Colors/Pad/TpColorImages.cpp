/*
 * Builds the tinted layers from which pictures are composed, and converts between paint colours
 * and HSL. A picture's coverage is first extracted as a one-channel mask; a four-channel image of
 * the same size is then filled with a colour, cut by that mask, and blended over a target. The
 * drawing functions change the image they are given and do nothing when it is null, so callers can
 * run without pictures.
 */
#include "TpColorImages.h"

#include "ImageBlender.h"
#include "TpColor.h"

#include <algorithm>
#include <vector>

namespace TpColorImages {

// Coverage is the only channel of a one-channel picture, or the fourth byte of each pixel in a
// four-channel one: pixel 2 has its alpha at byte 11. With another channel count or a failed read,
// the mask is returned without any pixels copied into it.
Image createMask(ilSPMemoryImg* image)
{
    if (image == nullptr)
        return nullptr;
    const int w = image->getWidth(), h = image->getHeight();
    Image mask(new ilSPMemoryImg(ilSize(w, h, 1, 1), ilUChar, ilInterleaved));
    if (w <= 0 || h <= 0)
        return mask;
    const int channels = image->getNumChans();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) *
                                     static_cast<std::size_t>(channels > 0 ? channels : 1));
    if (channels == 1) {
        if (image->getTile3D(0, 0, 0, w, h, 1, bytes.data()) == ilStatusOK)
            (void)mask->setTile3D(0, 0, 0, w, h, 1, bytes.data());
    } else if (channels == 4) {
        if (image->getTile3D(0, 0, 0, w, h, 1, bytes.data()) == ilStatusOK) {
            std::vector<unsigned char> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            for (std::size_t i = 0; i < alpha.size(); ++i)
                alpha[i] = bytes[i * 4 + 3];
            (void)mask->setTile3D(0, 0, 0, w, h, 1, alpha.data());
        }
    }
    return mask;
}

Image createColorImage(ilSPMemoryImg* mask)
{
    if (mask == nullptr)
        return nullptr;
    return Image(new ilSPMemoryImg(ilSize(mask->getWidth(), mask->getHeight(), 1, 4), ilUChar, ilInterleaved));
}

void applyMaskToCurrent(ilSPMemoryImg* mask, ilSPMemoryImg* image)
{
    if (mask == nullptr || image == nullptr)
        return;
    // Only the area common to both is masked; image pixels beyond a smaller mask keep their fill.
    const int w = std::min(mask->getWidth(), image->getWidth());
    const int h = std::min(mask->getHeight(), image->getHeight());
    if (w <= 0 || h <= 0)
        return;
    aw::Reference<ImageBlender> blender(new ImageBlender(image));
    blender->SetBlendFunc(ImageBlender::eMaskIn);
    (void)blender->copyTile(0, 0, w, h, mask, 0, 0, nullptr);
}

void fill(ilSPMemoryImg* image, std::uint32_t packed)
{
    if (image != nullptr)
        (void)image->fillTile3D_(0, 0, image->getWidth(), image->getHeight(), &packed);
}

void updateImageWithMaskAndColor(ilSPMemoryImg* image, ilSPMemoryImg* mask, const PaintColor& colour)
{
    if (image == nullptr)
        return;
    // The fill must come first: it wipes the previous colour and cut, and masking then works on a
    // full rectangle. With a null mask the solid fill remains.
    fill(image, TpColor::GetPacked(colour));
    applyMaskToCurrent(mask, image);
}

void updateImageWithMaskAndColor(ilSPMemoryImg* image, ilSPMemoryImg* mask, const PaintColor& colour,
                                 MaskedColor& made)
{
    // The record compares pointers and colour, not pixels. A caller that alters the image or mask
    // in place, or replaces either one, must clear made, or the redraw may be skipped.
    if (made.made && made.image == image && made.mask == mask && made.colour == colour)
        return;
    updateImageWithMaskAndColor(image, mask, colour);
    made = MaskedColor{image, mask, colour, true};
}

void compositeOver(ilSPMemoryImg* target, ilSPMemoryImg* source, int x, int y)
{
    if (target == nullptr || source == nullptr)
        return;
    aw::Reference<ImageBlender> blender(new ImageBlender(target));
    blender->SetBlendFunc(ImageBlender::eOver);
    (void)blender->copyTile(x, y, source->getWidth(), source->getHeight(), source, 0, 0, nullptr);
}

PaintColor colorOf(const awColor::HSL& hsl)
{
    awColor::RGB rgb;
    awColor::HSLtoRGB(hsl, rgb);
    // Conversion can miss the ends by a rounding error; 0.00005 becomes 0 and 0.99995 becomes 1,
    // so pure colours compare equal exactly. Alpha is set to 1.
    auto snap = [](float v) { return v < 1e-4f ? 0.0f : v > 0.9999f ? 1.0f
                                                                    : v; };
    return PaintColor{snap(rgb.red), snap(rgb.green), snap(rgb.blue), 1.0f};
}

awColor::HSL hslOf(const PaintColor& colour)
{
    awColor::HSL hsl;
    awColor::RGBtoHSL(awColor::RGB{colour.r, colour.g, colour.b}, hsl);
    // Callers get no negative hue, whatever the conversion reports. Alpha is not carried over, so
    // a round trip through colorOf comes back opaque.
    if (hsl.hue < 0.0f)
        hsl.hue = 0.0f;
    return hsl;
}

} // namespace TpColorImages
