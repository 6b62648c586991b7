#pragma once
// Shared by the layer tests: layers over fresh paged images, fills and pixel reads.

#include "Layer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace LayerTestSupport {

// An empty paged image of channels channels (1 or 4) and fill value fill in every byte; the
// caller holds the returned reference.
inline aw::Reference<ilSmartImage> image(int channels, std::uint8_t fill = 0)
{
    const std::uint8_t bytes[4] = {fill, fill, fill, fill};
    return aw::Reference<ilSmartImage>(new ilSmartImage(ilPixel(ilUChar, channels, bytes)));
}

// A layer over a new empty image (four channels, or one for masks and stencil layers).
inline aw::Reference<Layer> layer(unsigned flags = eLayerFlagsNew, bool isMask = false, bool isStencil = false,
                                  int x = 0, int y = 0)
{
    aw::Reference<ilSmartImage> colour = image(isMask || isStencil ? 1 : 4);
    return aw::Reference<Layer>(new Layer(colour.get(), nullptr, isMask, isStencil, flags, x, y));
}

// value (a packed word for four channels, its low byte for one) over tile.
inline void paint(ilImage* target, const ilTile& tile, std::uint32_t value)
{
    ASSERT_EQ(target->fillTile3D(tile.x, tile.y, 0, tile.nx, tile.ny, 1, &value), ilStatusOK);
}

// The pixel at (x, y): a packed word, or the byte of a one-channel image.
inline std::uint32_t pixel(ilImage* source, int x, int y)
{
    std::uint32_t v = 0;
    EXPECT_EQ(source->getTile3D(x, y, 0, 1, 1, 1, &v), ilStatusOK);
    return source->getNumChans() == 1 ? (v & 0xFFu) : v;
}

// Writes a pattern that differs at every pixel of tile (four channels: opaque, premultiplied).
inline std::uint32_t patternValue(int x, int y)
{
    return 0xFF000000u | (static_cast<std::uint32_t>(x & 0xFF) << 8) | static_cast<std::uint32_t>(y & 0xFF) |
           (static_cast<std::uint32_t>((x >> 8) & 0x0F) << 16);
}
inline void paintPattern(ilImage* target, const ilTile& tile)
{
    std::vector<std::uint32_t> row(static_cast<std::size_t>(tile.nx));
    for (int j = 0; j < tile.ny; ++j) {
        for (int i = 0; i < tile.nx; ++i)
            row[static_cast<std::size_t>(i)] = patternValue(tile.x + i, tile.y + j);
        ASSERT_EQ(target->setTile3D(tile.x, tile.y + j, 0, tile.nx, 1, 1, row.data()), ilStatusOK);
    }
}

// Writes pixels(x, y) over tile of target: packed words for four channels, their low bytes for
// one.
template <class F>
void writePixels(ilImage* target, const ilTile& tile, F pixels)
{
    const int channels = target->getNumChans();
    std::vector<std::uint8_t> row(static_cast<std::size_t>(tile.nx) * channels);
    for (int j = 0; j < tile.ny; ++j) {
        for (int i = 0; i < tile.nx; ++i) {
            const std::uint32_t v = pixels(tile.x + i, tile.y + j);
            for (int c = 0; c < channels; ++c)
                row[static_cast<std::size_t>(i) * channels + c] = static_cast<std::uint8_t>(v >> (8 * c));
        }
        ASSERT_EQ(target->setTile3D(tile.x, tile.y + j, 0, tile.nx, 1, 1, row.data()), ilStatusOK);
    }
}

// Links layers bottom first into a run, as a stack keeps them.
inline void link(std::initializer_list<Layer*> bottomUp)
{
    Layer* below = nullptr;
    for (Layer* l : bottomUp) {
        l->SetLayerBelow(below);
        if (below)
            below->SetLayerAbove(l);
        below = l;
    }
    if (below)
        below->SetLayerAbove(nullptr);
}

} // namespace LayerTestSupport
