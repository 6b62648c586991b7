/*
 * Composes small brush icons by blending a captured texture or a coloured shape with a mask and a
 * frame, and saves them at two scales. The frames and masks sit in a table by scale and role,
 * filled on construction and on reload, and read by each request. A request loads the texture by
 * name, gets five output names and, for each complete scale, builds the icons in memory: paint,
 * cut by alpha, then frame underneath. That order matters because each blend works on what the
 * step before left in the icon. A texture that cannot be loaded ends the request without a report.
 */
#include "TpTextureIconGenerator.h"

#include "TpBrushPresetIconManager.h"
#include "TpCustomBrushManager.h"

#include "PaintOps.h"
#include "TpColor.h"
#include "awResourceManager.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using awString::IString;

namespace {

// Indexed by the Picture enum, so the order must follow it: entry 3 is the mask, which reload
// reduces to one channel. Two names swapped would load without any error.
constexpr const wchar_t* kIconPictures[] = {
    L"palette_customTexture_background.png", L"palette_customTexture_over.png", L"palette_customTexture_press.png",
    L"palette_customTexture_mask.png",       L"TextureMM_background.png",       L"TextureMM_over.png",
};

// Starts from zero because the painter blends with what the icon already holds, and because the
// helpers below return this picture as it is when a pixel read fails.
aw::Reference<ilSPMemoryImg> iconImage(int w, int h, int channels)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w, h, 1, channels), ilUChar, ilInterleaved));
    const unsigned char zero[4] = {0, 0, 0, 0};
    (void)image->fillTile3D(0, 0, 0, w, h, 1, zero, nullptr);
    return image;
}

// The mask of a picture: one channel, its alpha (a four-channel picture) or its bytes (a
// one-channel one); empty for any other kind.
aw::Reference<ilSPMemoryImg> iconMask(ilSPMemoryImg* picture)
{
    if (picture == nullptr)
        return {};
    const int w = picture->getWidth();
    const int h = picture->getHeight();
    const int channels = picture->getNumChans();
    aw::Reference<ilSPMemoryImg> mask = iconImage(w, h, 1);
    // The result here is a zeroed mask, not a null one, so hasScale still counts it as present and
    // the cut leaves just the frame visible.
    if (channels != 1 && channels != 4)
        return mask;
    std::vector<unsigned char> bytes(std::size_t(w) * std::size_t(h) * std::size_t(channels));
    if (picture->getTile3D(0, 0, 0, w, h, 1, bytes.data()) != ilStatusOK)
        return mask;
    // Packs the alphas to the front in place. Pixel i is read at 4i + 3 and written at i, so no
    // write reaches an alpha still to be read: pixel 2 reads byte 11 and writes byte 2.
    if (channels == 4)
        for (std::size_t i = 0; i < std::size_t(w) * std::size_t(h); ++i)
            bytes[i] = bytes[i * 4 + 3];
    (void)mask->setTile3D(0, 0, 0, w, h, 1, bytes.data());
    return mask;
}

// A coverage (one channel, or a four-channel picture's alpha) as four channels of the same byte,
// so that the blend factor of its alpha multiplies every channel of the icon by it.
aw::Reference<ilSPMemoryImg> iconCoverage(ilSPMemoryImg* oneChannel)
{
    // The recursion goes one level deep at most, since iconMask gives a one-channel picture for
    // any picture that is not null.
    if (oneChannel->getNumChans() != 1) {
        const aw::Reference<ilSPMemoryImg> alpha = iconMask(oneChannel);
        return iconCoverage(alpha.get());
    }
    const int w = oneChannel->getWidth();
    const int h = oneChannel->getHeight();
    std::vector<unsigned char> bytes(std::size_t(w) * std::size_t(h));
    aw::Reference<ilSPMemoryImg> wide = iconImage(w, h, 4);
    if (w <= 0 || h <= 0 || oneChannel->getTile3D(0, 0, 0, w, h, 1, bytes.data()) != ilStatusOK)
        return wide;
    std::vector<unsigned char> rgba(bytes.size() * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = rgba[i * 4 + 3] = bytes[i];
    (void)wide->setTile3D(0, 0, 0, w, h, 1, rgba.data());
    return wide;
}

// The whole source stretched to w by h, each pixel taken from the source pixel under its centre
// (the painter's scaled copy rounds target columns to source ones, which leaves the last ones
// outside a source smaller than the icon).
aw::Reference<ilSPMemoryImg> iconStretched(ilSPMemoryImg* source, int w, int h)
{
    const int sw = source->getWidth();
    const int sh = source->getHeight();
    const int channels = source->getNumChans();
    aw::Reference<ilSPMemoryImg> stretched = iconImage(w, h, channels);
    std::vector<unsigned char> from(std::size_t(sw) * std::size_t(sh) * std::size_t(channels));
    if (sw <= 0 || sh <= 0 || channels <= 0 || source->getTile3D(0, 0, 0, sw, sh, 1, from.data()) != ilStatusOK)
        return stretched;
    std::vector<unsigned char> to(std::size_t(w) * std::size_t(h) * std::size_t(channels));
    for (int y = 0; y < h; ++y) {
        // Centre sampling in whole numbers: (2y + 1) * sh / (2h). With 2 source rows and 4 target
        // rows, y = 0 to 3 gives 2/8, 6/8, 10/8 and 14/8, so rows 0, 0, 1, 1. As 2y + 1 is below
        // 2h, the result stays below sh, and the 64-bit products keep large sizes from
        // overflowing.
        const std::size_t sy = std::size_t((std::int64_t(y) * 2 + 1) * sh / (std::int64_t(h) * 2));
        for (int x = 0; x < w; ++x) {
            const std::size_t sx = std::size_t((std::int64_t(x) * 2 + 1) * sw / (std::int64_t(w) * 2));
            const unsigned char* p = &from[(sy * std::size_t(sw) + sx) * std::size_t(channels)];
            std::copy(p, p + channels, &to[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * std::size_t(channels)]);
        }
    }
    (void)stretched->setTile3D(0, 0, 0, w, h, 1, to.data());
    return stretched;
}

// Copies the whole source stretched over the target with the painter's current blend.
void iconStretch(PaintOps& painter, ilSPMemoryImg* source, int w, int h)
{
    const aw::Reference<ilSPMemoryImg> stretched = iconStretched(source, w, h);
    (void)painter.rect_copy(0, 0, w, h, stretched.get(), 0, 0, nullptr, 1.0f, 1.0f);
}

// Cuts the icon to the mask, then lays the frame under it.
void iconCutAndFrame(PaintOps& painter, ilSPMemoryImg* coverage, ilSPMemoryImg* mask, ilSPMemoryImg* frame)
{
    (void)painter.blend_func(eBlendZero, eBlendSrcAlpha);
    // With a source factor of zero, only the copied picture's alpha counts: it scales the icon's
    // colour and alpha alike. Coverage and mask therefore multiply, so 128 in both leaves about a
    // quarter of the icon. Neither is stretched; each is copied at its own size from the corner.
    if (coverage != nullptr)
        (void)painter.rect_copy(0, 0, coverage->getWidth(), coverage->getHeight(), coverage, 0, 0, nullptr, 1.0f, 1.0f);
    if (mask != nullptr) {
        const aw::Reference<ilSPMemoryImg> wide = iconCoverage(mask);
        (void)painter.rect_copy(0, 0, wide->getWidth(), wide->getHeight(), wide.get(), 0, 0, nullptr, 1.0f, 1.0f);
    }
    // The frame is added in proportion to the alpha the icon lacks, so it fills the cut-away parts
    // and shows partly through soft edges. It has to come after the cuts, or they would trim the
    // frame too.
    if (frame != nullptr) {
        (void)painter.blend_func(eBlendOneMinusDstAlpha, eBlendOne);
        (void)painter.rect_copy(0, 0, frame->getWidth(), frame->getHeight(), frame, 0, 0, nullptr, 1.0f, 1.0f);
    }
}

} // namespace

TpTextureIconGenerator& TpTextureIconGenerator::theOne()
{
    // Built on the first call, which therefore also loads the pictures; a change of resources
    // after that is seen only through reload.
    static TpTextureIconGenerator s_generator;
    return s_generator;
}

TpTextureIconGenerator::TpTextureIconGenerator() { reload(); }

TpTextureIconGenerator::~TpTextureIconGenerator() = default;

void TpTextureIconGenerator::reload()
{
    if (awResourceManager::_theOne == nullptr)
        awResourceManager::makeMeTheOne();
    awResourceManager* resources = awResourceManager::_theOne;
    for (int scale = 1; scale <= 2; ++scale)
        for (int i = 0; i < ePictureCount; ++i) {
            aw::Reference<ilSPMemoryImg> picture = resources->loadImage(scaledName(IString(kIconPictures[i]), scale));
            // The mask is reduced once here rather than for each icon. A picture that was not
            // found stays null in either case, which is what hasScale looks for.
            m_pictures[scale - 1][i] = i == eMask ? iconMask(picture.get()) : picture;
        }
}

bool TpTextureIconGenerator::hasScale(int scale) const
{
    if (scale < 1 || scale > 2)
        return false;
    for (const aw::Reference<ilSPMemoryImg>& picture : m_pictures[scale - 1])
        if (!picture)
            return false;
    return true;
}

IString TpTextureIconGenerator::scaledName(const IString& name, int scale)
{
    if (scale != 2)
        return name;
    const auto dot = name.rfind(L'.');
    if (dot == IString::npos)
        return name;
    IString scaled = name;
    scaled.insert(dot, IString(L"@2x"));
    return scaled;
}

aw::Reference<ilSPMemoryImg> TpTextureIconGenerator::generateTextureIcon(ilSPMemoryImg* texture, ilSPMemoryImg* frame,
                                                                         ilSPMemoryImg* mask)
{
    // The frame sets the icon's size, so without one there is nothing to make and the result is
    // null.
    if (frame == nullptr)
        return {};
    const int w = frame->getWidth();
    const int h = frame->getHeight();
    aw::Reference<ilSPMemoryImg> icon = iconImage(w, h, 4);
    PaintOps painter(icon.get(), 1);
    if (texture != nullptr)
        iconStretch(painter, texture, w, h);
    // The texture brings its own colour, so only the mask cuts it. With no texture the icon is
    // still zero and the frame alone shows.
    iconCutAndFrame(painter, nullptr, mask, frame);
    return icon;
}

aw::Reference<ilSPMemoryImg> TpTextureIconGenerator::generateShapeIcon(ilSPMemoryImg* shape, ilSPMemoryImg* frame,
                                                                       ilSPMemoryImg* mask, std::uint32_t packedColour)
{
    if (frame == nullptr)
        return {};
    const int w = frame->getWidth();
    const int h = frame->getHeight();
    // The shape stretched, and its first channel as the coverage.
    aw::Reference<ilSPMemoryImg> coverage = iconImage(w, h, 1);
    // Without a shape, or when its pixels cannot be read, the coverage stays zero; the cut then
    // removes all of the colour and leaves the frame.
    if (shape != nullptr) {
        const aw::Reference<ilSPMemoryImg> stretched = iconStretched(shape, w, h);
        const int channels = stretched->getNumChans();
        std::vector<unsigned char> bytes(std::size_t(w) * std::size_t(h) * std::size_t(channels));
        if (stretched->getTile3D(0, 0, 0, w, h, 1, bytes.data()) == ilStatusOK) {
            std::vector<unsigned char> first(std::size_t(w) * std::size_t(h));
            for (std::size_t i = 0; i < first.size(); ++i)
                first[i] = bytes[i * std::size_t(channels)];
            (void)coverage->setTile3D(0, 0, 0, w, h, 1, first.data());
        }
    }
    aw::Reference<ilSPMemoryImg> icon = iconImage(w, h, 4);
    PaintOps painter(icon.get(), 1);
    std::uint32_t colour = packedColour;
    (void)painter.rect_fill(0, 0, w, h, &colour, nullptr);
    // The fill has coloured the whole icon, and this coverage then cuts it to the shape. It is
    // widened first because the cut reads alpha, which a one-channel picture lacks.
    const aw::Reference<ilSPMemoryImg> wideCoverage = iconCoverage(coverage.get());
    iconCutAndFrame(painter, wideCoverage.get(), mask, frame);
    return icon;
}

void TpTextureIconGenerator::generateTextureIcons(const IString& textureName) { generate(textureName, false, 0); }

void TpTextureIconGenerator::generateShapeIcons(const IString& textureName, const PaintColor& colour)
{
    generate(textureName, true, TpColor::GetPacked(colour));
}

void TpTextureIconGenerator::generate(const IString& textureName, bool shape, std::uint32_t packedColour)
{
    if (textureName.isEmpty())
        return;
    const aw::Reference<ilSPMemoryImg> texture = TpCustomBrushManager::sInstance().loadBrushTexture(textureName);
    if (!texture)
        return;
    // Slots 0 to 2 take the palette names and 3 and 4 the marking-menu ones, the same order as
    // kFrames below, so index i pairs a name with its frame. The call's third marking-menu name
    // has no picture here.
    IString names[5], unused;
    TpBrushPresetIconManager::getIconNameForTextureBrush(textureName, names[0], names[1], names[2]);
    TpBrushPresetIconManager::getMMIconNameForTextureBrush(textureName, names[3], names[4], unused);
    TpBrushPresetIconManager::makeMeTheOne();
    TpBrushPresetIconManager& icons = TpBrushPresetIconManager::sInstance();
    constexpr Picture kFrames[5] = {eBackground, eOver, ePress, eMMBackground, eMMOver};
    for (int scale = 1; scale <= 2; ++scale) {
        // A scale missing its background, any other frame or its mask makes nothing.
        if (!hasScale(scale))
            continue;
        const auto& pictures = m_pictures[scale - 1];
        for (int i = 0; i < 5; ++i) {
            ilSPMemoryImg* frame = pictures[kFrames[i]].get();
            // The one mask of the scale cuts the marking-menu icons as well as the palette ones.
            const aw::Reference<ilSPMemoryImg> icon =
                shape ? generateShapeIcon(texture.get(), frame, pictures[eMask].get(), packedColour)
                      : generateTextureIcon(texture.get(), frame, pictures[eMask].get());
            if (icon)
                (void)icons.saveTextureIcon(icon.get(), scaledName(names[i], scale));
        }
    }
}
