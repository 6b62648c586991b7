#pragma once
// What the layered TIFF writer and reader share: the private tags, the attribute strings and the
// text-layer block, and the size limits of what the reader accepts. Internal to ImageFile.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct awPictureText;

namespace awLayeredTiffLayout {

constexpr std::uint32_t kTagLayerMetadata = 50784;  // ASCII: stack or layer attributes
constexpr std::uint32_t kTagXMLMetadata = 50785;    // ASCII: the engine's metadata text
constexpr std::uint32_t kTagBinaryMetadata = 50786; // BYTE, counted: the text-layer block
constexpr std::uint32_t kTagAdditionalData = 50787; // ASCII: the colour label
// Composites above this many pixels get a thumbnail directory of this longer side.
constexpr std::int64_t kThumbnailPixelThreshold = 262144;
constexpr int kThumbnailSide = 192;
constexpr int kStripRows = 256;

constexpr std::uint16_t kTextBlockMagic = 0xAA01;
constexpr std::uint16_t kTextBlockVersion = 3;
// A run's font name keeps at most this many bytes (the engine's text style holds no more).
constexpr std::size_t kFontNameLimit = 99;

// Registers the private tags with every TIFF the library opens, and the message handlers; once
// per process.
void installLibraryHooks();

// "%03d, %03d, %08x, %03d, 000, ..." of the stack: layer count, current layer, packed background
// colour, thumbnail flag.
std::string stackAttributes(int layerCount, int currentLayer, std::uint32_t background, bool thumbnail);
// "%05.3f, %08x, %1d, ..." of one layer.
std::string layerAttributes(float opacity, std::uint32_t fill, bool visible, bool locked, bool aux, unsigned flags,
                            int blendMode);
std::string colorLabelString(int label);

// The attribute string's fields, read as the reader reads them: each from the current position
// (hexadecimal where hex is set), then on past the next comma. Missing fields read as 0.
class FieldReader {
public:
    explicit FieldReader(const char* text) : m_pos(text ? text : "") {}
    long nextInt(bool hex = false);
    double nextDouble();

private:
    const char* m_pos;
};

// A text-layer block's contents as read.
struct TextBlock {
    int version = 0;
    std::int32_t x = 0, y = 0; // version 2 and later
    std::int32_t announcedRuns = 0;
    std::vector<std::string> texts;
    struct Run {
        float color[4] = {};
        float size = 0.0f;
        bool flags[4] = {};
        std::int32_t value = 0;
        std::string fontName; // at most 99 bytes
    };
    std::vector<Run> runs;
    bool hasTrailer = false; // version 3 and later
    // rotation: radians, as the text object holds them; every build has written that unit.
    float scaleX = 1.0f, scaleY = 1.0f, rotation = 0.0f, pivotX = 0.0f, pivotY = 0.0f, width = 0.0f, height = 0.0f;
};

// The block of text (x and y: the layer's stored position where negative, else 0; the stack
// offset is added to the pivot). Font names are cut to kFontNameLimit bytes.
std::vector<std::uint8_t> encodeTextBlock(const awPictureText& text, std::int32_t x, std::int32_t y,
                                          int stackOffsetX, int stackOffsetY);
// False for a block that is not one (wrong magic, version 0, length field other than size, a
// header or run or trailer beyond its end); block then holds what was read.
bool decodeTextBlock(const std::uint8_t* bytes, std::size_t size, TextBlock& block);

} // namespace awLayeredTiffLayout
