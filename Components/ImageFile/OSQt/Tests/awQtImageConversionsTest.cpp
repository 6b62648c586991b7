/*
 * Checks that pictures cross between ilSPMemoryImg and QImage byte for byte, using small generated
 * pictures with no symmetry between rows or channels. The tests compare raw bytes, so a wrong row
 * order, channel order or incomplete restore shows up as a mismatch. Each test builds its own
 * picture because the conversion to Qt works on it in place.
 */
#include "awQtImageConversions.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Alpha starts at 100 and grows with the colours, so no colour exceeds its alpha and the pixels
// are valid premultiplied values, at least up to the 48 pixels used here.
aw::Reference<ilSPMemoryImg> ramp(int w, int h)
{
    aw::Reference<ilSPMemoryImg> image = new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved);
    auto* p = static_cast<std::uint8_t*>(image->getDataPtr());
    for (int i = 0; i < w * h; ++i, p += 4) {
        p[3] = std::uint8_t(100 + i);
        p[0] = std::uint8_t(i);
        p[1] = std::uint8_t(i / 2);
        p[2] = std::uint8_t(i / 3);
    }
    return image;
}

std::vector<std::uint8_t> bytesOf(ilSPMemoryImg& image)
{
    const auto* p = static_cast<const std::uint8_t*>(image.getDataPtr());
    return std::vector<std::uint8_t>(p, p + std::size_t(image.getXsize()) * std::size_t(image.getYsize()) * 4);
}

} // namespace

TEST(awQtImageConversions, RestoreLeavesThePictureAsGiven)
{
    // The three bits of mask run through all eight combinations, with restore on each time.
    for (int mask = 0; mask < 8; ++mask) {
        const bool keepBytes = mask & 1, alphaFirst = mask & 2, flip = mask & 4;
        SCOPED_TRACE(mask);
        aw::Reference<ilSPMemoryImg> image = ramp(3, 2);
        const std::vector<std::uint8_t> before = bytesOf(*image);
        const QImage out = awQtImageConversions::fromIlSPMemoryImg(image.get(), keepBytes, true, alphaFirst, flip);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(bytesOf(*image), before);
    }
}

TEST(awQtImageConversions, KeptBytesFlippedGiveTheTopRowFirst)
{
    aw::Reference<ilSPMemoryImg> image = ramp(2, 2);
    const QImage out = awQtImageConversions::fromIlSPMemoryImg(image.get(), 2.0f, true, true, false, true);
    // One row is 2 pixels of 4 bytes, so offset 8 is where row 1 starts.
    ASSERT_EQ(out.width(), 2);
    // Row 1 of the picture (its top) is Qt's row 0; the bytes are R G B A as stored.
    EXPECT_EQ(0, std::memcmp(out.constScanLine(0), static_cast<std::uint8_t*>(image->getDataPtr()) + 8, 8));
    EXPECT_DOUBLE_EQ(out.devicePixelRatio(), 2.0);
    // Without keeping the bytes, each pixel is reversed: A B G R.
    const QImage reversed = awQtImageConversions::fromIlSPMemoryImg(image.get(), false, true, false, false);
    const std::uint8_t* px = reversed.constScanLine(0);
    const auto* orig = static_cast<const std::uint8_t*>(image->getDataPtr());
    // The comparison with orig works because restore has already put the picture's own bytes back.
    EXPECT_EQ((std::vector<int>{px[0], px[1], px[2], px[3]}), (std::vector<int>{orig[3], orig[2], orig[1], orig[0]}));
}

TEST(awQtImageConversions, QtImagesComeBackBottomRowFirst)
{
    aw::Reference<ilSPMemoryImg> image = ramp(4, 3);
    const QImage upright = awQtImageConversions::fromIlSPMemoryImg(image.get(), true, true, false, true);
    aw::Reference<ilSPMemoryImg> back = awQtImageConversions::toIlSPMemoryImg(upright);
    ASSERT_TRUE(back);
    // Flipping on the way out and again on the way back cancels out.
    EXPECT_EQ(bytesOf(*back), bytesOf(*image));
    EXPECT_FALSE(awQtImageConversions::toIlSPMemoryImg(QImage()));
    const std::vector<QImage> hd = awQtImageConversions::fromIlSPMemoryImgHD(image.get(), ramp(8, 6).get(), true, true, false, true);
    ASSERT_EQ(hd.size(), 2u);
    EXPECT_DOUBLE_EQ(hd[1].devicePixelRatio(), 2.0);
}
