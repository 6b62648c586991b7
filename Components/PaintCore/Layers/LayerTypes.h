#pragma once
// Small value types of layers: the flag bits, the colour label and the pivot.

#include <cstdint>

// Bits of a layer's flag word. The stack recomputes eLayerRaster, eLayerAboveBackground and
// eLayerBelowBackground and may rewrite the word.
enum LayerFlagBits : std::uint32_t {
    eLayerRaster = 0x001,          // neither background, text nor hidden
    eLayerBackground = 0x002,      // the lowest such layer is the background; its lock stays
    eLayerText = 0x004,            // has a text object
    eLayerAboveBackground = 0x008,
    eLayerBelowBackground = 0x010,
    eLayerShowThumbnail = 0x020,   // only such layers count when the stack asks for unready thumbnails
    eLayerHidden = 0x040,          // hidden from the layer panel; the stack reduces the word to exactly this
    eLayerShowName = 0x080,
    eLayerShape = 0x100,
    // A new layer: raster, thumbnail and name shown (161); a new text layer adds the text bit (165).
    eLayerFlagsNew = eLayerRaster | eLayerShowThumbnail | eLayerShowName,
    eLayerFlagsNewText = eLayerFlagsNew | eLayerText,
    // Offsets can change only on a layer whose word has one of these bits.
    eLayerFlagsMovable = eLayerRaster | eLayerBackground | eLayerText | eLayerHidden,
};

// The label colour the layer panel shows; values above eLabelGray are not labels.
enum LayerColorLabel : std::int32_t {
    eLabelNone = 0,
    eLabelRed = 1,
    eLabelOrange = 2,
    eLabelYellow = 3,
    eLabelGreen = 4,
    eLabelBlue = 5,
    eLabelViolet = 6,
    eLabelGray = 7,
};

// A layer's transform pivot, in canvas pixels. While `set` is false the layer recomputes it as
// the centre of its bounds whenever it is needed.
struct LayerPivot {
    float x = 0.0f;
    float y = 0.0f;
    bool set = false;
};
