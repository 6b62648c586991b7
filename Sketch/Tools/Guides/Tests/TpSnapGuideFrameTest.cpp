// The guide frame on a memory canvas with a test guide of four ruler handles: double-clicks by
// the test clock, a stroke off the handles fading the guide, the pan and zoom tool keeping the
// pen, hovering, resizing, the HUD's corner, and the guide commands switching guides through the
// sketch tool manager.

#include "GuideTestSupport.h"

#include "TpGuideManipulators.h"
#include "TpSnapGuideFrame.h"

#include "EventCompressHelper.h"
#include "FakeLinks.h"
#include "FakeToolLink.h"
#include "TpDrawImage.h"
#include "TpSketchToolManager.h"

#include <gtest/gtest.h>

#include <memory>

// A guide for the frame: a horizontal line through its centre, a full and a plain picture, four
// handles in a row (Move in the middle, Rotate at both ends, Close above), and a HUD.
class FrameTestGuide final : public TpSnapGuideFrame, public IRulerManipulatorHandler {
public:
    // The id is passed in, so one class can stand for the ruler, the ellipse or another guide. The
    // manager may be null, as in the frame's own tests below.
    FrameTestGuide(TpSketchToolManager* manager, int id) : TpSnapGuideFrame(manager, true), m_id(id) {}
    // exit() is called here and not left to a base destructor: while this body runs, virtual calls
    // still reach this class's overrides and the two pictures are still alive.
    ~FrameTestGuide() override { exit(); }

    int getToolName() const override { return m_id; }
    awString::IString getToolNameString() const override { return awString::IString(L"FrameTestGuide"); }
    int getInterpType() const override { return 0; }
    // Only y is pulled onto the line; x passes through unchanged. With the centre at (500, 400), a
    // pen at (100, 100) snaps to (100, 400).
    void snapTo(float&, float& y) const override { y = centre.y; }

    ilXYobj<ilXYstruct<float>, float> getCenter() const override { return centre; }
    void onManipulateBegin() override { calls.push_back("begin"); }
    void onManipulateEnd() override { calls.push_back("end"); }
    // p is taken as the new centre itself, not as an offset. Only the centre changes here; the
    // handles follow when placeHandles() next runs.
    void onMove(const TpManipPoint& p) override
    {
        calls.push_back("move");
        centre = {static_cast<float>(p.x), static_cast<float>(p.y)};
    }
    void onRotate(const TpManipPoint&) override { calls.push_back("rotate"); }
    void onClose() override { calls.push_back("close"); }
    void onResetRotate() override { calls.push_back("resetRotate"); }
    void onResetPosition() override { calls.push_back("resetPosition"); }

    // The cast holds because makeHandles() builds exactly this type of set.
    TpGuideHandlesOf<IRulerManipulator>* rulerHandles() const
    {
        return static_cast<TpGuideHandlesOf<IRulerManipulator>*>(handles());
    }
    // The opacity of handle i's overlay (-1 when it has none).
    float handleOpacity(TpLSVBase* viewer, int i) const
    {
        auto* handle = static_cast<TpRulerManipulator*>(rulerHandles()->at(i));
        ilSPMemoryImg* image = nullptr;
        int x = 0, y = 0, z = 0;
        float opacity = -1.0f;
        ilTile bounds;
        viewer->getManipOverlayInformation(handle->overlayId(), &image, x, y, bounds, opacity, z);
        return opacity;
    }

    ilXYobj<ilXYstruct<float>, float> centre{0.0f, 0.0f};
    // Every handler call is logged in order, so a test can compare the whole sequence, including
    // the begin and end round each action.
    std::vector<std::string> calls;
    // How often placeInMiddle() and buildOverlay() were called. A call to buildOverlay() counts
    // even when it keeps the pictures it has.
    int placements = 0, builds = 0;
    aw::Reference<ilSPMemoryImg> full, plain;

protected:
    // Integer halves of the window size: 1000 x 800 gives (500, 400), the centre that the pen
    // positions in the tests count on.
    void placeInMiddle() override
    {
        ++placements;
        int w = 0, h = 0;
        TpManipulatorCore::windowSize(w, h);
        centre = {static_cast<float>(w / 2), static_cast<float>(h / 2)};
    }
    // Counted before the check, so that a test can tell a rebuild that kept the pictures from no
    // rebuild at all. The pictures are made and dropped as a pair, so looking at the full one is
    // enough.
    void buildOverlay() override
    {
        ++builds;
        if (full.get() == nullptr) {
            full = new ilSPMemoryImg(ilSize(400, 20, 1, 4), ilUChar, ilInterleaved);
            plain = new ilSPMemoryImg(ilSize(400, 20, 1, 4), ilUChar, ilInterleaved);
        }
    }
    // Clearing both references makes the next buildOverlay() create new pictures.
    void dropOverlay() override
    {
        full = nullptr;
        plain = nullptr;
    }
    // The order is a contract with placeHandles() and the tests, which use bare indices: 0 Move, 1
    // the left Rotate, 2 the right Rotate, 3 Close. Changing it means changing them too.
    std::unique_ptr<TpGuideHandles> makeHandles() override
    {
        std::vector<IRulerManipulator*> made{new TpRulerMoveManipulator(this), new TpRulerRotateManipulator(this),
                                             new TpRulerRotateManipulator(this), new TpRulerCloseManipulator(this)};
        for (IRulerManipulator* handle : made)
            handle->create();
        return std::make_unique<TpGuideHandlesOf<IRulerManipulator>>(made);
    }
    // With the centre at (500, 400): Move at (500, 400), Rotate at (300, 400) and (700, 400),
    // Close at (500, 460). The 200 is half the picture's width, so the Rotate handles sit at its
    // ends.
    void placeHandles() override
    {
        const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
        TpGuideHandlesOf<IRulerManipulator>* set = rulerHandles();
        set->at(0)->setPosition(TpManipPoint(cx, cy));
        set->at(1)->setPosition(TpManipPoint(cx - 200, cy));
        set->at(2)->setPosition(TpManipPoint(cx + 200, cy));
        set->at(3)->setPosition(TpManipPoint(cx, cy + 60));
    }
    ilSPMemoryImg* fullOverlay() const override { return full.get(); }
    ilSPMemoryImg* plainOverlay() const override { return plain.get(); }
    // Half the 400 x 20 picture is taken off the centre, so (500, 400) gives a corner at (300,
    // 390). A change of the picture's size in buildOverlay() must be matched here.
    TpManipPoint overlayOffset() const override
    {
        return TpManipPoint(static_cast<int>(centre.x) - 200, static_cast<int>(centre.y) - 10);
    }
    bool hasHUD() const override { return true; }
    awString::IString hudTemplate() const override { return awString::IString(L"x = +1234"); }
    awString::IString hudText() const override { return awString::IString(L"x = 1"); }
    // onMove() shifts only the centre, so this brings all four handles into line with it once the
    // pen lets go.
    void onHandleReleased(int) override { placeHandles(); }

private:
    int m_id;
};

class TpSnapGuideFrameTest : public GuideCanvasFixture {
protected:
    void SetUp() override
    {
        makeGuideCanvas(1000, 800);
        guide = std::make_unique<FrameTestGuide>(nullptr, eToolRuler);
        ASSERT_TRUE(guide->init());
        // The ruler counts its construction as a press on a handle.
        advance(1.0);
    }
    // The guide goes first, because its destructor runs exit(), which takes its overlays off the
    // canvas; the base fixture's own clean-up comes last.
    void TearDown() override
    {
        guide.reset();
        TpSnapTool::deactivate();
        GuideCanvasFixture::TearDown();
    }
    // True means that the guide took the press; false leaves the pen free for a stroke.
    bool down(float x, float y) { return guide->OnPenDown(guidePen(x, y)); }
    // The compressor holds a drag back until its timer fires. Firing it by hand delivers each move
    // at once, so one call here gives one handler call. The result is the one OnPenDrag() gave
    // before that.
    bool drag(float x, float y)
    {
        const bool took = guide->OnPenDrag(guidePen(x, y));
        guide->compressor()->onTimer();
        return took;
    }
    void up(float x, float y) { guide->OnPenUp(guidePen(x, y)); }
    // -1 means that the picture is not among the overlays, which differs from 0, an overlay that
    // is there but invisible.
    float opacityOf(ilSPMemoryImg* image)
    {
        int x = 0, y = 0;
        float opacity = -1.0f;
        return overlayOf(image, x, y, opacity) ? opacity : -1.0f;
    }

    ScopedFakeToolLink tools;
    std::unique_ptr<FrameTestGuide> guide;
};

using FrameCalls = std::vector<std::string>;

TEST_F(TpSnapGuideFrameTest, InitShowsTheGuideAndRegistersIt)
{
    EXPECT_EQ(TpSnapTool::activeTool(), guide.get());
    EXPECT_TRUE(guide->isActive());
    EXPECT_EQ(guide->placements, 1);
    EXPECT_EQ(viewer()->manipOverlayCount(), 6); // guide, HUD, four handles
    int x = 0, y = 0;
    float opacity = 0;
    ASSERT_TRUE(overlayOf(guide->full.get(), x, y, opacity));
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 390);
    EXPECT_EQ(opacity, 1.0f);
    ASSERT_TRUE(guide->exit());
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);
    // Back where it was, not placed again.
    ASSERT_TRUE(guide->init());
    // The window is the same size as at exit, so the old centre is kept; the resize test below
    // covers the other case.
    EXPECT_EQ(guide->placements, 1);
}

TEST_F(TpSnapGuideFrameTest, ASecondPressWithinTheDoubleClickTimeResetsInsteadOfDragging)
{
    EXPECT_TRUE(down(300, 400)); // Rotate A
    EXPECT_TRUE(drag(310, 380));
    up(310, 380);
    EXPECT_EQ(guide->calls, (FrameCalls{"begin", "rotate", "end"}));
    guide->calls.clear();

    // 0.3 s still counts as a double-click. The handle is still at (300, 400), since this guide's
    // onRotate() only records the call.
    advance(0.3);
    EXPECT_TRUE(down(300, 400));
    EXPECT_TRUE(guide->isDoubleClick());
    // With no handle held, the release that follows has nothing to end, so "end" is logged once,
    // by the reset itself.
    EXPECT_EQ(guide->pressedHandle(), -1);
    up(300, 400); // ignored
    EXPECT_EQ(guide->calls, (FrameCalls{"begin", "resetRotate", "end"}));
    guide->calls.clear();

    // 0.5 s after the press before the double-click (which did not count as a press): a drag.
    advance(0.2);
    EXPECT_TRUE(down(500, 400)); // Move
    EXPECT_FALSE(guide->isDoubleClick());
    EXPECT_TRUE(drag(520, 410));
    up(520, 410);
    EXPECT_EQ(guide->calls, (FrameCalls{"begin", "move", "end"}));
    EXPECT_EQ(guide->rulerHandles()->at(0)->getPosition(), TpManipPoint(520, 410));
}

TEST_F(TpSnapGuideFrameTest, AStrokeOffTheHandlesFadesTheGuideUntilPenUp)
{
    // False although the guide reacts: it fades, but leaves the pen to the stroke.
    EXPECT_FALSE(down(100, 100));
    EXPECT_TRUE(guide->isDimmed());
    EXPECT_FALSE(drag(150, 120));
    EXPECT_EQ(opacityOf(guide->full.get()), -1.0f); // swapped for the plain picture
    EXPECT_FLOAT_EQ(opacityOf(guide->plain.get()), 0.3f);
    // The HUD and the handles stay in the viewer at opacity 0, while the full picture is taken out
    // and gives -1.
    EXPECT_EQ(opacityOf(guide->hudImage()), 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guide->handleOpacity(viewer(), i), 0.0f) << i;
    up(150, 120);
    EXPECT_FALSE(guide->isDimmed());
    EXPECT_EQ(opacityOf(guide->full.get()), 1.0f);
    EXPECT_EQ(opacityOf(guide->hudImage()), 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(guide->handleOpacity(viewer(), i), 1.0f) << i;
    EXPECT_TRUE(guide->calls.empty());
}

// The time since the last handle press decides whether the pen's release brings the guide back.
// The first stroke starts 0.2 s after it and leaves the guide faded; the second starts 0.7 s after
// it and restores it.
TEST_F(TpSnapGuideFrameTest, AStrokeRightAfterAHandlePressStaysFadedUntilALaterStroke)
{
    EXPECT_TRUE(down(500, 400));
    up(500, 400);
    advance(0.2);
    EXPECT_FALSE(down(100, 100));
    up(100, 100);
    EXPECT_TRUE(guide->isDimmed());
    advance(0.5);
    EXPECT_FALSE(down(100, 100));
    up(100, 100);
    EXPECT_FALSE(guide->isDimmed());
    EXPECT_EQ(opacityOf(guide->full.get()), 1.0f);
}

TEST_F(TpSnapGuideFrameTest, HoveringLightsTheHandleUnderThePen)
{
    // Five pixels above the right Rotate handle's position at (700, 400), so a near hit counts
    // too. The left one uses the same pictures and must stay unlit.
    guide->OnPenMoveInAir(guidePen(700, 405));
    EXPECT_EQ(shownName(static_cast<TpRulerManipulator*>(guide->rulerHandles()->at(2))->overlayId()),
              "Ruler_Handle_over.png");
    EXPECT_EQ(shownName(static_cast<TpRulerManipulator*>(guide->rulerHandles()->at(1))->overlayId()),
              "Ruler_Handle.png");
    guide->OnPenMoveInAir(guidePen(10, 10));
    EXPECT_EQ(shownName(static_cast<TpRulerManipulator*>(guide->rulerHandles()->at(2))->overlayId()),
              "Ruler_Handle.png");
}

TEST_F(TpSnapGuideFrameTest, ThePanAndZoomToolKeepsThePenEvenOverAHandle)
{
    tools.link.activeTool = eToolPanZoom;
    EXPECT_FALSE(down(500, 400));
    EXPECT_EQ(guide->pressedHandle(), -1);
    guide->OnPenMoveInAir(guidePen(500, 400));
    EXPECT_EQ(static_cast<TpRulerManipulator*>(guide->rulerHandles()->at(0))->state(), IRulerManipulator::eDefault);
    // The active tool is cleared so that only the momentary tool can be the reason for the
    // refusal.
    tools.link.activeTool = -1;
    tools.link.momentaryTool = eToolPanZoom;
    EXPECT_FALSE(down(500, 400));
}

TEST_F(TpSnapGuideFrameTest, AResizeKeepsTheGuideAndAWindowChangedWhileOffCentresIt)
{
    // The centre is carried from (500, 400) to (600, 300), away from the middle, so that keeping
    // it can be told from centring anew.
    EXPECT_TRUE(down(500, 400));
    drag(600, 300);
    up(600, 300);
    ilSPMemoryImg* before = guide->full.get();
    controller->setWindowRectangle(0, 0, 1200, 900);
    guide->OnResize();
    EXPECT_NE(guide->full.get(), before);
    int x = 0, y = 0;
    float opacity = 0;
    ASSERT_TRUE(overlayOf(guide->full.get(), x, y, opacity));
    // 600 - 200 and 300 - 10: the moved centre survived. Centring in the 1200 x 900 window would
    // have given 400 and 440.
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 290);
    EXPECT_EQ(viewer()->manipOverlayCount(), 6);

    guide->exit();
    controller->setWindowRectangle(0, 0, 800, 600);
    guide->init();
    // One placement from the first init() and one from this one; the resize while the guide was on
    // added none.
    EXPECT_EQ(guide->placements, 2);
    EXPECT_EQ(guide->centre.x, 400.0f);
}

TEST_F(TpSnapGuideFrameTest, TheHUDSitsAtTheEdgeAwayFromTheToolPane)
{
    const int W = guide->hudImage()->getWidth(), H = guide->hudImage()->getHeight();
    // y runs upwards, so 779 - H lies near the top of the 800 pixel high window, and the 19 below
    // near the bottom. The HUD is centred across the width in both cases.
    EXPECT_EQ(guide->hudCorner(), TpManipPoint(499 - W / 2, 779 - H));
    ScopedFakeLinks links;
    links.panels.toolPaletteInUpperHalf = true;
    guide->updateHUD();
    EXPECT_EQ(guide->hudCorner(), TpManipPoint(499 - W / 2, 19));
}

TEST_F(TpSnapGuideFrameTest, ExitWhileFadedRestoresTheFullPictureAndLeavesOtherGuidesRegistered)
{
    EXPECT_FALSE(down(100, 100));
    guide->exit();
    EXPECT_FALSE(guide->isDimmed());
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);
    // A second guide without a manager, so nothing but the frame itself decides which one is
    // registered.
    FrameTestGuide other(nullptr, eToolEllipse);
    other.init();
    guide->exit(); // already off: the other guide stays registered
    EXPECT_EQ(TpSnapTool::activeTool(), &other);
    guide->init();
    EXPECT_EQ(TpSnapTool::activeTool(), guide.get());
}

TEST_F(TpSnapGuideFrameTest, AResolutionChangeRemakesTheGuide)
{
    ilSPMemoryImg* before = guide->full.get();
    controller->resolutionChangedSignal.send();
    EXPECT_TRUE(guide->isActive());
    EXPECT_EQ(guide->full.get(), before); // same window: the pictures stay
    // One build from init() and one from the signal. The overlay count below shows that the old
    // overlays were taken out and not doubled.
    EXPECT_EQ(guide->builds, 2);
    EXPECT_EQ(viewer()->manipOverlayCount(), 6);
}

// The guide commands through the sketch tool manager.
class TpSnapGuideToggleTest : public GuideCanvasFixture {
protected:
    // Earlier registrations are cleared first, so the manager knows just these two guides. Both
    // are the same test class and differ only in their id.
    void SetUp() override
    {
        makeGuideCanvas(1000, 800);
        TpSketchToolManager::sUnregisterAll();
        TpSketchToolManager::sRegisterTool(eToolRuler, [](const TpSketchToolManager::FactoryArgs& args) -> awTool* {
            return new FrameTestGuide(args.manager, eToolRuler);
        });
        TpSketchToolManager::sRegisterTool(eToolEllipse, [](const TpSketchToolManager::FactoryArgs& args) -> awTool* {
            return new FrameTestGuide(args.manager, eToolEllipse);
        });
    }
    void TearDown() override
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        TpSnapTool::deactivate();
        GuideCanvasFixture::TearDown();
    }
    // Null when the manager has no tool for the id, or one of another class.
    FrameTestGuide* guideOf(int id)
    {
        return dynamic_cast<FrameTestGuide*>(TpSketchToolManager::instance()->getTool(id));
    }
};

TEST_F(TpSnapGuideToggleTest, ASecondGuideEndsTheFirstAndAToggleSwitchesOff)
{
    TpSketchToolManager* manager = TpSketchToolManager::instance();
    ASSERT_NE(guideOf(eToolRuler), nullptr);
    // Fetching a guide from the manager does not switch it on; toggleGuide() does.
    ASSERT_FALSE(guideOf(eToolRuler)->isActive());
    manager->toggleGuide(eToolRuler);
    ASSERT_TRUE(guideOf(eToolRuler)->isActive());
    EXPECT_EQ(TpSnapTool::activeTool(), static_cast<TpSnapTool*>(guideOf(eToolRuler)));
    // No toggle for the ruler comes in between: switching the ellipse on is what ends it.
    manager->toggleGuide(eToolEllipse);
    EXPECT_FALSE(guideOf(eToolRuler)->isActive());
    EXPECT_EQ(TpSnapTool::activeTool(), static_cast<TpSnapTool*>(guideOf(eToolEllipse)));
    // Only the second guide's overlays remain.
    EXPECT_EQ(viewer()->manipOverlayCount(), 6);
    int x = 0, y = 0;
    float opacity = 0;
    EXPECT_FALSE(overlayOf(guideOf(eToolRuler)->full.get(), x, y, opacity));
    EXPECT_TRUE(overlayOf(guideOf(eToolEllipse)->full.get(), x, y, opacity));
    manager->toggleGuide(eToolEllipse);
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
    EXPECT_EQ(viewer()->manipOverlayCount(), 0);
    manager->toggleGuide(eToolSymmetry); // no guide there: nothing
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
}
