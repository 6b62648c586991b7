// The masking painter over a paged layer: writes wholly outside a protected mask are not done,
// the offset pairs target and mask pixels, mask values mix the painted and the kept pixels, and
// streamed dabs inside an operation restore once at its end while reads see the masked view.

#include "MaskingPaintOps.h"
#include "PaintOps.h"
#include "PainterTestSupport.h"
#include "Stamp.h"
#include "XYStream.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kMaskingBlue = 0xFFFF0000u, kMaskingRed = 0xFF0000FFu;
// Blue painted red under a mask byte of 255: (D + 255 * M) >> 8 per channel, the mask blend's
// arithmetic, gives blue 254 (one mask byte for a whole area would copy it exactly).
constexpr std::uint32_t kMaskingKept = 0xFFFE0000u;

// A painter that draws each dab as a square of its colour (the stamp's radius about the point)
// and counts the restores the masking painter asks of it.
class MaskingDabPainter : public PaintOps {
public:
    explicit MaskingDabPainter(ilImage* target) : PaintOps(target, 1)
    {
        (void)blend_func(eBlendOne, eBlendZero);
        m_stamp->ref();
    }
    ~MaskingDabPainter() override { m_stamp->unref(); }
    Stamp* get_stamp() const override { return m_stamp; }
    int draw_stamps(const Point* points, int count, float (*)()) override
    {
        const int r = static_cast<int>(m_stamp->get_radius());
        for (int i = 0; i < count; ++i) {
            ++m_dabs;
            std::uint32_t colour = m_colour;
            (void)rect_fill(static_cast<int>(points[i].x) - r, static_cast<int>(points[i].y) - r, 2 * r, 2 * r, &colour,
                            nullptr);
        }
        return 0;
    }
    void SetMaskBlend(bool on) override
    {
        if (on)
            ++m_restores;
        PaintOps::SetMaskBlend(on);
    }
    Stamp* m_stamp = new Stamp; // shared with the masking painter, which holds a reference
    std::uint32_t m_colour = kMaskingRed;
    int m_dabs = 0;
    int m_restores = 0;
};

class MaskingPoints : public XYStream<float, PaintOps::Point> {
public:
    explicit MaskingPoints(std::vector<PaintOps::Point> points) : m_points(std::move(points)) {}
    int next(PaintOps::Point& p) override
    {
        if (m_next >= m_points.size())
            return 0;
        p = m_points[m_next++];
        return 1;
    }

private:
    std::vector<PaintOps::Point> m_points;
    std::size_t m_next = 0;
};

std::uint32_t maskingPixel(ilImage* image, int x, int y)
{
    std::uint32_t p = 0;
    EXPECT_EQ(image->getSubTile3D(x, y, 0, 1, 1, 1, &p, x, y, 0, 1, 1, 1), ilStatusOK);
    return p;
}

// A one-channel mask of fill value fill, with the value inside over (x, y, w, h).
ilSmartImage* maskingMask(std::uint8_t fill, std::uint8_t inside, int x, int y, int w, int h)
{
    auto* mask = new ilSmartImage(ilPixel(ilUChar, 1, &fill));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h, inside);
    EXPECT_EQ(mask->setTile3D(x, y, 0, w, h, 1, bytes.data()), ilStatusOK);
    return mask;
}

// A four-channel layer filled with blue over (0, 0, 300, 300).
ilSmartImage* maskingLayer()
{
    const std::uint32_t none = 0;
    auto* layer = new ilSmartImage(ilPixel(ilUChar, 4, &none));
    EXPECT_EQ(layer->fillTile3D(0, 0, 0, 300, 300, 1, &kMaskingBlue), ilStatusOK);
    return layer;
}

} // namespace

TEST(MaskingPaintOps, WritesWhollyOutsideAProtectedMaskAreNotDone)
{
    PainterHeld<ilSmartImage> layer(maskingLayer());
    PainterHeld<ilSmartImage> mask(maskingMask(255, 0, 0, 0, 100, 100));
    ASSERT_EQ(mask->getBounds(), ilTile(0, 0, 0, 100, 100, 1));
    MaskingDabPainter wrapped(layer.get());
    wrapped.m_stamp->set_radius(4.0f);
    MaskingPaintOps masking(&wrapped, mask.get(), 0, 0);
    // The unmasked bounds are the layer's cut to the mask's.
    EXPECT_EQ(masking.getUnMaskedBounds(), ilTile(0, 0, 0, 100, 100, 1));

    const PaintOps::Point far{500.0f, 500.0f};
    EXPECT_EQ(masking.draw_stamps(&far, 1, nullptr), 0);
    MaskingPoints stream({far});
    EXPECT_EQ(masking.draw_stamps(stream, nullptr), 0);
    std::uint32_t colour = kMaskingRed;
    EXPECT_EQ(masking.rect_fill(200, 200, 20, 20, &colour, nullptr), 0);
    EXPECT_EQ(wrapped.m_dabs, 0);
    EXPECT_EQ(maskingPixel(layer.get(), 205, 205), kMaskingBlue);

    // Inside the mask's bounds (value 0 there) the dab is painted and kept.
    const PaintOps::Point inside{50.0f, 50.0f};
    EXPECT_EQ(masking.draw_stamps(&inside, 1, nullptr), 0);
    EXPECT_EQ(wrapped.m_dabs, 1);
    EXPECT_EQ(maskingPixel(layer.get(), 50, 50), kMaskingRed);
    EXPECT_EQ(masking.getSnapshot(), nullptr);
}

TEST(MaskingPaintOps, OffsetPairsEachTargetPixelWithAShiftedMaskPixel)
{
    PainterHeld<ilSmartImage> layer(maskingLayer());
    // Only mask pixel (15, 5) protects; with offset (10, 0) it guards target pixel (5, 5).
    PainterHeld<ilSmartImage> mask(maskingMask(0, 0, 0, 0, 40, 40));
    const std::uint8_t guard = 255;
    ASSERT_EQ(mask->fillTile3D(15, 5, 0, 1, 1, 1, &guard), ilStatusOK);
    MaskingDabPainter wrapped(layer.get());
    MaskingPaintOps masking(&wrapped, mask.get(), 10, 0);
    std::uint32_t colour = kMaskingRed;
    EXPECT_EQ(masking.rect_fill(0, 0, 20, 20, &colour, nullptr), 0);
    EXPECT_EQ(maskingPixel(layer.get(), 5, 5), kMaskingKept);
    EXPECT_EQ(maskingPixel(layer.get(), 6, 5), kMaskingRed);
    EXPECT_EQ(maskingPixel(layer.get(), 15, 5), kMaskingRed);
    EXPECT_EQ(wrapped.m_restores, 1);
}

TEST(MaskingPaintOps, HalfMaskLeavesHalfTheChange)
{
    PainterHeld<ilSmartImage> layer(maskingLayer());
    PainterHeld<ilSmartImage> mask(maskingMask(0, 128, 0, 0, 64, 64));
    MaskingDabPainter wrapped(layer.get());
    MaskingPaintOps masking(&wrapped, mask.get(), 0, 0);
    std::uint32_t colour = kMaskingRed;
    EXPECT_EQ(masking.rect_fill(10, 10, 20, 20, &colour, nullptr), 0);
    const std::uint32_t p = maskingPixel(layer.get(), 20, 20);
    // Red 255 painted, blue 255 kept: each about half, (255 * 128 + 0 * 128) >> 8 = 127.
    EXPECT_NEAR(static_cast<int>(p & 255), 128, 1);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 255), 128, 1);
    EXPECT_EQ(p >> 24, 255u);
}

TEST(MaskingPaintOps, StreamedDabsRestoreOnceAtTheEndWhileReadsSeeTheMaskedView)
{
    PainterHeld<ilSmartImage> layer(maskingLayer());
    // The left half (x < 150) is protected.
    PainterHeld<ilSmartImage> mask(maskingMask(0, 255, 0, 0, 150, 300));
    MaskingDabPainter wrapped(layer.get());
    wrapped.m_stamp->set_radius(3.0f);
    MaskingPaintOps masking(&wrapped, mask.get(), 0, 0);
    std::vector<PaintOps::Point> points;
    for (int i = 0; i < 20; ++i)
        points.push_back({100.0f + 5.0f * static_cast<float>(i), 100.0f});
    MaskingPoints stream(points);

    masking.BeginOperation();
    EXPECT_EQ(masking.draw_stamps(stream, nullptr), 0);
    EXPECT_EQ(wrapped.m_dabs, 20);
    EXPECT_EQ(wrapped.m_restores, 0);
    ASSERT_NE(masking.getSnapshot(), nullptr);
    // The layer holds the raw strokes; reading through the masking painter shows them masked.
    EXPECT_EQ(maskingPixel(layer.get(), 100, 100), kMaskingRed);
    std::uint32_t row[2] = {};
    EXPECT_EQ(masking.rect_read(100, 100, 2, 1, row, nullptr), 0);
    EXPECT_EQ(row[0], kMaskingKept);
    std::uint32_t right = 0;
    EXPECT_EQ(masking.rect_read(180, 100, 1, 1, &right, nullptr), 0);
    EXPECT_EQ(right, kMaskingRed);
    // The snapshot grew by whole pages (each taken once), as far as the mask reaches.
    EXPECT_EQ(masking.getProcessedRegion(), ilTile(0, 0, 0, 256, 128, 1));
    EXPECT_EQ(masking.getRestoreRegion(), ilTile(0, 0, 0, 150, 128, 1));
    EXPECT_EQ(wrapped.m_restores, 0);

    masking.EndOperation();
    EXPECT_EQ(wrapped.m_restores, 1);
    EXPECT_EQ(masking.getSnapshot(), nullptr);
    EXPECT_EQ(maskingPixel(layer.get(), 100, 100), kMaskingKept);
    EXPECT_EQ(maskingPixel(layer.get(), 180, 100), kMaskingRed);
    EXPECT_EQ(maskingPixel(layer.get(), 180, 110), kMaskingBlue);
}

TEST(MaskingPaintOps, RepeatedBeginOperationRestoresTheFirstOperation)
{
    PainterHeld<ilSmartImage> layer(maskingLayer());
    PainterHeld<ilSmartImage> mask(maskingMask(0, 255, 0, 0, 300, 300));
    MaskingDabPainter wrapped(layer.get());
    MaskingPaintOps masking(&wrapped, mask.get(), 0, 0);
    const int countBefore = PaintOps::InOperation();
    masking.BeginOperation();
    MaskingPoints stream({{40.0f, 40.0f}, {60.0f, 40.0f}});
    EXPECT_EQ(masking.draw_stamps(stream, nullptr), 0);
    EXPECT_EQ(maskingPixel(layer.get(), 40, 40), kMaskingRed);
    masking.BeginOperation();
    EXPECT_EQ(wrapped.m_restores, 1);
    EXPECT_EQ(maskingPixel(layer.get(), 40, 40), kMaskingKept);
    EXPECT_TRUE(masking.inOperation());
    masking.EndOperation();
    EXPECT_EQ(PaintOps::InOperation(), countBefore);
}

TEST(MaskingPaintOps, ThirtyTwoBitMaskIsReported)
{
    PainterHeld<ilSmartImage> layer(maskingLayer());
    const std::uint32_t none = 0, inside = 0xFFFFFFFFu;
    PainterHeld<ilSmartImage> mask(new ilSmartImage(ilPixel(ilUChar, 4, &none)));
    ASSERT_EQ(mask->fillTile3D(0, 0, 0, 64, 64, 1, &inside), ilStatusOK);
    MaskingDabPainter wrapped(layer.get());
    MaskingPaintOps masking(&wrapped, mask.get(), 0, 0);
    std::uint32_t colour = kMaskingRed;
    testing::internal::CaptureStdout();
    EXPECT_EQ(masking.rect_fill(0, 0, 10, 10, &colour, nullptr), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("SID:Invalid parms for mask blend\n"), std::string::npos) << printed;
}

TEST(MaskingPaintOps, MaskIsReplacedOnlyOutsideAnOperation)
{
    PainterHeld<ilSmartImage> layer(maskingLayer());
    PainterHeld<ilSmartImage> first(maskingMask(0, 255, 0, 0, 64, 64));
    PainterHeld<ilSmartImage> second(maskingMask(0, 0, 0, 0, 64, 64));
    MaskingDabPainter wrapped(layer.get());
    MaskingPaintOps masking(&wrapped, first.get(), 0, 0);
    masking.BeginOperation();
    masking.mask(second.get(), 3, 4);
    EXPECT_EQ(masking.getMask(), first.get());
    masking.EndOperation();
    masking.mask(second.get(), 0, 0);
    EXPECT_EQ(masking.getMask(), second.get());
    masking.mask(nullptr, 5, 5);
    EXPECT_EQ(masking.getMask(), second.get());
    // The new mask (all 0) lets paint through; the offset of the last call applies.
    std::uint32_t colour = kMaskingRed;
    EXPECT_EQ(masking.rect_fill(10, 10, 4, 4, &colour, nullptr), 0);
    EXPECT_EQ(maskingPixel(layer.get(), 12, 12), kMaskingRed);
}
