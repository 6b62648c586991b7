// The symmetry guide on a memory canvas with the real engine: the axes where the engine mirrors
// (also when the document's stack is not slot 0), the menu's toggles switching the guide on and
// off, the Close handle, fading under a stroke, and the brush switches it leaves as it found them.

#include "GuideTestSupport.h"

#include "TpSymmetryTool.h"

#include "FakeToolLink.h"

#include "PaintManager.h"
#include "ViewerParms.h"

#include <gtest/gtest.h>

#include <memory>

class TpSymmetryToolTest : public GuideCanvasFixture {
protected:
    void SetUp() override { startCanvas(); }
    void startCanvas()
    {
        makeGuideCanvas(1000, 600);
        tool = std::make_unique<TpSymmetryTool>(nullptr);
        tools.link.addTool(static_cast<TpSymmetryRole*>(tool.get()));
    }
    void TearDown() override
    {
        tool.reset();
        PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
        GuideCanvasFixture::TearDown();
    }
    // What the menu's symmetry items do: flip the switch, then bring the guide up to date when
    // it is on, else switch it on.
    void toggle(bool x)
    {
        if (x)
            controller->toggleXSymmetry();
        else
            controller->toggleYSymmetry();
        TpSymmetryRole* symmetry = TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry);
        ASSERT_NE(symmetry, nullptr);
        if (symmetry->isInitialized())
            symmetry->updateSymmetry(true);
        else
            (void)symmetry->init();
    }
    // Whether the overlay has paint at window pixel (x, y).
    bool drawnAt(int x, int y)
    {
        ilSPMemoryImg* image = tool->overlay();
        const auto* p = static_cast<const std::uint32_t*>(image->getDataPtr());
        return (p[static_cast<std::size_t>(y) * static_cast<std::size_t>(image->getWidth()) +
                  static_cast<std::size_t>(x)] >>
                24) != 0;
    }
    float overlayOpacity()
    {
        int x = 0, y = 0;
        float opacity = -1.0f;
        return overlayOf(tool->overlay(), x, y, opacity) ? opacity : -1.0f;
    }

    ScopedFakeToolLink tools;
    std::unique_ptr<TpSymmetryTool> tool;
};

TEST_F(TpSymmetryToolTest, TheMenuTogglesShowTheAxesThatAreOn)
{
    EXPECT_EQ(tool->getToolName(), 15);
    EXPECT_EQ(tool->getToolNameString().asUTF8(), std::string("SymmetryTool"));
    toggle(true);
    ASSERT_TRUE(tool->isActive());
    EXPECT_EQ(tool->xAxis(), (TpGuidePoints{TpGuidePoint(0, 300), TpGuidePoint(1000, 300)}));
    EXPECT_EQ(tool->yAxis(), (TpGuidePoints{TpGuidePoint(500, 0), TpGuidePoint(500, 600)}));
    EXPECT_TRUE(drawnAt(200, 300));
    EXPECT_FALSE(drawnAt(500, 100)) << "Y symmetry is off";
    toggle(false);
    EXPECT_TRUE(drawnAt(200, 300));
    EXPECT_TRUE(drawnAt(500, 100));
    EXPECT_FALSE(drawnAt(200, 100));
    toggle(true);
    EXPECT_TRUE(tool->isActive());
    EXPECT_FALSE(drawnAt(200, 300));
    toggle(false);
    EXPECT_FALSE(tool->isActive());
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);
}

TEST_F(TpSymmetryToolTest, TheCloseHandleEndsBothAndAStrokeFadesTheAxes)
{
    controller->setWindowRectangle(0, 0, 1280, 800);
    PaintCore.SetBlurBrush(true, false);
    toggle(true);
    toggle(false);
    EXPECT_TRUE(PaintCore.m_blurBrush) << "the blur brush is on as before";
    ASSERT_NE(tool->closeHandle(), nullptr);
    EXPECT_EQ(tool->closeHandle()->getPosition(), TpManipPoint(1230, 725));

    EXPECT_FALSE(tool->OnPenDown(guidePen(100, 100)));
    EXPECT_FLOAT_EQ(overlayOpacity(), 0.15f);
    EXPECT_FALSE(tool->OnPenDrag(guidePen(120, 100)));
    TpToolLink::sPenSignals().penUpSignal.send(guidePen(120, 100));
    EXPECT_FLOAT_EQ(overlayOpacity(), 1.0f);

    tool->OnPenMoveInAir(guidePen(1230, 725));
    EXPECT_EQ(tool->closeHandle()->state(), ISymmetryManipulator::eOver);
    EXPECT_TRUE(tool->OnPenDown(guidePen(1230, 725)));
    EXPECT_FALSE(tool->isActive());
    EXPECT_FALSE(PaintCore.m_xSymmetry);
    EXPECT_FALSE(PaintCore.m_ySymmetry);
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);
    PaintCore.SetBlurBrush(false, false);
}

// The document's stack in slot 1: the axes still lie on its middle lines.
class TpSymmetryToolSlotTest : public TpSymmetryToolTest {
protected:
    void SetUp() override
    {
        ViewerParms parms;
        parms.viewerImage = new ilSPMemoryImg(ilSize(64, 48, 1, 4), ilUChar, ilInterleaved);
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        other = PaintCore.AddLayerStack(parms);
        startCanvas();
    }
    void TearDown() override
    {
        TpSymmetryToolTest::TearDown();
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(other);
        PaintCore.SuspendUndo(suspended);
    }
    int other = -1;
};

TEST_F(TpSymmetryToolSlotTest, TheAxesFollowTheCurrentStack)
{
    ASSERT_EQ(other, 0);
    ASSERT_NE(PaintCore.GetCurrentLayerStack(), 0);
    toggle(true);
    toggle(false);
    EXPECT_EQ(tool->xAxis(), (TpGuidePoints{TpGuidePoint(0, 300), TpGuidePoint(1000, 300)}));
    EXPECT_EQ(tool->yAxis(), (TpGuidePoints{TpGuidePoint(500, 0), TpGuidePoint(500, 600)}));
}
