#pragma once
// Test helpers shared by the in-memory image's read tests.

#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

// A 1-channel (Px a byte type) or 4-channel (Px a 32-bit type) unsigned-byte image whose pixel
// (x, y) is value(x, y).
template <class Px, class F>
std::unique_ptr<ilSPMemoryImg> spTestImage(int w, int h, F value)
{
    auto img = std::make_unique<ilSPMemoryImg>(ilSize(w, h, 1, sizeof(Px) == 1 ? 1 : 4), ilUChar, ilInterleaved);
    std::vector<Px> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[std::size_t(y) * w + x] = static_cast<Px>(value(x, y));
    EXPECT_EQ(img->setTile3D(0, 0, 0, w, h, 1, px.data()), ilStatusOK);
    return img;
}

// Both filters of the reads.
inline void spTestFilters(ilSPMemoryImg& img, FilterMethod f)
{
    img.setMinFilter(f);
    img.setMagFilter(f);
}
