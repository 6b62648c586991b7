// The QPainter overlay drawing: the frame-rate text has ink and the rings are where asked.

#include "TpQtOverlayDrawing.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
aw::Reference<ilSPMemoryImg> clearImage(int width, int height)
{
    return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
}
// The cast reads each texel's four bytes as one 32-bit value, so the index counts texels, not
// bytes. Nothing checks bounds: x and y must lie inside the image.
std::uint32_t texel(ilSPMemoryImg* image, int x, int y)
{
    return static_cast<const std::uint32_t*>(image->getDataPtr())[y * image->getWidth() + x];
}
} // namespace

TEST(TpQtOverlayDrawing, TextIsWhiteInkSizedByTheFont)
{
    TpQtOverlayDrawing drawing;
    int width = 0, height = 0;
    drawing.textSize("FPS: 99", width, height);
    ASSERT_GT(width, 20);
    ASSERT_GT(height, 8);
    auto image = clearImage(width, height);
    drawing.drawText(image.get(), "FPS: 30");
    // The shift by 24 keeps the top byte of each texel. The largest value is sought because soft
    // glyph edges may be only partly covered.
    std::uint32_t brightest = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            brightest = std::max(brightest, texel(image.get(), x, y) >> 24);
    EXPECT_GT(brightest, 200u);
}

TEST(TpQtOverlayDrawing, RingsLieAtTheirRadius)
{
    TpQtOverlayDrawing drawing;
    auto image = clearImage(25, 25);
    const float white[4] = {1, 1, 1, 1};
    // The centre 12.5 is the middle of texel 12. The ring crosses the row at 12.5 + 9.5 = 22, the
    // border of texels 21 and 22, so its ink may be shared between them; hence the low bound of
    // 64.
    drawing.strokeEllipse(image.get(), 12.5f, 12.5f, 9.5f, 1.0f, 0.0f, white, 1.0f);
    EXPECT_GT(texel(image.get(), 21, 12) >> 24, 64u) << "on the ring";
    EXPECT_EQ(texel(image.get(), 12, 12), 0u) << "the centre stays clear";
    EXPECT_EQ(texel(image.get(), 0, 0), 0u) << "the corner stays clear";
    // Squished to half in y and turned a quarter: the long axis is vertical.
    auto turned = clearImage(25, 25);
    // The long axis now ends at y = 22, while the short one reaches only 9.5 * 0.5 = 4.75 from the
    // centre, to x = 17.25. Without the turn, ink would lie near texel (22, 12) instead.
    drawing.strokeEllipse(turned.get(), 12.5f, 12.5f, 9.5f, 0.5f, 90.0f, white, 1.0f);
    EXPECT_GT(texel(turned.get(), 12, 21) >> 24, 64u);
    EXPECT_EQ(texel(turned.get(), 22, 12), 0u);
}
