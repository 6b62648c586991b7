// The coverage-keeping reduction of thumbnails: lines a pixel wide at every place and scale,
// plain areas as an area average, one-channel pictures.

#include "ilCoverageReduce.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0, channels = 4;
    std::vector<std::uint8_t> bytes;
    Picture(int w_, int h_, int channels_ = 4)
        : w(w_), h(h_), channels(channels_), bytes(std::size_t(w_) * h_ * channels_, 0)
    {
    }
    std::uint8_t* at(int x, int y) { return &bytes[(std::size_t(y) * w + x) * channels]; }
    void set(int x, int y, std::uint32_t rgba)
    {
        for (int k = 0; k < channels; ++k)
            at(x, y)[k] = static_cast<std::uint8_t>(rgba >> (8 * k));
    }
    std::uint32_t get(int x, int y)
    {
        std::uint32_t v = 0;
        for (int k = 0; k < channels; ++k)
            v |= std::uint32_t(at(x, y)[k]) << (8 * k);
        return v;
    }
};

Picture reduced(Picture& from, double scale)
{
    Picture to(static_cast<int>(std::ceil(from.w * scale)), static_cast<int>(std::ceil(from.h * scale)), from.channels);
    ilCoverageReducer::reduce(from.bytes.data(), from.w, from.h, std::ptrdiff_t(from.w) * from.channels, from.channels,
                              scale, scale, to.bytes.data(), to.w, to.h, std::ptrdiff_t(to.w) * to.channels);
    return to;
}

} // namespace

// The scales of the layer rows (a half, the canvas fits of common sizes) and odd ones: a line
// one pixel wide, across or up, at each place within a destination pixel's span, shows in
// every destination pixel along it at its full strength and colour, one pixel wide, and
// nowhere else.
TEST(ilCoverageReduce, EveryOnePixelLineStaysAOnePixelLine)
{
    const std::uint32_t ink = 0xff1020c0u; // premultiplied, opaque
    for (const double scale : {0.5, 1.0 / 3.0, 0.37, 0.275, 0.2, 0.131, 0.1, 1.0 / 22.0}) {
        const int size = static_cast<int>(std::ceil(24.0 / scale));
        const int span = static_cast<int>(std::ceil(1.0 / scale)) + 1;
        for (const bool across : {true, false})
            for (int place = 3 * span; place < 4 * span; ++place) {
                Picture line(size, size);
                for (int i = 0; i < size; ++i)
                    across ? line.set(i, place, ink) : line.set(place, i, ink);
                Picture small = reduced(line, scale);
                const std::string what = std::to_string(scale) + (across ? " across at " : " up at ") + std::to_string(place);
                int shown = -1;
                for (int j = 0; j < small.h && shown < 0; ++j)
                    if ((across ? small.get(0, j) : small.get(j, 0)) != 0)
                        shown = j;
                ASSERT_GE(shown, 0) << what;
                EXPECT_LE(std::abs(shown - static_cast<int>(place * scale)), 1) << what;
                // The last pixel along may hold less than half a source pixel: it may stay clear.
                const int whole = static_cast<int>(size * scale);
                for (int i = 0; i < (across ? small.w : small.h); ++i)
                    for (int j = 0; j < (across ? small.h : small.w); ++j) {
                        const std::uint32_t p = across ? small.get(i, j) : small.get(j, i);
                        if (j == shown && (i < whole || p != 0))
                            ASSERT_EQ(p, ink) << what << ", pixel " << i;
                        else
                            ASSERT_EQ(p, 0u) << what << ", pixel " << i << " beside it at " << j;
                    }
            }
    }
}

// A line of a third of full coverage keeps that coverage; a pale line keeps its colour.
TEST(ilCoverageReduce, ThinLinesKeepTheirOwnStrength)
{
    Picture line(100, 100);
    for (int y = 0; y < 100; ++y)
        line.set(47, y, 0x55002a55u); // alpha 85, premultiplied blue-ish
    Picture small = reduced(line, 0.1);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(small.get(4, y), 0x55002a55u) << y;
}

// Plain areas reduce as their area average: a half-and-half opaque block is their mean, a
// translucent wash keeps its translucency (it is not made stronger), a picture of one scale
// step keeps its pixels.
TEST(ilCoverageReduce, PlainAreasAreAveraged)
{
    Picture halves(40, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            halves.set(x, y, x % 2 == 0 ? 0xffffffffu : 0xff000000u);
    Picture grey = reduced(halves, 0.25);
    EXPECT_EQ(grey.get(3, 3), 0xff808080u);

    Picture wash(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            wash.set(x, y, 0x40400000u);
    EXPECT_EQ(reduced(wash, 0.3).get(4, 4), 0x40400000u);

    Picture same(5, 3);
    for (int i = 0; i < 15; ++i)
        same.set(i % 5, i / 5, 0xff000000u | std::uint32_t(i * 10));
    Picture copy = reduced(same, 1.0);
    EXPECT_EQ(copy.bytes, same.bytes);
}

// A one-channel picture (a mask) keeps its strongest value under each destination pixel.
TEST(ilCoverageReduce, OneChannelKeepsTheStrongestValue)
{
    Picture mask(60, 60, 1);
    for (int x = 0; x < 60; ++x)
        mask.set(x, 31, 200);
    Picture small = reduced(mask, 0.2);
    ASSERT_EQ(small.w, 12);
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(small.get(x, 6), 200u) << x;
        EXPECT_EQ(small.get(x, 5), 0u) << x;
    }
}

// Rows given in any order, rows outside the picture ignored, null buffers refused.
TEST(ilCoverageReduce, RowsInAnyOrder)
{
    Picture dots(8, 8);
    dots.set(1, 6, 0xff0000ffu);
    dots.set(6, 1, 0xffff0000u);
    ilCoverageReducer reducer(8, 8, 4, 0.5, 0.5, 4, 4);
    for (int y = 7; y >= -1; --y)
        reducer.addRow(y, y >= 0 ? dots.at(0, y) : nullptr);
    reducer.addRow(8, dots.at(0, 0));
    Picture small(4, 4);
    reducer.write(small.bytes.data(), 16);
    reducer.write(nullptr, 16);
    EXPECT_EQ(small.get(0, 3), 0xff0000ffu);
    EXPECT_EQ(small.get(3, 0), 0xffff0000u);
    EXPECT_EQ(small.get(1, 1), 0u);
}
