#pragma once
// Makes the icons of a brush whose tip is a captured texture or shape: for one texture name, five
// icons (the palette's normal, rolled-over and pressed ones and the marking menu's normal and
// rolled-over ones) at scale 1 and 2, each the texture (or the shape filled with the brush colour)
// stretched over the icon, cut to the palette mask and laid over a frame. They are saved under the
// names the brush icon manager gives for the texture. The frames and masks are the application's
// pictures (TpTextureIconFrames), loaded once; a scale missing any of them makes no icons.
// Main thread only.

#include "awReference.h"
#include "awStringIString.h"

#include <cstdint>

class ilSPMemoryImg;
struct PaintColor;

class TpTextureIconGenerator {
public:
    static TpTextureIconGenerator& theOne();

    TpTextureIconGenerator();
    ~TpTextureIconGenerator();
    TpTextureIconGenerator(const TpTextureIconGenerator&) = delete;
    TpTextureIconGenerator& operator=(const TpTextureIconGenerator&) = delete;

    // Loads the frames and masks from the resources again (a test that gave other pictures).
    void reload();
    // Whether every picture of the scale (1 or 2) is there.
    bool hasScale(int scale) const;

    // The ten icons of a colour texture, and of a shape texture filled with colour. Nothing when
    // the texture cannot be loaded.
    void generateTextureIcons(const awString::IString& textureName);
    void generateShapeIcons(const awString::IString& textureName, const PaintColor& colour);

    // One icon of frame's size: the texture stretched over it, cut to mask, over frame.
    static aw::Reference<ilSPMemoryImg> generateTextureIcon(ilSPMemoryImg* texture, ilSPMemoryImg* frame,
                                                            ilSPMemoryImg* mask);
    // One icon of frame's size: packedColour (TpColor::GetPacked) where the stretched shape's
    // first channel covers, cut to mask, over frame (none: nothing under it).
    static aw::Reference<ilSPMemoryImg> generateShapeIcon(ilSPMemoryImg* shape, ilSPMemoryImg* frame,
                                                          ilSPMemoryImg* mask, std::uint32_t packedColour);
    // The name of an icon at the scale: "@2x" before the last "." at scale 2 (a name without
    // one unchanged).
    static awString::IString scaledName(const awString::IString& name, int scale);

private:
    enum Picture { eBackground = 0, eOver, ePress, eMask, eMMBackground, eMMOver, ePictureCount };
    void generate(const awString::IString& textureName, bool shape, std::uint32_t packedColour);

    aw::Reference<ilSPMemoryImg> m_pictures[2][ePictureCount];
};
