// The image blender: its five rules as painter factors, copying by default, and tiles copied
// and filled through the rule.

#include "ImageBlender.h"
#include "PaintOps.h"
#include "PainterTestSupport.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

ilImage* blenderImage(std::uint32_t value)
{
    // One 32-bit word makes a pixel, alpha in the top byte. No reference is taken here; the
    // callers put the image in a PainterHeld.
    auto* image = new ilSPMemoryImg(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved);
    std::vector<std::uint32_t> pixels(16, value);
    (void)image->setTile3D(0, 0, 0, 4, 4, 1, pixels.data());
    return image;
}

std::vector<std::uint32_t> blenderRead(ilImage* image)
{
    std::vector<std::uint32_t> pixels(16);
    EXPECT_EQ(image->getTile3D(0, 0, 0, 4, 4, 1, pixels.data()), 0);
    return pixels;
}

} // namespace

TEST(ImageBlender, RulesSetTheirFactorPairs)
{
    PainterHeld<ilImage> target(blenderImage(0));
    ImageBlender blender(target.get());
    const struct {
        int rule;
        BlendFactor sf, df;
    } cases[] = {
        {-1, eBlendOne, eBlendZero}, // as made
        {ImageBlender::eOver, eBlendOne, eBlendOneMinusSrcAlpha},
        {ImageBlender::eUnder, eBlendOneMinusDstAlpha, eBlendOne},
        {ImageBlender::eMaskIn, eBlendZero, eBlendSrcAlpha},
        {ImageBlender::eMaskOut, eBlendZero, eBlendOneMinusSrcAlpha},
        {ImageBlender::eCopy, eBlendOne, eBlendZero},
        {7, eBlendOne, eBlendZero},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        // -1 skips the call, so the first row sees the factors the constructor left. The same
        // blender then runs through the other rows, and each rule has to replace the pair set
        // before it.
        if (c.rule >= 0)
            blender.SetBlendFunc(static_cast<ImageBlender::BlendFunc>(c.rule));
        BlendFactor s, d;
        ASSERT_EQ(blender.painter()->get_blend_func(s, d), 0);
        EXPECT_EQ(s, c.sf);
        EXPECT_EQ(d, c.df);
    }
}

TEST(ImageBlender, CopiesByDefaultAndThroughAnUnknownRule)
{
    // Alpha 0x80 is partly transparent, so a blend with the canvas would give something other than
    // the source and only a plain copy passes.
    const std::uint32_t half = 0x80404040u, canvas = 0xFF102030u;
    PainterHeld<ilImage> source(blenderImage(half));
    for (const int rule : {-1, 7}) {
        SCOPED_TRACE(rule);
        PainterHeld<ilImage> target(blenderImage(canvas));
        ImageBlender blender(target.get());
        // Over is set first so that rule 7 has to reset the factors; if it left them alone, the
        // canvas would show through the copy.
        blender.SetBlendFunc(ImageBlender::eOver);
        if (rule < 0) {
            // The -1 round uses a second blender on the same target, one whose rule was never set.
            ImageBlender fresh(target.get());
            EXPECT_EQ(fresh.copyTile(0, 0, 4, 4, source.get(), 0, 0, nullptr), 0);
        } else {
            blender.SetBlendFunc(static_cast<ImageBlender::BlendFunc>(rule));
            EXPECT_EQ(blender.copyTile(0, 0, 4, 4, source.get(), 0, 0, nullptr), 0);
        }
        EXPECT_EQ(blenderRead(target.get()), std::vector<std::uint32_t>(16, half));
    }
}

TEST(ImageBlender, MaskOutClearsUnderOpaqueAndKeepsUnderTransparent)
{
    const std::uint32_t canvas = 0xFF102030u;
    for (const std::uint32_t sourceValue : {0xFF000000u, 0x00000000u}) {
        SCOPED_TRACE(sourceValue);
        PainterHeld<ilImage> source(blenderImage(sourceValue));
        PainterHeld<ilImage> target(blenderImage(canvas));
        ImageBlender blender(target.get());
        blender.SetBlendFunc(ImageBlender::eMaskOut);
        EXPECT_EQ(blender.copyTile(0, 0, 4, 4, source.get(), 0, 0, nullptr), 0);
        // The source counts only through its alpha: 255 makes the target's factor 0 and clears it,
        // while 0 makes the factor 1 and leaves the canvas as it was.
        EXPECT_EQ(blenderRead(target.get()), std::vector<std::uint32_t>(16, sourceValue ? 0u : canvas));
    }
}

TEST(ImageBlender, FillWritesTheValueOrBlendsIt)
{
    const std::uint32_t canvas = 0xFF000000u;
    unsigned value = 0x80808080u;
    // This target is an ilSmartImage that starts out filled with the canvas value, where the other
    // tests use a plain memory image.
    PainterHeld<ilImage> paged(new ilSmartImage(ilPixel(ilUChar, 4, &canvas)));
    ImageBlender blender(paged.get());
    EXPECT_EQ(blender.fillTile(0, 0, 128, 128, &value), 0);
    std::uint32_t read = 0;
    // Pixel (64, 64) is well inside the filled 128 x 128 area.
    ASSERT_EQ(paged.get()->getTile3D(64, 64, 0, 1, 1, 1, &read), 0);
    EXPECT_EQ(read, 0x80808080u);
    // Over: 128 + (255 * 128 >> 8) = 255 in alpha, 128 + 0 in colour.
    PainterHeld<ilImage> memory(blenderImage(canvas));
    ImageBlender over(memory.get());
    over.SetBlendFunc(ImageBlender::eOver);
    EXPECT_EQ(over.fillTile(1, 1, 2, 2, &value), 0);
    const auto after = blenderRead(memory.get());
    // The 2 x 2 fill starts at (1, 1), so index 1 * 4 + 1 = 5 is its first pixel, and index 0 lies
    // outside and must keep the canvas.
    EXPECT_EQ(after[5], 0xFF808080u);
    EXPECT_EQ(after[0], canvas);
}
