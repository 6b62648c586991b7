#pragma once
// The two pixel types of the tiled image (awTiledImage), as type ids and C++ types.

#include <cstdint>

namespace awImage {

// The pixel type id an awTiledImage::Image is made with.
enum PixelTypeId : std::int32_t {
    eUChar = 0, // one 8-bit channel (masks)
    eByte4 = 1, // four 8-bit channels in one 32-bit word, red in the low byte (premultiplied RGBA)
};

// A pixel of four 8-bit channels, handled as one word.
using Byte4 = std::uint32_t;

} // namespace awImage
