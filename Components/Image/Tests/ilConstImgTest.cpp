/*
 * Exercises an image that has one pixel value and no stored pixels. Reads give that value at
 * whatever position is asked for, converted to the type and channels of the caller's
 * configuration. Writes into it are refused, while copies from it, started from either image, fill
 * the other image's tile. The targets are then read back inside and outside the tile, so a fill
 * that spills over its edges shows.
 */
#include "ilConstImg.h"

#include "ilMemoryImg.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

TEST(ilConstImg, AttributesFollowTheValue)
{
    ilConstImg zero;
    EXPECT_EQ(zero.resetCheck(), ilStatusOK);
    EXPECT_STREQ(zero.getDefaultDescription(), "Constant");
    EXPECT_EQ(zero.getNumChans(), 1);
    EXPECT_EQ(zero.getDataType(), ilUChar);
    EXPECT_EQ(zero.getFill(), ilPixel(ilUChar, 1));
    EXPECT_EQ(zero.getXsize(), 1);
    EXPECT_EQ(zero.getPageSizeX(), 128);
    EXPECT_EQ(zero.getAllowedMask() & 0x7e0u, 0x7e0u);

    const float v[3] = {1.5f, 2.5f, 3.5f};
    ilConstImg floats(ilPixel(ilFloat, 3, v));
    EXPECT_EQ(floats.getNumChans(), 3);
    EXPECT_EQ(floats.getDataType(), ilFloat);
    // The colour model is never passed in: it follows from the three channels.
    EXPECT_EQ(floats.getColorModel(), ilRGB);
    // A new value brings its type and channel count along.
    ASSERT_EQ(floats.setFill(ilPixel(ilUShort, 2)), ilStatusOK);
    EXPECT_EQ(floats.getDataType(), ilUShort);
    EXPECT_EQ(floats.getNumChans(), 2);
}

TEST(ilConstImg, ReadsGiveTheValueInTheBuffersLayout)
{
    const std::uint8_t seven = 7;
    ilConstImg img(ilPixel(ilUChar, 1, &seven));
    std::uint8_t bytes[6] = {};
    // The tile starts at (100, -50), outside the image's nominal 1 by 1 size, and still reads as
    // the value.
    ASSERT_EQ(img.getTile3D(100, -50, 0, 3, 2, 1, bytes), ilStatusOK);
    for (std::uint8_t b : bytes)
        EXPECT_EQ(b, 7);
    float floats[6] = {};
    // The value is converted without scaling: 7 arrives as 7.0f, not as a fraction of 255.
    const ilConfig asFloat(ilFloat, ilInterleaved, 1);
    ASSERT_EQ(img.getTile3D(0, 0, 0, 3, 2, 1, floats, &asFloat), ilStatusOK);
    for (float f : floats)
        EXPECT_EQ(f, 7.0f);

    // Four channels, direct row fill into part of a larger buffer.
    const std::uint8_t rgba[4] = {10, 20, 30, 40};
    ilConstImg colour(ilPixel(ilUChar, 4, rgba));
    std::vector<std::uint8_t> buf(4 * 3 * 4, 0);
    // The 5 by 5 tile at (1, 1) overhangs the 4 by 3 buffer at the origin. Only the overlap, x 1
    // to 3 and y 1 to 2, is written; the rest keeps its zeros.
    ASSERT_EQ(colour.getSubTile3D(1, 1, 0, 5, 5, 1, buf.data(), 0, 0, 0, 4, 3, 1), ilStatusOK);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t* p = &buf[(std::size_t(y) * 4 + x) * 4];
            const bool inside = x >= 1 && y >= 1;
            EXPECT_EQ(p[0], inside ? 10 : 0) << x << "," << y;
            EXPECT_EQ(p[3], inside ? 40 : 0) << x << "," << y;
        }
    // One channel of the four, through a list.
    const int list[1] = {2};
    const ilConfig third(ilUChar, ilInterleaved, 1, list);
    std::uint8_t one = 0;
    ASSERT_EQ(colour.getTile3D(0, 0, 0, 1, 1, 1, &one, &third), ilStatusOK);
    EXPECT_EQ(one, 30);
}

TEST(ilConstImg, TakesNoPixelsButFillsOtherImages)
{
    const std::uint8_t rgba[4] = {1, 2, 3, 4};
    ilConstImg img(ilPixel(ilUChar, 4, rgba));
    std::uint8_t px[4] = {9, 9, 9, 9};
    EXPECT_EQ(img.setTile3D(0, 0, 0, 1, 1, 1, px), ilStatusNotAllowed);
    // The last argument sets the direction: 1 copies into the constant and is refused, 0 further
    // down copies out of it.
    EXPECT_EQ(img.copyTileCfg(0, 0, 0, 1, 1, 1, &img, 0, 0, 0, nullptr, 1), ilStatusNotAllowed);
    std::uint8_t back[4] = {};
    ASSERT_EQ(img.getTile3D(0, 0, 0, 1, 1, 1, back), ilStatusOK);
    EXPECT_EQ(back[0], 1);

    // The image-to-image copy of the system fills the other image's tile with the value.
    ilMemoryImg plain(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(plain.copyTile3D(1, 1, 0, 2, 2, 1, &img, 0, 0, 0), ilStatusOK);
    std::vector<std::uint8_t> all(64);
    ASSERT_EQ(plain.getTile3D(0, 0, 0, 4, 4, 1, all.data()), ilStatusOK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The 2 by 2 tile at (1, 1) covers x and y from 1 to 2. Channel 3 holds 4 there and
            // the initial 0 elsewhere.
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ(all[(std::size_t(y) * 4 + x) * 4 + 3], inside ? 4 : 0) << x << "," << y;
        }

    ilSPMemoryImg packed(ilSize(3, 3, 1, 4), ilUChar, ilInterleaved);
    // The source position (50, 50) needs no pixel behind it, as the value is the same everywhere.
    ASSERT_EQ(packed.copyTile3D(0, 0, 0, 3, 3, 1, &img, 50, 50, 0), ilStatusOK);
    ASSERT_EQ(packed.getTile3D(2, 2, 0, 1, 1, 1, back), ilStatusOK);
    EXPECT_EQ(back[2], 3);

    // Copying the constant out fills the other image through its own fill.
    ilMemoryImg target(ilSize(2, 2, 1, 4), ilUChar, ilInterleaved);
    // The 1 by 2 tile lands at x = 1 of the target, so column 1 takes the value and column 0 stays
    // 0.
    ASSERT_EQ(img.copyTileCfg(0, 0, 0, 1, 2, 1, &target, 1, 0, 0, nullptr, 0), ilStatusOK);
    ASSERT_EQ(target.getTile3D(1, 1, 0, 1, 1, 1, back), ilStatusOK);
    EXPECT_EQ(back[1], 2);
    ASSERT_EQ(target.getTile3D(0, 1, 0, 1, 1, 1, back), ilStatusOK);
    EXPECT_EQ(back[1], 0);

    // A configuration that leaves the channel count at 0 means the constant's own channels: a
    // one-channel 9 fills every channel of a four-channel image, not the first one alone.
    const std::uint8_t nine = 9;
    ilConstImg grey(ilPixel(ilUChar, 1, &nine));
    const ilConfig unsetCount(ilUChar, ilInterleaved, 0);
    ASSERT_EQ(grey.copyTileCfg(0, 0, 0, 2, 2, 1, &target, 0, 0, 0, &unsetCount, 0), ilStatusOK);
    ASSERT_EQ(target.getTile3D(1, 0, 0, 1, 1, 1, back), ilStatusOK);
    EXPECT_EQ(std::vector<int>(back, back + 4), (std::vector<int>{9, 9, 9, 9}));
}
