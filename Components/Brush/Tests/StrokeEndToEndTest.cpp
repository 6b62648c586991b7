// One brush stroke from pen samples to layer pixels: dab positions along the polyline and the
// pixels they leave on a paged layer.

#include "BlendDither.h"
#include "FltInterpolate2D.h"
#include "ILStampImpl.h"
#include "PainterTestSupport.h"
#include "SmoothInterpolate2D.h"
#include "StampStrokeImpl.h"
#include "Stroke.h"
#include "StrokeTestSupport.h"

#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kSide = 256;

std::vector<StrokeFeedbackPoint> endToEndDabs;
void endToEndFeedback(int count, StrokeFeedbackPoint* points) { endToEndDabs.insert(endToEndDabs.end(), points, points + count); }

// Arc length along the polyline a-b-c of the point p (which lies on it).
double arcLength(const StrokeFeedbackPoint& p)
{
    const double ab = std::hypot(100.0, 20.0);
    // On the first leg when the distance to it is tiny and the projection falls inside it.
    const double t1 = ((p.x - 20.0) * 100.0 + (p.y - 20.0) * 20.0) / (ab * ab);
    const double d1 = std::fabs((p.x - 20.0) * 20.0 - (p.y - 20.0) * 100.0) / ab;
    if (d1 < 1e-3 && t1 >= 0.0 && t1 <= 1.0)
        return t1 * ab;
    return ab + std::hypot(p.x - 120.0, p.y - 40.0);
}

std::uint64_t fnv1a(const std::vector<std::uint32_t>& words)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t w : words) {
        for (int k = 0; k < 4; ++k) {
            h ^= (w >> (8 * k)) & 0xFFu;
            h *= 1099511628211ull;
        }
    }
    return h;
}

} // namespace

class StrokeEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ILStampImpl::reset_cache();
        SetStrokeImplParms(0, 0, 0, 0, false);
        endToEndDabs.clear();
        painter->ref();
        painter->set_application_mode(0, nullptr); // paint over: (1, 7)
        stroke.setOmitted(false, false, false, false);
    }
    void TearDown() override { painter->unref(); }

    // The last sample ends the stroke (and the painter's operation).
    void sample(StampStrokeImpl& impl, float x, float y, bool last = false)
    {
        (void)stroke.add_point(Stroke::Point(x, y), 5.0f, 1.0f, 1.0f, 0.0f);
        if (last)
            stroke.EndStroke();
        ASSERT_EQ(impl.update(), 0);
    }

    PainterHeld<ilSmartImage> layer{[] {
        std::uint32_t zero = 0;
        return new ilSmartImage(ilPixel(ilUChar, 4, &zero));
    }()};
    PaintOps* painter = new PaintOps(layer.get(), 1);
    aw::Reference<Stamp> stamp = strokeColorStamp(5.0f, BrushProfile::eHardSolid);
    Stroke stroke;
};

TEST_F(StrokeEndToEndTest, HardSolidRedAlongAPolyline)
{
    BlendDitherCounter = 1; // the dither sequence starts where the checksum was taken
    BlendDitherUsed = false;
    {
        aw::Reference<Interpolate2D> path(new FltInterpolate2D(true));
        StampStrokeImpl impl(&stroke, painter, stamp.get(), path.get(), 1.0);
        impl.setFeedback(&endToEndFeedback);
        painter->BeginStroke();
        stroke.BeginStroke();
        sample(impl, 20, 20);
        EXPECT_TRUE(endToEndDabs.empty());
        sample(impl, 120, 40);
        sample(impl, 200, 200, true);
        painter->EndStroke();
        EXPECT_EQ(PaintOps::InOperation(), 0);
        EXPECT_NEAR(impl.spacing(), 1.743f, 1e-3);
    }
    // Every 1.743 pixels along the polyline from the first sample, round the corner too.
    const double length = std::hypot(100.0, 20.0) + std::hypot(80.0, 160.0);
    const double spacing = (75.0 - 2.37467 * 3.95) * (1.0 * 0.03125 + 0.5) * 5.0 * 0.01;
    ASSERT_EQ(endToEndDabs.size(), static_cast<std::size_t>(std::floor(length / spacing)) + 1);
    EXPECT_EQ(endToEndDabs.front().x, 20.0f);
    EXPECT_EQ(endToEndDabs.front().y, 20.0f);
    for (std::size_t i = 0; i < endToEndDabs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(arcLength(endToEndDabs[i]), i * spacing, 1e-3);
        EXPECT_EQ(endToEndDabs[i].radius, 5.0f);
    }

    std::vector<std::uint32_t> pixels(kSide * kSide);
    ASSERT_EQ(layer->getTile3D(0, 0, 0, kSide, kSide, 1, pixels.data()), 0);
    EXPECT_EQ(pixels[20 * kSide + 20] & 0xFFFF00u, 0u);
    EXPECT_GT(pixels[20 * kSide + 20] >> 24, 250u);
    EXPECT_EQ(pixels[20 * kSide + 200], 0u);
    for (std::uint32_t p : pixels) {
        ASSERT_EQ(p & 0xFFFF00u, 0u);  // red only
        ASSERT_EQ(p >> 24, p & 0xFFu); // premultiplied red: red equals alpha
    }
    EXPECT_EQ(fnv1a(pixels), 7539456847441430317ull);
}

TEST_F(StrokeEndToEndTest, SmoothStrokesDrawNothingForTheFirstSample)
{
    aw::Reference<Interpolate2D> path(new SmoothInterpolate2D(0.9f, 0.921f, 6));
    StampStrokeImpl impl(&stroke, painter, stamp.get(), path.get(), 1.0);
    impl.setFeedback(&endToEndFeedback);
    stroke.BeginStroke();
    sample(impl, 20, 20);
    EXPECT_TRUE(layer->getBounds().empty());
    sample(impl, 120, 40, true);
    EXPECT_FALSE(layer->getBounds().empty());
}
