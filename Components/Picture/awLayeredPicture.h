#pragma once
// A layered picture as files hold it: the document's size, resolution and stack values, and its
// layers from the bottom up with their attributes, pixels and payloads. Readers fill one, writers
// read one; the engine's adapter (awPictureStackAdapter in PaintCore) turns a layer stack into a
// picture and back. So a format sees this value and never the engine.
//
// Pixels follow the convention of the format interface (awImageFileIO.h): 8 bits, 4 interleaved
// channels R, G, B, A with colour multiplied by alpha, row 0 at the bottom. A layer's image is
// in layer pixels: its pixel (x, y) lies on the canvas at (x + offsetX + originX, y + offsetY +
// originY), canvas row 0 at the bottom. Images are shared, never copied: a copy of a picture, and
// the stack made from it, hold the same images (a layer's paged image stays sparse and paged).
//
// Numbers that the engine also defines (blend modes, flag bits, colour labels) carry the engine's
// values, so that stored files keep their meaning; the adapter checks that they agree.
//
// No format stores stencils or shape geometry: a shape layer travels as its pixels with the shape
// bit in its flags. A plain value: no locking; one thread at a time, like the images it shares.

#include "awReference.h"
#include "ilImage.h"
#include "ilSIDImage.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Layer blend modes, numbered as stored files number them. A value outside the list is kept
// (a writer stores it as it stores normal unless the format keeps numbers).
enum awPictureBlendMode : std::int32_t {
    ePictureBlendNormal = 0,
    ePictureBlendMultiply = 1,
    ePictureBlendAdd = 2, // linear dodge
    ePictureBlendScreen = 3,
    ePictureBlendOverlay = 4,
};

// Bits of a layer's flag word, the engine's own word as the layered TIFF stores it.
enum awPictureLayerFlag : std::uint32_t {
    ePictureLayerRaster = 0x001,
    ePictureLayerBackground = 0x002,
    ePictureLayerText = 0x004, // the layer has a text payload
    ePictureLayerShowThumbnail = 0x020,
    ePictureLayerHidden = 0x040,
    ePictureLayerShowName = 0x080,
    ePictureLayerShape = 0x100,
    // What a new layer gets: raster, thumbnail and name shown.
    ePictureLayerFlagsNew = ePictureLayerRaster | ePictureLayerShowThumbnail | ePictureLayerShowName,
};

// Ordinary layers hold colour; mask and stencil layers hold one channel and belong to the ordinary
// layer below their run. Formats that have no place for them pass over them.
enum class awPictureLayerKind : std::uint8_t { eOrdinary, eMask, eStencil };

// One styled run of a text layer's text.
struct awPictureTextRun {
    std::string text;              // UTF-8
    std::string fontName = "Arial"; // family name, at most 99 bytes kept by the engine
    float size = 36.0f;            // points
    float color[4] = {1.0f, 0.0f, 0.0f, 1.0f}; // R, G, B, A, 0 to 1, not multiplied by alpha
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    std::int32_t charSet = 0; // the font's RTF character-set number
};

// A text layer's text and the box it is laid out in. The pivot is in layer-stack coordinates
// (without the picture's origin).
struct awPictureText {
    std::vector<awPictureTextRun> runs;
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0.0f; // radians, counter-clockwise
    float pivotX = 0.0f, pivotY = 0.0f;
    float width = 0.0f, height = 0.0f;
};

struct awPictureLayer {
    // None: the engine names the layer as it names any new layer.
    std::optional<std::string> name;
    awPictureLayerKind kind = awPictureLayerKind::eOrdinary;
    std::uint32_t flags = ePictureLayerFlagsNew; // awPictureLayerFlag bits
    std::int32_t blendMode = ePictureBlendNormal; // awPictureBlendMode
    float opacity = 1.0f;                          // 0 to 1
    bool visible = true;
    bool locked = false;
    std::int32_t colorLabel = 0; // 0 none, 1 red ... 7 grey, as the layer panel numbers them
    // Where the image's origin lies on the canvas, before the picture's origin is added.
    std::int32_t offsetX = 0, offsetY = 0;
    // The colour image (one channel for mask and stencil layers); its fill is the colour of every
    // pixel outside what it holds. None: an empty layer.
    aw::Reference<ilImage> pixels;
    // A small picture kept with the layer and stored beside it (the layered TIFF's auxiliary
    // image); none for most layers.
    aw::Reference<ilSIDImage> aux;
    // Free text the engine keeps for the formats; none when the layer has none.
    std::optional<std::string> metadata;
    // Set for a text layer (flag ePictureLayerText).
    std::optional<awPictureText> text;

    // The rectangle of pixels that holds content, in layer pixels: a paged or tiled image's
    // bounds, any other image whole; empty without pixels.
    ilTile contentBounds() const;
};

struct awLayeredPicture {
    std::int32_t width = 0, height = 0; // the canvas, pixels
    // Pixels per unit; the unit as TIFF numbers it (1 none, 2 inch, 3 centimetre).
    double xResolution = 100.0, yResolution = 100.0;
    std::int32_t resolutionUnit = 2;
    // The stack's offset on the canvas, added to every layer's offset.
    std::int32_t originX = 0, originY = 0;
    // The stack's background colour, R, G, B, A 0 to 1. A stack made from a picture keeps its own.
    float background[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The stack's free text for the formats; none when it has none.
    std::optional<std::string> metadata;
    // Index into layers of the current layer; -1 for none (the engine then picks its own).
    std::int32_t currentLayer = -1;
    std::vector<awPictureLayer> layers; // bottom first
    // The whole document flattened, RGBA rows bottom first, width by height; none when the
    // caller has none (readers of layers leave it empty).
    aw::Reference<ilSPMemoryImg> composite;

    // The ordinary layers' indices into layers, bottom first: the layers a format without masks
    // and stencils stores.
    std::vector<std::size_t> ordinaryLayers() const;
};

// What a reader of layers accepts: canvases within the engine's limits, and layers whose pixels
// fit into the memory and swap space left for pages. The defaults are the engine's default limits
// and no known bound on space; the engine's adapter gives the running engine's.
struct awPictureReadLimits {
    static constexpr std::int32_t kDefaultLargestSide = 30000;
    static constexpr std::int64_t kDefaultLargestArea = 40960000;

    // Whether a canvas (or one layer) of width by height pixels may be made; null: the defaults.
    std::function<bool(std::int32_t width, std::int32_t height)> canvasCheck;
    // Bytes left for layer pages; null: no bound.
    std::function<std::uint64_t()> spaceLeft;

    // Width and height at least 1, each within an int, and accepted by canvasCheck.
    bool acceptsCanvas(std::int64_t width, std::int64_t height) const;
    std::uint64_t space() const;

    // The limits of this process for readers that are given none (size and flattened-picture
    // questions): the defaults until the engine installs its own (awPictureStackAdapter).
    static const awPictureReadLimits& sProcess();
    static void sSetProcess(awPictureReadLimits limits);
};
