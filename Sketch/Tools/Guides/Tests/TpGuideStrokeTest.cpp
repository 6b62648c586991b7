// Strokes drawn with a guide on, through the memory canvas controller, the brush and the real
// engine: the pen first offered to the guide, the brush snapping every sample; what lands on
// the layer lies on the guide whatever the pen did, also on a zoomed and turned view.

#include "GuideTestSupport.h"

#include "TpEllipseTool.h"
#include "TpRulerTool.h"
#include "TpSymmetryTool.h"

#include "ActionTestSupport.h"
#include "PenRowFeeder.h"
#include "TpBrush.h"
#include "TpBrushPresets.h"
#include "awBrushPreset.h"

#include "LayerStackTransform.h"
#include "PaintManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

class TpGuideStrokeTest : public GuideCanvasFixture {
protected:
    void SetUp() override
    {
        makeGuideCanvas(1000, 800);
        brush = std::make_unique<TpBrush>();
        ASSERT_TRUE(brush->init());
        TpBrush::SetEffectiveBrushPreset(awBrushPreset::pencil2B);
        const float black[4] = {0, 0, 0, 1};
        brush->setColor(black);
        PaintCore.SetColor(PaintColor{0, 0, 0, 1}, true);
        ruler = std::make_unique<TpRulerTool>(nullptr);
        ASSERT_TRUE(ruler->init());
        advance(1.0);
    }
    void TearDown() override
    {
        ruler.reset();
        brush.reset();
        TpSnapTool::deactivate();
        TpBrush::sResetSwitching();
        TpBrushPresets::theOne()->clearLibrary();
        GuideCanvasFixture::TearDown();
    }
    // A wavy stroke across the window (view points), 10 ms a sample.
    void wavyStroke(float scale, float base = 400.0f)
    {
        std::vector<brushtest::PenRow> rows;
        for (int i = 0; i <= 60; ++i) {
            const float x = 200.0f + 10.0f * static_cast<float>(i);
            const float y = base + 80.0f * std::sin(static_cast<float>(i) * 0.4f);
            rows.push_back({x / scale, y / scale, 0.7f, i == 0 ? 0 : 10});
        }
        brushtest::feedStroke(*controller, rows, [this](double seconds) {
            seams.time.advance(seconds);
            advance(seconds);
        });
        advance(0.1);
    }
    // The painted layer pixels' greatest distance from the line through the window points a and b
    // (converted to layer coordinates), and how many there are.
    void paintedAgainstLine(float ax, float ay, float bx, float by, float& worst, int& painted)
    {
        PaintCore.ScreenToLayerStackCoords(ax, ay, PaintManager::kCurrentSlot);
        PaintCore.ScreenToLayerStackCoords(bx, by, PaintManager::kCurrentSlot);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        ASSERT_NE(image, nullptr);
        const int w = image->getWidth(), h = image->getHeight();
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        ASSERT_EQ(image->getTile3D(0, 0, 0, w, h, 1, pixels.data()), ilStatusOK);
        const float dx = bx - ax, dy = by - ay, length = std::hypot(dx, dy);
        worst = 0.0f;
        painted = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24) == 0)
                    continue;
                ++painted;
                const float px = static_cast<float>(x) + 0.5f - ax, py = static_cast<float>(y) + 0.5f - ay;
                worst = std::max(worst, std::fabs(px * dy - py * dx) / length);
            }
    }

    actiontest::ScopedActionSeams seams;
    std::unique_ptr<TpBrush> brush;
    std::unique_ptr<TpRulerTool> ruler;
};

TEST_F(TpGuideStrokeTest, AWavyStrokeAlongTheRulerComesOutStraight)
{
    ruler->setEnds(200.0f, 350.0f, 800.0f, 450.0f);
    ruler->updateManipulatorsPosition();
    wavyStroke(1.0f);
    float worst = 0.0f;
    int painted = 0;
    paintedAgainstLine(200.0f, 350.0f, 800.0f, 450.0f, worst, painted);
    EXPECT_GT(painted, 600);
    EXPECT_LE(worst, awBrushPreset::pencil2B.maxRadius + 1.0f);
    // The guide was faded for the stroke and is back.
    EXPECT_FALSE(ruler->isDimmed());
}

TEST_F(TpGuideStrokeTest, OnAZoomedTurnedViewTheStrokeStillFollowsTheRuler)
{
    LayerStackTransform t;
    t.scaleX = t.scaleY = 2.0f;
    t.rotation = 30.0f;
    t.centerX = 500.0f;
    t.centerY = 400.0f;
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    ruler->setEnds(300.0f, 300.0f, 700.0f, 500.0f);
    ruler->updateManipulatorsPosition();
    wavyStroke(1.0f);
    float worst = 0.0f;
    int painted = 0;
    paintedAgainstLine(300.0f, 300.0f, 700.0f, 500.0f, worst, painted);
    EXPECT_GT(painted, 150);
    EXPECT_LE(worst, awBrushPreset::pencil2B.maxRadius + 1.0f);
}

TEST_F(TpGuideStrokeTest, WithXSymmetryTheStrokeIsMirroredAboutTheAxisShown)
{
    ruler->exit();
    PaintCore.m_xSymmetry = true;
    TpSymmetryTool symmetry(nullptr);
    ASSERT_TRUE(symmetry.init());
    ASSERT_EQ(symmetry.xAxis().size(), 2u);
    wavyStroke(1.0f, 150.0f);
    ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    ASSERT_NE(image, nullptr);
    const int w = image->getWidth(), h = image->getHeight();
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    ASSERT_EQ(image->getTile3D(0, 0, 0, w, h, 1, pixels.data()), ilStatusOK);
    int top = -1, bottom = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24) != 0) {
                top = std::max(top, y);
                bottom = std::min(bottom, y);
            }
    ASSERT_GE(top, 0);
    // The axis the guide shows, in layer pixels: the painted rows mirror about it.
    float ax = symmetry.xAxis()[0].x, ay = symmetry.xAxis()[0].y;
    PaintCore.ScreenToLayerStackCoords(ax, ay, PaintManager::kCurrentSlot);
    EXPECT_NEAR((static_cast<float>(top) + 1.0f + static_cast<float>(bottom)) * 0.5f, ay, 1.0f);
    EXPECT_GT(top - bottom, 300) << "the stroke and its mirror";
    symmetry.exit();
    PaintCore.m_xSymmetry = false;
}

TEST_F(TpGuideStrokeTest, ARoughCircleWithTheEllipseOnComesOutOnTheEllipse)
{
    ruler->exit();
    TpEllipseTool ellipse(nullptr);
    ASSERT_TRUE(ellipse.init());
    advance(1.0);
    const TpGuidePoint c = *ellipse.definition().getCenter();
    const float semiA = std::fabs(ellipse.definition().getPA()->x - c.x);
    const float semiB = std::fabs(ellipse.definition().getPB()->y - c.y);
    // Round the centre, inside the ellipse at the sides and outside at the top and bottom, at a
    // tablet's rate (a sample each 5 ms). The engine smooths between the snapped samples; samples
    // twice as far apart leave the ellipse by a few tenths of a pixel where it turns fastest.
    std::vector<brushtest::PenRow> rows;
    for (int i = 0; i <= 192; ++i) {
        const double a = i * 3.141592653589793 / 96.0;
        rows.push_back({c.x + 180.0f * static_cast<float>(std::cos(a)), c.y + 140.0f * static_cast<float>(std::sin(a)),
                        0.7f, i == 0 ? 0 : 5});
    }
    brushtest::feedStroke(*controller, rows, [this](double seconds) {
        seams.time.advance(seconds);
        advance(seconds);
    });
    const std::vector<TpGuidePoint> painted = paintedWindowPixels();
    EXPECT_GT(painted.size(), 4000u) << "round the whole ellipse";
    EXPECT_LE(farthestFrom(painted, sampledEllipse(c, semiA, semiB)), awBrushPreset::pencil2B.maxRadius + 1.0f);
    ellipse.exit();
}
