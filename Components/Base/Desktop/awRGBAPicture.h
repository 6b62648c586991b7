#pragma once
// A decoded picture: width x height pixels of four unsigned 8-bit channels, interleaved in the
// order red, green, blue, alpha, with straight (not premultiplied) alpha. Row 0 is the bottom
// row of the picture, the lower-left origin of every image of the system, so the rows can be
// handed to an in-memory image without flipping. Reference-counted so that it travels the way
// the in-memory images do (aw::Reference); one thread at a time.

#include "awReferenceCount.h"

#include <cstdint>
#include <vector>

struct awRGBAPicture : aw::ReferenceCount {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes, bottom row first

    // The four bytes of pixel (x, y), y counted from the bottom row; no bounds check.
    const std::uint8_t* pixel(int x, int y) const
    {
        return pixels.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
};
