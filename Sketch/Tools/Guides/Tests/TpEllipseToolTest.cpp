// The ellipse guide on a memory canvas with the real engine: the first activation's ellipse in
// the middle, snapping, scaling by the handle (and a step that would collapse it undone), the
// axis while it is turned, the outline under a stroke, the double-click to a circle and the HUD.

#include "GuideTestSupport.h"

#include "TpEllipseTool.h"
#include "TpGuideManipulators.h"

#include "EventCompressHelper.h"
#include "FakeToolLink.h"

#include <gtest/gtest.h>

#include <memory>

// Drives an ellipse guide with pen events and checks its geometry, overlays and HUD text. Each
// test starts on a 1000 by 800 canvas with a tool that SetUp has already activated. A press goes
// straight to the tool, while a drag is followed by the compressor's timer, so that a held-back
// drag takes effect before the test looks at the result. The release helper lets a second pass,
// which keeps the next press from counting as a double-click. The active guide is recorded outside
// the tool, so TearDown clears that as well.
class TpEllipseToolTest : public GuideCanvasFixture {
protected:
    void SetUp() override
    {
        makeGuideCanvas(1000, 800);
        tool = std::make_unique<TpEllipseTool>(nullptr);
        ASSERT_TRUE(tool->init());
    }
    void TearDown() override
    {
        tool.reset();
        TpSnapTool::deactivate();
        GuideCanvasFixture::TearDown();
    }
    TpManipPoint handleAt(int index)
    {
        return static_cast<TpGuideHandlesOf<IEllipseManipulator>*>(tool->handles())->at(index)->getPosition();
    }
    void press(float x, float y) { tool->OnPenDown(guidePen(x, y)); }
    void dragTo(float x, float y)
    {
        tool->OnPenDrag(guidePen(x, y));
        tool->compressor()->onTimer();
    }
    void release(float x, float y)
    {
        tool->OnPenUp(guidePen(x, y));
        advance(1.0);
    }
    // PA lies on the low-x side of the centre and PB on the high-y side, so both differences come
    // out positive: at first 500 - 200 = 300.
    float semiA() { return tool->definition().getCenter()->x - tool->definition().getPA()->x; }
    float semiB() { return tool->definition().getPB()->y - tool->definition().getCenter()->y; }

    ScopedFakeToolLink tools;
    std::unique_ptr<TpEllipseTool> tool;
};

TEST_F(TpEllipseToolTest, TheFirstActivationCentresA600By200EllipseThatSnapsStrokes)
{
    EXPECT_EQ(TpSnapTool::activeTool(), tool.get());
    EXPECT_EQ(tool->getInterpType(), 2);
    EXPECT_EQ(tool->getToolName(), 14);
    EXPECT_FLOAT_EQ(tool->definition().getCenter()->x, 500.0f);
    EXPECT_FLOAT_EQ(tool->definition().getCenter()->y, 400.0f);
    EXPECT_FLOAT_EQ(semiA(), 300.0f);
    EXPECT_FLOAT_EQ(semiB(), 100.0f);
    int x = 0, y = 0;
    float opacity = 0;
    ASSERT_TRUE(overlayOf(tool->shownOverlay(), x, y, opacity));
    // The overlay is 1.2 times the 600 by 200 ellipse and centred on it: 500 - 720 / 2 = 140 and
    // 400 - 240 / 2 = 280.
    EXPECT_EQ(tool->shownOverlay()->getWidth(), 720);
    EXPECT_EQ(tool->shownOverlay()->getHeight(), 240);
    EXPECT_EQ(x, 140);
    EXPECT_EQ(y, 280);
    float px = 500.0f, py = 400.0f;
    // The centre itself is a point to snap too; it goes to the PA end, 500 - 300 = 200.
    tool->snapTo(px, py);
    EXPECT_FLOAT_EQ(px, 200.0f);
    EXPECT_FLOAT_EQ(py, 400.0f);
    EXPECT_EQ(tool->hudText().asUTF8(), std::string("x, y = (  500,   400) Ellipse =   20\u00B0 Rotation =   0\u00B0"));
    // Off and on again: where it was.
    tool->exit();
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
    // The middle of this larger window would be (600, 450), so a centre still at 500 shows that
    // the second activation doesn't centre the ellipse again.
    controller->setWindowRectangle(0, 0, 1200, 900);
    tool->init();
    EXPECT_FLOAT_EQ(tool->definition().getCenter()->x, 500.0f);
}

TEST_F(TpEllipseToolTest, ScaleDoublesBothAxesAndACollapsingStepIsUndone)
{
    advance(1.0);
    const TpManipPoint scale = handleAt(TpEllipseTool::eScale);
    ASSERT_EQ(scale, TpManipPoint(158, 400));
    press(158.0f, 400.0f);
    // The handle was pressed 342 from the centre (300 plus 42), so twice that distance gives the
    // factor 2.
    dragTo(500.0f - 2.0f * 342.0f, 400.0f);
    EXPECT_FLOAT_EQ(semiA(), 600.0f);
    EXPECT_FLOAT_EQ(semiB(), 200.0f);
    // Within the same press, almost onto the centre: the ellipse would be under a pixel.
    dragTo(499.9f, 400.0f);
    // The pen is now 0.1 from the centre against 342 at the press, which would leave a semi-axis
    // of about 0.09. The last good size stays.
    EXPECT_FLOAT_EQ(semiA(), 600.0f);
    EXPECT_FLOAT_EQ(semiB(), 200.0f);
    release(499.9f, 400.0f);
    EXPECT_EQ(tool->shownOverlay()->getWidth(), 1440) << "rendered again at the release";
}

TEST_F(TpEllipseToolTest, TurningShowsTheAxisAndADoubleClickMakesACircle)
{
    advance(1.0);
    const TpManipPoint rotate = handleAt(TpEllipseTool::eRotate);
    press(static_cast<float>(rotate.x), static_cast<float>(rotate.y));
    EXPECT_NE(tool->axisImage(), nullptr);
    EXPECT_EQ(viewer()->manipOverlayCount(), 8); // ellipse, HUD, five handles, axis
    dragTo(500.0f, 700.0f);                      // straight along +y: a quarter turn
    // The stored angle is in degrees and has the opposite sign to a turn toward +y.
    EXPECT_FLOAT_EQ(tool->definition().getRotate(), -90.0f);
    release(500.0f, 700.0f);
    EXPECT_EQ(tool->axisImage(), nullptr);
    EXPECT_EQ(viewer()->manipOverlayCount(), 7);

    const TpManipPoint scale = handleAt(TpEllipseTool::eScale);
    const TpPenEvent onScale = guidePen(static_cast<float>(scale.x), static_cast<float>(scale.y));
    tool->OnPenDown(onScale);
    tool->OnPenUp(onScale);
    advance(0.2);
    // Only 0.2 seconds after the first click. The release helper can't be used here, as its full
    // second would separate the clicks.
    tool->OnPenDown(onScale);
    tool->OnPenUp(onScale);
    EXPECT_FLOAT_EQ(semiB(), semiA()) << "a circle of the A semi-axis";
}

TEST_F(TpEllipseToolTest, AStrokeOffTheHandlesShowsTheFadedOutline)
{
    advance(1.0);
    // False tells the caller that no handle took the press, so it can go on as a stroke.
    EXPECT_FALSE(tool->OnPenDown(guidePen(100, 100)));
    EXPECT_TRUE(tool->isDimmed());
    int x = 0, y = 0;
    float opacity = 0;
    ilSPMemoryImg* outline = tool->shownOverlay();
    ASSERT_TRUE(overlayOf(outline, x, y, opacity));
    EXPECT_FLOAT_EQ(opacity, 0.3f);
    release(100, 100);
    EXPECT_FALSE(tool->isDimmed());
    ASSERT_TRUE(overlayOf(tool->shownOverlay(), x, y, opacity));
    EXPECT_FLOAT_EQ(opacity, 1.0f);
    EXPECT_NE(tool->shownOverlay(), outline);
}
