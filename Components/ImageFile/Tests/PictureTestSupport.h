#pragma once
// Shared by the tests of formats on layered pictures alone: file names, premultiplied layer
// pixels that differ per layer and place, paged layer images and a layer's pixels on the canvas.

#include "awLayeredPicture.h"
#include "awOSFilename.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PictureTestSupport {

inline awOS::Filename file(const std::string& path)
{
    return awOS::Filename(awString::IString(path.c_str(), awString::eUTF8));
}

// Colour below alpha and alpha at least 128: no pixel is clear, every one survives a division by
// alpha and back.
inline std::uint32_t pixel(int seed, int x, int y)
{
    const std::uint32_t a = 128u + static_cast<std::uint32_t>((x * 7 + y * 3 + seed * 11) & 127);
    return (static_cast<std::uint32_t>(x * 3 + seed * 40) & 0x7F) |
           (static_cast<std::uint32_t>(y + seed) & 0x7F) << 8 | a << 24;
}

// A paged layer image painted with pixel(seed, ...) over tile (layer pixels), clear elsewhere,
// its bounds shrunk to the tile.
inline aw::Reference<ilSmartImage> pagedImage(int seed, const ilTile& tile)
{
    const std::uint32_t clear = 0;
    aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4, &clear)));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < tile.ny; ++y)
        for (int x = 0; x < tile.nx; ++x)
            pixels.push_back(pixel(seed, tile.x + x, tile.y + y));
    EXPECT_EQ(image->setTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, pixels.data()), ilStatusOK);
    image->ForceShrinkAttempt(true);
    return image;
}

// A layer's pixels over a canvas rectangle, its offset taken into account.
inline std::vector<std::uint32_t> canvasPixels(const awPictureLayer& layer, const ilTile& t)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(t.nx) * t.ny);
    EXPECT_EQ(layer.pixels->getTile3D(t.x - layer.offsetX, t.y - layer.offsetY, 0, t.nx, t.ny, 1, out.data()),
              ilStatusOK);
    return out;
}

} // namespace PictureTestSupport
