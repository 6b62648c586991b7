// The canvas controller over a memory view: navigation of the view transform, scroll bars, the
// preferences, the busy flag and its scope object, and the pen routing with fake tools and panels.

#include "CanvasTestSupport.h"
#include "TpMultiTouch.h"

#include "TpCanvasWindow.h"
#include "TpHotkeyKeyMap.h"
#include "TpHotkeyLink.h"
#include "TpPanZoomScale.h"
#include "TpPanelLink.h"
#include "TpSketchDocument.h"
#include "TpSnapTool.h"
#include "TpToolLink.h"
#include "TpUnits.h"

#include "LayerTextObj.h"
#include "awRTBSignalClient.h"
#include "awUserPreference.h"

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using TpZazevaDeroControllerTest = CanvasFixture;

TEST(TpPanZoomScaleTest, TruncatesClampsAndSnapsToOne)
{
    // Two cases lie close to 1 on either side and must become exactly 1. 0.12345678 is cut, not
    // rounded, to four decimals. The range is 0.05 to 30.
    const struct {
        float in, out;
    } cases[] = {{1.0005f, 1.0f}, {0.9991f, 1.0f}, {31.0f, 30.0f}, {0.01f, 0.05f}, {0.12345678f, 0.1234f}, {2.0f, 2.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        float s = c.in;
        // Works in place, hence the copy of the constant case value.
        TpPanZoomScale::clampScale(s);
        EXPECT_NEAR(s, c.out, 1e-6f);
    }
}

// A wheel notch moves between zoom steps: from a step to its neighbour, from between two steps to
// the nearer one in the notch's direction, held at 5 % and 3000 %; every step keeps the scale rule.
TEST(TpPanZoomScaleTest, NotchesMoveBetweenZoomSteps)
{
    // 1.0006 counts as 1, so a notch up gives 1.5 rather than 1. 0.6667 counts as the step 0.6666
    // and goes on to 1. Three notches from 24 run into the top, and 20 either way from 1 stop at
    // 30 and at 0.05. No notches leave the scale alone.
    const struct {
        float from;
        int notches;
        float to;
    } cases[] = {
        {1.0f, 1, 1.5f},      {1.0f, -1, 0.6666f}, {1.0f, 2, 2.0f},     {1.5f, -1, 1.0f},
        {1.2f, 1, 1.5f},      {1.2f, -1, 1.0f},    {1.0006f, 1, 1.5f},  {0.6667f, 1, 1.0f},
        {30.0f, 1, 30.0f},    {24.0f, 3, 30.0f},   {0.05f, -1, 0.05f},  {0.07f, -1, 0.0625f},
        {0.3333f, 1, 0.5f},   {2.0f, 0, 2.0f},     {1.0f, 20, 30.0f},   {1.0f, -20, 0.05f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " by " << c.notches);
        float wanted = c.to;
        // The wanted value goes through the same rule as the result, so a step such as 0.6666 is
        // compared in the form the rule leaves it in.
        TpPanZoomScale::clampScale(wanted);
        EXPECT_FLOAT_EQ(TpPanZoomScale::steppedScale(c.from, c.notches), wanted);
    }
    int count = 0;
    const float* steps = TpPanZoomScale::zoomSteps(count);
    // With fewer than three steps there would be no inner step to leave in both directions, and
    // the loop below would prove little.
    ASSERT_GT(count, 2);
    // Every step, as the scale rule keeps it, is left by one notch either way (none sticks).
    for (int i = 0; i < count; ++i) {
        float kept = steps[i];
        TpPanZoomScale::clampScale(kept);
        // Cutting to four decimals may take off almost 0.0001, which is all the difference
        // allowed.
        EXPECT_NEAR(kept, steps[i], 1e-4f) << "step " << i;
        // The first step has no lower neighbour, so only the steps after it are tried downwards;
        // the last one is likewise not tried upwards.
        if (i > 0) {
            EXPECT_LT(steps[i - 1], steps[i]);
            EXPECT_LT(TpPanZoomScale::steppedScale(kept, -1), kept) << "step " << i;
        }
        if (i + 1 < count) {
            EXPECT_GT(TpPanZoomScale::steppedScale(kept, 1), kept) << "step " << i;
        }
    }
}

// Whole notches zoom by steps about the pointer; nothing while a stroke is drawn.
TEST_F(TpZazevaDeroControllerTest, WheelNotchesStepTheZoomAboutThePen)
{
    makeCanvas(800, 600);
    showCanvas(2000, 1500);
    const LayerStackTransform t0 = transform();
    // The later scales, 1.5 and 0.6666, hold only for a start at 1, so the test ends here if that
    // is not so.
    ASSERT_FLOAT_EQ(t0.scaleX, 1.0f);
    controller->onWheelNotches(300, 200, 1);
    const LayerStackTransform t1 = transform();
    EXPECT_FLOAT_EQ(t1.scaleX, 1.5f);
    float x = 300, y = 200;
    // Takes the pointer back to the canvas through the old transform and forward again through the
    // new one. If the zoom is about the pointer, it lands where it began, within a pixel.
    t0.InvXformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    t1.XformCoords(x, y, LayerStackTransform::eScaleAlways, false);
    EXPECT_NEAR(x, 300.0f, 1.0f);
    EXPECT_NEAR(y, 200.0f, 1.0f);
    // Two steps down from 1.5: first 1, then 0.6666.
    controller->onWheelNotches(300, 200, -2);
    EXPECT_NEAR(transform().scaleX, 0.6666f, 2e-4f);
    // Raised just around the call, so this notch alone meets a stroke; the scale must stay at
    // 0.6666 instead of going up to 1.
    PaintCore.m_inBrushStroke = true;
    controller->onWheelNotches(300, 200, 1);
    PaintCore.m_inBrushStroke = false;
    EXPECT_NEAR(transform().scaleX, 0.6666f, 2e-4f);
}

TEST_F(TpZazevaDeroControllerTest, FitCentresAWideCanvasWithAMargin)
{
    makeCanvas(800, 600);
    showCanvas(4000, 1000);
    controller->onFitToView();
    const LayerStackTransform t = transform();
    // The width decides: 800 / 4000 is 0.2, and the margin takes one percent of it. The canvas is
    // then 792 pixels wide, leaving 4 on each side, and 198 high, leaving (600 - 198) / 2 = 201
    // above and below. An offset is negative when the canvas starts inside the view.
    EXPECT_NEAR(t.scaleX, 0.198f, 1e-6f);
    EXPECT_FLOAT_EQ(t.offsetX, -4.0f);
    EXPECT_FLOAT_EQ(t.offsetY, -201.0f);
    EXPECT_FLOAT_EQ(t.rotation, 0.0f);

    // A canvas of exactly the view's size is shown at 1 with no margin.
    showCanvas(800, 600);
    controller->onFitToView();
    EXPECT_FLOAT_EQ(transform().scaleX, 1.0f);
    EXPECT_FLOAT_EQ(transform().offsetX, 0.0f);
}

TEST_F(TpZazevaDeroControllerTest, WheelZoomKeepsThePointUnderThePen)
{
    makeCanvas(800, 600);
    showCanvas(2000, 1500);
    for (float rotation : {0.0f, 30.0f}) {
        SCOPED_TRACE(rotation);
        // Each round starts over: 35 gives 1.9998 from a scale of 1, so the first round's zoom has
        // to be gone as well as its turn.
        controller->onResetCanvasRotation();
        if (rotation != 0.0f)
            controller->canvasRotate(true, rotation);
        const int x = 300, y = 200;
        float cx = x, cy = y;
        // Remembers which canvas point lies under the pen before the zoom; the same conversion
        // afterwards shows how far it slipped.
        controller->InvXformCoords(cx, cy);
        controller->zoomByMouseWheel(x, y, 35);
        EXPECT_NEAR(transform().scaleX, 1.9998f, 1e-4f);
        float nx = x, ny = y;
        controller->InvXformCoords(nx, ny);
        // The canvas point under (x, y) moved by at most one view pixel; turned, the zoom point is
        // truncated in the unturned frame too, which may cost one pixel more.
        const float tolerance = (rotation == 0.0f ? 1.0f : 2.0f) + 1e-3f;
        // The slip is in canvas units, and multiplying by the scale turns it into view pixels, the
        // unit of the tolerance.
        EXPECT_LE(std::fabs(nx - cx) * transform().scaleX, tolerance);
        EXPECT_LE(std::fabs(ny - cy) * transform().scaleX, tolerance);
    }
    controller->zoomByMouseWheel(10, 10, 0);
    EXPECT_NEAR(transform().scaleX, 1.9998f, 1e-4f) << "a factor of 1 changes nothing";
    // 1.9998 * 100 goes far beyond the range and is held at 30; the next call, 30 * 0.0001 =
    // 0.003, is held at 0.05.
    controller->zoomByFactor(100.0f, 0, 0);
    EXPECT_FLOAT_EQ(transform().scaleX, 30.0f);
    controller->zoomByFactor(0.0001f, 0, 0);
    EXPECT_FLOAT_EQ(transform().scaleX, 0.05f);
}

TEST_F(TpZazevaDeroControllerTest, RotatingBackToZeroResetsThePivot)
{
    makeCanvas(800, 600);
    controller->canvasRotate(true, 15.0f);
    // The canvas turns about the middle of the view, half of 800. Once the rotation is back at 0
    // the pivot has no effect, and the test wants it at the origin again.
    EXPECT_FLOAT_EQ(transform().centerX, 400.0f);
    controller->canvasRotate(false, 15.0f);
    EXPECT_FLOAT_EQ(transform().rotation, 0.0f);
    EXPECT_FLOAT_EQ(transform().centerX, 0.0f);
    EXPECT_FLOAT_EQ(transform().centerY, 0.0f);
}

TEST_F(TpZazevaDeroControllerTest, AResizeKeepsTheCanvasInItsRelativePlace)
{
    makeCanvas(800, 600);
    showCanvas(400, 300);
    LayerStackTransform t = transform();
    // Centres the canvas: (800 - 400) / 2 = 200 and (600 - 300) / 2 = 150, both negative because
    // it starts inside the view.
    t.offsetX = -200.0f;
    t.offsetY = -150.0f;
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    int resolutionChanges = 0;
    awRTB::SignalClient client;
    controller->resolutionChangedSignal.connect(client, [&] { ++resolutionChanges; });
    controller->onResized(1000, 600);
    // Still centred in the wider view: (1000 - 400) / 2 = 300. The height did not change, so
    // neither does the vertical offset.
    EXPECT_FLOAT_EQ(transform().offsetX, -300.0f);
    EXPECT_FLOAT_EQ(transform().offsetY, -150.0f);
    // A new size at the same scale is no change of resolution and must not be announced as one.
    EXPECT_EQ(resolutionChanges, 0);

    // Folded to nothing and back: the offset stays finite.
    controller->onResized(0, 0);
    // The second call goes from nothing to nothing and the next one from nothing to 800 x 600; in
    // both the old size is zero, so a ratio to it has no finite value.
    controller->onResized(0, 0);
    controller->onResized(800, 600);
    EXPECT_TRUE(std::isfinite(transform().offsetX));
    EXPECT_TRUE(std::isfinite(transform().offsetY));
}

TEST_F(TpZazevaDeroControllerTest, ScrollPagesArePixelsNotPoints)
{
    makeCanvas(400, 300, 2.0f); // 800 x 600 pixels
    showCanvas(1000, 4000);
    LayerStackTransform t = transform();
    t.offsetY = 1000.0f;
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    controller->doScrollBar(TpScrollBarMessage(TpScrollBar::eVertical, TpScrollBar::ePageIncrement, 0.0f));
    // One page is the view's 600 pixels, so 1000 becomes 400; a page of 300 points would have left
    // 700.
    EXPECT_FLOAT_EQ(transform().offsetY, 400.0f);

    // A canvas smaller than the view stays put whatever the bar says.
    showCanvas(100, 100);
    t = transform();
    // Starts between the two edges, so a result of 0 or -500 shows that the canvas was brought to
    // one of them.
    t.offsetY = -50.0f;
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    for (auto part : {TpScrollBar::eLineDecrement, TpScrollBar::ePageIncrement, TpScrollBar::eKnob}) {
        SCOPED_TRACE(part);
        controller->doScrollBar(TpScrollBarMessage(TpScrollBar::eVertical, part, 0.3f));
        const float y = transform().offsetY;
        // Either edge will do: 0 puts the canvas at the top of the view, 100 - 600 = -500 at its
        // bottom.
        EXPECT_TRUE(y == 0.0f || y == 100.0f - 600.0f) << y;
    }
}

TEST_F(TpZazevaDeroControllerTest, InitialColourIsRepairedAndWhiteBecomesBlack)
{
    makeCanvas(64, 64);
    // Parts within a hair of 0 or 1 become exactly that, and the alpha becomes 1 whatever was
    // stored. White is recognised whatever its alpha: the half-transparent one turns black as
    // well.
    const struct {
        PaintColor stored, expected;
    } cases[] = {
        {{0.99995f, 0.5f, 0.00005f, 0.7f}, {1.0f, 0.5f, 0.0f, 1.0f}},
        {{1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}},
        {{1.0f, 1.0f, 1.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        controller->setInitialColor(c.stored);
        EXPECT_EQ(controller->initialColor(), c.expected);
        // The repaired colour goes to the preference too, not the one that was passed in.
        EXPECT_EQ(*awTypedUserPreference<PaintColor>::sGet(L"Initial Color"), c.expected) << "stored so";
    }
}

TEST_F(TpZazevaDeroControllerTest, ResetsTouchOnlyTheirGroups)
{
    makeCanvas(64, 64);
    auto* showCursor = awTypedUserPreference<std::int32_t>::sGet(L"Show Brush Cursor");
    auto* autoCollapse = awTypedUserPreference<bool>::sGet(L"AutoCollapse");
    auto* scrollBars = awTypedUserPreference<bool>::sGet(L"UseScrollBar");
    auto* fullScreen = awTypedUserPreference<bool>::sGet(L"IsFullScreen");
    auto* thumbnails = awTypedUserPreference<bool>::sGet(L"Display Layer Thumbnail");
    auto* brush = awTypedUserPreference<std::int32_t>::sGet(L"InitialBrushID");
    // Which of cursor, collapse, scroll bars, full screen, thumbnails went back to default.
    const struct {
        unsigned kinds;
        bool reset[5];
    } cases[] = {{1, {true, true, false, false, false}},
                 {8, {false, false, true, true, true}},
                 {15, {true, true, true, true, true}},
                 {2, {false, false, false, false, false}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinds);
        *showCursor = 0;
        *autoCollapse = *scrollBars = *fullScreen = true;
        *thumbnails = false;
        *brush = 7;
        // Each of the five was just set away from its default, so a default found below can only
        // come from this call.
        controller->OnToResetData(c.kinds);
        // The cursor and the thumbnails have defaults that are on; the other three default to off,
        // hence the negations.
        EXPECT_EQ(*showCursor == 1, c.reset[0]);
        EXPECT_EQ(!*autoCollapse, c.reset[1]);
        EXPECT_EQ(!*scrollBars, c.reset[2]);
        EXPECT_EQ(!*fullScreen, c.reset[3]);
        EXPECT_EQ(*thumbnails, c.reset[4]);
        EXPECT_EQ(*brush, 7) << "the start-up choices are not reset here";
    }
}

TEST_F(TpZazevaDeroControllerTest, BusyScopesNestAndRestoreOnce)
{
    makeCanvas(64, 64);
    // Binding no document with a deferred redraw still succeeds, and it must not leave the redraw
    // blocked.
    EXPECT_TRUE(controller->setDocument(nullptr, true, true));
    EXPECT_FALSE(controller->isRedrawBlocked());
    {
        // Remembers "not busy" and sets busy; the inner one then remembers "busy", so ending it
        // must not clear the flag.
        TpLayerStackBusy outer;
        {
            TpLayerStackBusy inner;
            EXPECT_TRUE(controller->isLayerStackBusy());
            inner.stop();
            EXPECT_TRUE(controller->isLayerStackBusy()) << "the inner one restores the outer state";
            // Cleared by hand so that a second restore would show: if the inner destructor acted
            // after stop(), it would set the flag back to busy.
            controller->setLayerStackBusy(false);
        }
        EXPECT_FALSE(controller->isLayerStackBusy()) << "stop() and the destructor restore once";
        // Set again so that the outer destructor has something to undo.
        controller->setLayerStackBusy(true);
    }
    EXPECT_FALSE(controller->isLayerStackBusy());

    // A guard that outlives its controller restores the flag on the controller of the moment.
    auto guard = std::make_unique<TpLayerStackBusy>();
    // The controller dies before the guard. The guard's destructor must look up the installed
    // controller at that moment and cope with finding none, rather than use one it kept from its
    // construction.
    controller.reset();
    guard.reset();
    EXPECT_EQ(TpCanvasLink::sInstalled(), nullptr);
}

// --- Routing

struct Counts {
    // The fakes hold a reference to one Counts object, so a test can reset it by assigning a fresh
    // one without connecting anything again.
    int downSignals = 0, upSignals = 0, dragSignals = 0;
    int lagoonDowns = 0, colorPadDowns = 0, guideDowns = 0, symmetryDowns = 0, shapeDowns = 0, menus = 0;
};

class RoutingPanels final : public TpPanelLink {
public:
    explicit RoutingPanels(Counts& c) : counts(c) {}
    bool isVisible(Panel) override { return false; }
    void show(Panel) override {}
    void hide(Panel) override {}
    void persistVisible(Panel) override {}
    bool isLagoonNub() override { return false; }
    void setLagoonNub(bool) override {}
    void updateUndoConnection() override {}
    void refreshLayerPanel() override {}
    void setUpdatesBlocked(bool, bool) override {}
    void onActiveLayerChanged(int) override {}
    void setText(LayerTextObj*) override {}
    // Only pen-downs are answered; drags and lifts are declined uncounted. The count goes up
    // before the answer, so a test can tell a target that was asked from one that took the pen.
    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent&) override
    {
        if (phase != ePenDown)
            return false;
        if (target == eLagoon) {
            ++counts.lagoonDowns;
            return lagoonTakes;
        }
        if (target == eColorPadTarget) {
            ++counts.colorPadDowns;
            return colorPadTakes;
        }
        return false;
    }
    Counts& counts;
    bool lagoonTakes = false, colorPadTakes = false;
};

class RoutingTools final : public TpToolLink {
public:
    // The lookup comes first because operator[] would add an empty entry for an unknown id.
    TpToolRole* getTool(int id) override { return tools.count(id) ? tools[id] : nullptr; }
    void exitProblemModes(bool) override {}
    void onUndo() override {}
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    bool isToolActive(int id) override { return id == current; }
    int momentaryToolId() override { return momentary; }
    bool lineShapeToolIsActive() override { return shapeOn; }
    std::map<int, TpToolRole*> tools;
    // -1 stands for no momentary tool; a test that sets one puts it on top of the current tool.
    int current = 0, momentary = -1;
    // Separate from RoutingShape's own `on`; the tests that need the shape tool raise both
    // together.
    bool shapeOn = false;
};

class RoutingShape final : public TpShapeToolRole {
public:
    explicit RoutingShape(Counts& c) : counts(c) {}
    int getToolName() const override { return eToolRectangle; }
    bool isOn() const override { return on; }
    void OnPenDown(const TpPenEvent&) override { ++counts.shapeDowns; }
    void OnPenDrag(const TpPenEvent&) override {}
    Counts& counts;
    bool on = false;
};

// On and initialised throughout, and it takes every press it is offered. Registering it is
// therefore enough to put it in the pen's way, and the fixture leaves that to the test that wants
// it.
class RoutingSymmetry final : public TpSymmetryRole {
public:
    explicit RoutingSymmetry(Counts& c) : counts(c) {}
    int getToolName() const override { return eToolSymmetry; }
    bool init() override { return true; }
    bool isInitialized() const override { return true; }
    void updateSymmetry(bool) override {}
    bool isOn() const override { return true; }
    bool OnPenDown(const TpPenEvent&) override { return ++counts.symmetryDowns, true; }
    Counts& counts;
};

class RoutingGuide final : public TpSnapTool {
public:
    explicit RoutingGuide(Counts& c) : counts(c) {}
    int getInterpType() const override { return 0; }
    void snapTo(float&, float&) const override {}
    void terminate() override {}
    // Counted before answering, so a press the guide declines still shows that it was asked.
    bool OnPenDown(const TpPenEvent&) override { return ++counts.guideDowns, takes; }
    bool OnPenDrag(const TpPenEvent&) override { return takes; }
    Counts& counts;
    bool takes = true;
};

class RoutingMenu final : public TpMarkingMenuRole {
public:
    explicit RoutingMenu(Counts& c) : counts(c) {}
    int getToolName() const override { return eToolMarkingMenu; }
    // Keeps the index for the test and returns this object as the menu, so the caller has a menu
    // that is not null to pop up.
    void* getMM(int index) override { return lastIndex = index, this; }
    void checkMMState(void*) override {}
    int popUp(void*, float, float) override { return ++counts.menus, 0; }
    void OnMMCmd(int) override {}
    Counts& counts;
    int lastIndex = -1;
};

class TpZazevaDeroRoutingTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(200, 200);
        TpPanelLink::sInstall(&panels);
        TpToolLink::sInstall(&tools);
        // Only the shape tool and the marking menu are registered here; for other ids getTool
        // answers null unless a test adds them.
        tools.tools[eToolRectangle] = &shape;
        tools.tools[eToolMarkingMenu] = &menu;
        TpPenSignals& pens = TpToolLink::sPenSignals();
        pens.penDownSignal.connect(client, [this](const TpPenEvent&) { ++counts.downSignals; });
        pens.penUpSignal.connect(client, [this](const TpPenEvent&) { ++counts.upSignals; });
        pens.penDragSignal.connect(client, [this](const TpPenEvent&) { ++counts.dragSignals; });
    }
    void TearDown() override
    {
        // An active guide is a local of a test body, so the static pointer to it is dropped here.
        // The links are cleared for a like reason: the tools and panels are members of this
        // fixture.
        TpSnapTool::deactivate();
        TpToolLink::sInstall(nullptr);
        TpPanelLink::sInstall(nullptr);
        CanvasFixture::TearDown();
    }
    // Declared ahead of the fakes that refer to it. Members are destroyed in reverse order, so it
    // outlives them.
    Counts counts;
    RoutingPanels panels{counts};
    RoutingTools tools;
    RoutingShape shape{counts};
    RoutingMenu menu{counts};
    awRTB::SignalClient client;
    const TpPenEvent pen{10, 10, 0.5f, 0, TpPenEvent::eDeviceTablet, 1.0f};
};

TEST_F(TpZazevaDeroRoutingTest, TheFirstClaimantEndsThePenDown)
{
    panels.lagoonTakes = true;
    // The lagoon comes first: when it takes the pen, the colour pad is not asked and no signal is
    // sent.
    controller->onPenDown(pen);
    EXPECT_EQ(counts.downSignals, 0);
    EXPECT_EQ(counts.colorPadDowns, 0) << "nothing after the lagoon";
    panels.lagoonTakes = false;

    panels.colorPadTakes = true;
    controller->onPenDown(pen);
    EXPECT_EQ(counts.downSignals, 1) << "a pad that takes the pen still lets the signal go";
    panels.colorPadTakes = false;

    // A shape tool that is on takes the press for itself, so the signal count stays at the 1 the
    // colour pad's press left.
    shape.on = tools.shapeOn = true;
    controller->onPenDown(pen);
    EXPECT_EQ(counts.shapeDowns, 1);
    EXPECT_EQ(counts.downSignals, 1);
    shape.on = tools.shapeOn = false;

    RoutingGuide guide(counts);
    RoutingSymmetry symmetry(counts);
    tools.tools[eToolSymmetry] = &symmetry;
    guide.activate();
    controller->onPenDown(pen);
    EXPECT_EQ(counts.guideDowns, 1);
    EXPECT_EQ(counts.symmetryDowns, 0) << "the guide took it: symmetry is not asked";
    // Once the guide declines, the same press goes on to symmetry, which takes it; the tools still
    // get no signal.
    guide.takes = false;
    controller->onPenDown(pen);
    EXPECT_EQ(counts.symmetryDowns, 1);
    EXPECT_EQ(counts.downSignals, 1);
}

TEST_F(TpZazevaDeroRoutingTest, AnArmedMarkingMenuOpensAndTheNextUpSignals)
{
    controller->setMMIndex(3);
    // An index that is waiting is not replaced: 3 stays, and it is the one the menu opens with.
    controller->setMMIndex(7);
    EXPECT_EQ(controller->mmIndex(), 3);
    controller->setShowMMOnDown(true);
    controller->onPenDown(pen);
    EXPECT_EQ(counts.menus, 1);
    EXPECT_EQ(menu.lastIndex, 3);
    EXPECT_EQ(counts.downSignals, 0);
    // The press that opened the menu sent no down signal, yet its lift sends an up signal.
    controller->onPenUp(pen);
    EXPECT_EQ(counts.upSignals, 1);
}

TEST_F(TpZazevaDeroRoutingTest, SecondaryClicksWaitForStrokesAndThePanTool)
{
    // With the pan tool current the secondary click opens no menu; the same click with the brush
    // does.
    tools.current = eToolPanZoom;
    controller->onRightMouseDown(pen);
    EXPECT_EQ(counts.menus, 0);
    tools.current = eToolBrush;
    controller->onRightMouseDown(pen);
    EXPECT_EQ(counts.menus, 1);
}

TEST_F(TpZazevaDeroRoutingTest, BusyDropsInputButEndsAStrokeBegunBefore)
{
    controller->onPenDown(pen);
    ASSERT_TRUE(controller->isPenDown());
    // The flag goes up in the middle of a press. The drag and the lift reach no tool, but the
    // controller must still note that the pen is up, or it would count it as held after the work
    // is done.
    controller->setLayerStackBusy(true);
    controller->onPenDrag(pen);
    controller->onPenUp(pen);
    EXPECT_FALSE(controller->isPenDown());
    EXPECT_EQ(counts.dragSignals, 0);
    EXPECT_EQ(counts.upSignals, 0);
    controller->onPenDown(pen);
    EXPECT_FALSE(controller->isPenDown());
    // The 1 is from the press before the busy state; the press made during it neither signals nor
    // marks the pen as down.
    EXPECT_EQ(counts.downSignals, 1);
    controller->setLayerStackBusy(false);
}

// --- Document binding

TEST_F(TpZazevaDeroControllerTest, ADocumentBringsItsCanvasAndLeavesTheViewUnblocked)
{
    makeCanvas(120, 90);
    for (bool deferRedraw : {false, true}) {
        SCOPED_TRACE(deferRedraw);
        TpSketchDocument doc;
        // Differs from the 120 x 90 canvas made above, so the size read back shows that the
        // document's request was carried out.
        doc.setRequestedCanvas(300, 200, 0.0f, TpUnits::eNoResolutionUnit);
        doc.setDirty(true);
        // Busy before the binding, so a binding that simply cleared the flag at its end would be
        // caught.
        controller->setLayerStackBusy(true);
        EXPECT_TRUE(controller->setDocument(&doc, deferRedraw, true));
        int width = 0, height = 0;
        controller->getCanvasSize(width, height);
        EXPECT_EQ(width, 300);
        EXPECT_EQ(height, 200);
        EXPECT_FALSE(controller->isRedrawBlocked());
        EXPECT_TRUE(controller->isLayerStackBusy()) << "the busy state is restored";
        EXPECT_TRUE(controller->documentIsDirtyMark());
        controller->setLayerStackBusy(false);
        // Detached before `doc` goes out of scope at the end of the round, so the controller keeps
        // no pointer to it.
        controller->setDocument(nullptr, false, false);
        EXPECT_EQ(controller->document(), nullptr);
        controller->getCanvasSize(width, height);
        EXPECT_EQ(width, 300) << "detaching leaves the canvas as it is";
    }
}

TEST_F(TpZazevaDeroControllerTest, AFreeTransformAppliesOnlyBetweenStartAndEnd)
{
    makeCanvas(200, 100);
    // The arguments are the scale, the two offsets, the rotation and the pivot's x and y, as the
    // checks after the start show. This first call comes before the start and must be ignored.
    controller->onFreeTransform(2.0f, 5.0f, 6.0f, 10.0f, 50.0f, 40.0f);
    EXPECT_FLOAT_EQ(transform().scaleX, 1.0f) << "not started";
    controller->onFreeTransformStart();
    controller->onFreeTransform(2.0f, 5.0f, 6.0f, 10.0f, 50.0f, 40.0f);
    LayerStackTransform t = transform();
    EXPECT_FLOAT_EQ(t.scaleY, 2.0f);
    EXPECT_FLOAT_EQ(t.offsetX, 5.0f);
    EXPECT_FLOAT_EQ(t.rotation, 10.0f);
    EXPECT_FLOAT_EQ(t.centerX, 50.0f);
    controller->setLayerStackBusy(true);
    // Dropped while busy, so the scale stays at 2 even though the gesture is still active.
    controller->onFreeTransform(3.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(transform().scaleX, 2.0f) << "busy";
    controller->setLayerStackBusy(false);
    // The rotation is 0 here, so the pivot passed in, (50, 40), is not kept.
    controller->onFreeTransform(1.5f, 0.0f, 0.0f, 0.0f, 50.0f, 40.0f);
    EXPECT_FLOAT_EQ(transform().centerX, 0.0f) << "unturned: the pivot goes back to the origin";
    controller->onFreeTransformEnd(true);
    EXPECT_FALSE(controller->isFreeTransformActive());
}

TEST_F(TpZazevaDeroControllerTest, SimulatedPenSamplesWaitForTheRealPen)
{
    makeCanvas(64, 64);
    int downs = 0;
    awRTB::SignalClient client;
    TpToolLink::sPenSignals().penDownSignal.connect(client, [&](const TpPenEvent&) { ++downs; });
    const TpPenEvent pen(20, 30, 0, 0, TpPenEvent::eDeviceMouse, 1.0f);
    TpToolLink::sPenSignals().fakePenDownSignal.send(pen);
    EXPECT_EQ(downs, 1);
    // Ends the simulated press, so the real one that follows starts with no pen down.
    TpToolLink::sPenSignals().fakePenUpSignal.send(pen);
    // Goes through the view's entry point, which makes this the real pen. While it is down, a
    // simulated press is dropped: no signal, and the cursor stays at 5 instead of jumping to 20.
    controller->penDownInView(TpPenEvent(5, 6, 0.5f, 0, TpPenEvent::eDeviceTablet, 1.0f));
    EXPECT_EQ(downs, 2);
    TpToolLink::sPenSignals().fakePenDownSignal.send(pen);
    EXPECT_EQ(downs, 2) << "the real pen is down";
    float x = 0, y = 0;
    controller->getCursorLocation(x, y);
    EXPECT_FLOAT_EQ(x, 5.0f) << "the cursor stays at the last real sample";
    controller->penUpInView(TpPenEvent(7, 8, 0.5f, 0, TpPenEvent::eDeviceTablet, 1.0f));
    // An armed menu holds back the simulated press as well, so the count stays at 2.
    controller->setShowMMOnDown(true);
    TpToolLink::sPenSignals().fakePenDownSignal.send(pen);
    EXPECT_EQ(downs, 2) << "a marking menu waits for the next real pen-down";
}

TEST_F(TpZazevaDeroControllerTest, ScrollBarsFollowTheViewOrHideWhenSwitchedOff)
{
    makeCanvas(400, 300);
    showCanvas(800, 200);
    controller->setUseScrollBar(true);
    controller->doPan(100.0f, 0.0f);
    // Points at the controller's own values, which is why the later checks read through it again
    // without fetching it anew.
    const float* bars = controller->scrollBars();
    // The canvas is lower than the view less a bar: only a horizontal bar, 400 of 800 pixels shown.
    EXPECT_NEAR(bars[0], 100.0f / 400.0f, 1e-6f);
    // The first pair is the horizontal bar, position then share. The position is 100 of the 800 -
    // 400 pixels the view can travel, 0.25, and the share 400 / 800. The second pair, for the
    // vertical bar, is 0 while that bar is hidden.
    EXPECT_NEAR(bars[1], 0.5f, 1e-6f);
    EXPECT_EQ(bars[2], 0.0f);
    EXPECT_EQ(bars[3], 0.0f);
    // As high as the view, it needs a vertical bar too once the horizontal one takes its share.
    showCanvas(800, 300);
    // A pan by nothing makes the bars follow the new canvas size.
    controller->doPan(0.0f, 0.0f);
    // A bar takes 15 pixels. The horizontal one leaves 285 of the 300 in height, too few for the
    // canvas, so a vertical bar appears and in turn leaves 385 of the 400 in width.
    EXPECT_NEAR(bars[1], 385.0f / 800.0f, 1e-6f);
    EXPECT_NEAR(bars[3], 285.0f / 300.0f, 1e-6f);
    controller->setUseScrollBar(false);
    controller->doPan(10.0f, 0.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bars[i], 0.0f);
}

TEST_F(TpZazevaDeroControllerTest, BusyFreezesPansResizesAndScrolls)
{
    makeCanvas(400, 300);
    showCanvas(2000, 2000);
    const LayerStackTransform before = transform();
    controller->setLayerStackBusy(true);
    controller->doPan(30.0f, 40.0f);
    controller->onResized(800, 600);
    controller->doScrollBar(TpScrollBarMessage(TpScrollBar::eHorizontal, TpScrollBar::ePageIncrement, 0.0f));
    controller->doZoom(10.0f, 5, 5);
    // Compared exactly, not within a tolerance: while busy, none of the four calls may touch the
    // transform at all.
    EXPECT_EQ(transform().offsetX, before.offsetX);
    EXPECT_EQ(transform().offsetY, before.offsetY);
    EXPECT_EQ(transform().scaleX, before.scaleX);
    controller->zoomByMouseWheel(5, 5, 10);
    EXPECT_NE(transform().scaleX, before.scaleX) << "wheel zoom is not guarded by the busy flag";
    controller->setLayerStackBusy(false);
}

TEST_F(TpZazevaDeroRoutingTest, AGuideLeavesThePenToThePanTool)
{
    RoutingGuide guide(counts);
    // A momentary tool overrides the current one both ways: panning held over the brush counts as
    // the pan tool, and the brush resize held over the pan tool does not. With -1 the current tool
    // decides.
    const struct {
        int current, momentary;
        bool panZoom;
    } cases[] = {{eToolPanZoom, -1, true}, {eToolBrush, eToolPanZoom, true}, {eToolPanZoom, eToolBrushResize, false}, {eToolBrush, -1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current * 100 + c.momentary);
        tools.current = c.current;
        tools.momentary = c.momentary;
        EXPECT_EQ(guide.isPanZoomToolActive(), c.panZoom);
    }
    guide.activate();
    EXPECT_EQ(TpSnapTool::activeTool(), &guide);
    TpSnapTool::deactivate();
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);
}

TEST_F(TpZazevaDeroRoutingTest, AShapeToolOverATextLayerTakesNothing)
{
    aw::Reference<LayerTextObj> text(new LayerTextObj());
    // The routing asks whether the current layer is text, so both steps are asserted; on an
    // ordinary layer the shape tool would take the press and the zero counts below would fail for
    // another reason.
    ASSERT_NE(PaintCore.AddTextLayer(text.get(), 6, 4, 0), nullptr);
    ASSERT_TRUE(PaintCore.isTextLayer(-2, PaintManager::kCurrentSlot));
    shape.on = tools.shapeOn = true;
    // The press and the lift are swallowed whole: neither the shape tool nor the signals hear of
    // them.
    controller->onPenDown(pen);
    controller->onPenUp(pen);
    EXPECT_EQ(counts.shapeDowns, 0);
    EXPECT_EQ(counts.downSignals, 0);
    EXPECT_EQ(counts.upSignals, 0);
    controller->onPenMoveInAir(pen);
    EXPECT_EQ(controller->currentCursor(), 13) << "not allowed";
}

TEST_F(TpZazevaDeroRoutingTest, ASecondaryClickDuringAStrokeDoesNothing)
{
    // A stroke begun through the paint core itself. The same click after its end opens the menu,
    // so nothing but the stroke held it back.
    PaintCore.BeginBrushStroke();
    ASSERT_TRUE(PaintCore.InBrushStroke());
    controller->onRightMouseDown(pen);
    PaintCore.EndBrushStroke();
    EXPECT_EQ(counts.menus, 0);
    controller->onRightMouseDown(pen);
    EXPECT_EQ(counts.menus, 1);
}

namespace {
// Records what the controller tells the window. `rotate` is false from the start, so unless a test
// changes it, this window does not allow the canvas to turn.
class RecordingWindow final : public TpCanvasWindow {
public:
    void setZoomLevel(float scale) override { zoom = scale; }
    bool setFullScreen(bool on) override
    {
        fullScreen = on;
        return true;
    }
    bool rotateCanvasInForce() override { return rotate; }
    float zoom = 0.0f;
    bool fullScreen = false, rotate = false;
};
} // namespace

TEST_F(TpZazevaDeroControllerTest, TheWindowShowsTheZoomAndMayForbidRotation)
{
    makeCanvas(800, 600);
    showCanvas(4000, 1000);
    RecordingWindow window;
    TpCanvasWindow::sInstall(&window);
    controller->onFitToView();
    EXPECT_NEAR(window.zoom, 0.198f, 1e-6f);
    controller->canvasRotate(true, 15.0f);
    EXPECT_FLOAT_EQ(transform().rotation, 0.0f) << "rotation not in force";
    // The second argument is the full-screen state, which goes on to the window; the first and
    // third are the hand and the nub.
    controller->setLagoonState(false, true, false);
    EXPECT_TRUE(window.fullScreen);
    // The window is a local, so the static link has to be cleared before it goes out of scope.
    TpCanvasWindow::sInstall(nullptr);
}

namespace {
// The lagoon's calls in the order they come.
class LagoonStateLink final : public TpPanelLink {
public:
    void setLagoonHandedness(bool left) override { calls.push_back(left ? "left" : "right"); }
    void setLagoonNub(bool nub) override { calls.push_back(nub ? "nub" : "whole"); }
    std::vector<std::string> calls;
};
} // namespace

TEST_F(TpZazevaDeroControllerTest, TheLagoonStateGivesTheHandBeforeTheNub)
{
    makeCanvas(800, 600);
    LagoonStateLink link;
    TpPanelLink::sInstall(&link);
    controller->setLagoonState(true, false, true);
    controller->setLagoonState(false, false, false);
    TpPanelLink::sInstall(nullptr);
    // In each pair the hand must come before the nub, for both values of each.
    EXPECT_EQ(link.calls, (std::vector<std::string>{"left", "nub", "right", "whole"}));
}

TEST_F(TpZazevaDeroRoutingTest, CursorRequestsFlipsAndWheelSteps)
{
    const int shown = controller->setCursorCount();
    controller->setCurrentCursor(0);
    EXPECT_EQ(controller->setCursorCount(), shown + 1) << "pen up: every request is shown again";
    controller->onPenDown(pen);
    // Cursor 0 was already asked for above, so with the pen down this request is dropped, while
    // the change to 3 below is still shown.
    controller->setCurrentCursor(0);
    EXPECT_EQ(controller->setCursorCount(), shown + 1) << "pen down: the same cursor is not shown again";
    controller->setCurrentCursor(3);
    EXPECT_EQ(controller->setCursorCount(), shown + 2);
    controller->onPenUp(pen);

    int flips = 0, unflips = 0;
    TpToolLink::sPenSignals().penFlipSignal.connect(client, [&] { ++flips; });
    TpToolLink::sPenSignals().penUnflipSignal.connect(client, [&] { ++unflips; });
    controller->onPenFlip();
    EXPECT_TRUE(controller->isPenFlipped());
    controller->onPenUnflip();
    EXPECT_EQ(flips, 1);
    EXPECT_EQ(unflips, 1);

    const float scale = transform().scaleX;
    // With the brush resize tool current the wheel must not zoom; the same step with the brush
    // does.
    tools.current = eToolBrushResize;
    controller->onMouseWheel(10, 10, 5, true);
    EXPECT_EQ(transform().scaleX, scale);
    tools.current = eToolBrush;
    controller->onMouseWheel(10, 10, 5, true);
    EXPECT_GT(transform().scaleX, scale);

    const bool x = PaintCore.m_xSymmetry;
    controller->toggleXSymmetry();
    EXPECT_NE(PaintCore.m_xSymmetry, x);
    // Toggled a second time to put the paint core's setting back as it was found.
    controller->toggleXSymmetry();
}

namespace {
TpZazevaDeroController* makeMemoryController() { return new TpMemoryZazevaDeroController(); }
} // namespace

TEST(TpZazevaDeroControllerFactoryTest, CreateMakesTheInstalledKindWhichBecomesCurrent)
{
    TpZazevaDeroController::sInstallFactory(nullptr);
    // Without a factory, create() answers null instead of failing.
    EXPECT_EQ(TpZazevaDeroController::create(), nullptr);
    TpZazevaDeroController::sInstallFactory(&makeMemoryController);
    // The caller owns the controller, and making it also registers it as the current one and as
    // the canvas link. Destroying it must clear both, as checked after the reset.
    std::unique_ptr<TpZazevaDeroController> made(TpZazevaDeroController::create());
    ASSERT_NE(dynamic_cast<TpMemoryZazevaDeroController*>(made.get()), nullptr);
    EXPECT_EQ(TpZazevaDeroController::currentZazevaDeroController(), made.get());
    EXPECT_EQ(TpCanvasLink::sInstalled(), made.get()) << "the controller is the documents' canvas link";
    made.reset();
    EXPECT_EQ(TpZazevaDeroController::currentZazevaDeroController(), nullptr);
    EXPECT_EQ(TpCanvasLink::sInstalled(), nullptr);
    // The factory is static and would otherwise stay installed for later tests.
    TpZazevaDeroController::sInstallFactory(nullptr);
}

TEST_F(TpZazevaDeroControllerTest, ScreenPositionsBecomePixelsFromTheViewsTop)
{
    makeCanvas(200, 100, 2.0f);
    controller->setWindowRectangle(100, 50, 200, 100);
    float x = 110.0f, y = 60.0f;
    // Screen y runs upwards while view y runs down from the top. The window starts at (100, 50)
    // and is 100 high, so its top is at 150. That gives (110 - 100) * 2 = 20 and (150 - 60) * 2 =
    // 180 pixels.
    controller->convertScreenCoordToViewport(x, y);
    EXPECT_FLOAT_EQ(x, 20.0f);
    EXPECT_FLOAT_EQ(y, 180.0f);
    float left = 0, top = 0;
    controller->topLeftCornerScreenCoords(left, top);
    EXPECT_FLOAT_EQ(left, 100.0f);
    EXPECT_FLOAT_EQ(top, 150.0f);
}

TEST_F(TpZazevaDeroRoutingTest, ThePenSuspendsTouchAndItsLiftResumesIt)
{
    TpGestureInterpreter* touch = TpMultiTouchMgr::theOne().getGestureInterpreter();
    // The interpreter is shared through a singleton, so it is put into a known state first.
    touch->resume();
    controller->onPenDown(pen);
    EXPECT_TRUE(touch->isSuspended());
    controller->onPenUp(pen);
    EXPECT_FALSE(touch->isSuspended());

    // A busy canvas: its pen-down leaves touch alone, its pen-up still gives it back.
    controller->setLayerStackBusy(true);
    controller->onPenDown(pen);
    EXPECT_FALSE(touch->isSuspended());
    // Suspended by hand, since the busy press did not do it; otherwise the lift would have nothing
    // to resume and the check would prove nothing.
    touch->suspend();
    controller->onPenUp(pen);
    EXPECT_FALSE(touch->isSuspended());
    controller->setLayerStackBusy(false);
}

// A command that comes while a press is held lets it go where its last sample was: the tools get
// one release there, the rest of the press (its drags, its release) reaches nobody, and the next
// press is a press like any other. A command from inside the press's own handlers (a dialog its
// press opened), or with no press held, ends nothing.
TEST_F(TpZazevaDeroRoutingTest, ACommandLetsTheHeldPressGoWhereItWas)
{
    std::vector<float> upsAt;
    bool fromInside = false;
    // Declared after the vector and the flag its handlers capture, so it is destroyed before them.
    awRTB::SignalClient own;
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.penUpSignal.connect(own, [&](const TpPenEvent& e) { upsAt.push_back(e.x); });
    // With `fromInside` raised, this handler asks to end the press whose drag it is handling, and
    // must be refused.
    pens.penDragSignal.connect(own, [&](const TpPenEvent&) {
        if (fromInside)
            EXPECT_FALSE(controller->endHeldPress()) << "the press's own handler";
    });
    const auto at = [](float x) { return TpPenEvent(x, 10, 0.5f, 0, TpPenEvent::eDeviceTablet, 1.0f); };
    const struct {
        const char* name;
        std::function<void()> press;      // down and a drag to x = 30
        std::function<void()> restAndUp;  // the rest of the press, to x = 60
    } rows[] = {
        {"the pen",
         [&] {
             controller->penDownInView(at(10));
             controller->penDragInView(at(30));
         },
         [&] {
             controller->penDragInView(at(50));
             controller->penUpInView(at(60));
         }},
        {"a held key's simulated press",
         [&] {
             pens.fakePenDownSignal.send(at(10));
             controller->onPenDrag(at(30));
         },
         [&] {
             controller->onPenDrag(at(50));
             pens.fakePenUpSignal.send(at(60));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        counts = Counts();
        upsAt.clear();
        EXPECT_FALSE(controller->endHeldPress()) << "no press held";
        row.press();
        fromInside = true;
        // One more drag at 30, sent for its handler's sake; it leaves the last sample where it
        // was, so the release below is still expected at 30.
        controller->onPenDrag(at(30));
        fromInside = false;
        const int dragsBefore = counts.dragSignals;
        EXPECT_TRUE(controller->endHeldPress());
        EXPECT_FALSE(controller->isPenDown());
        EXPECT_EQ(upsAt, std::vector<float>{30}) << "let go at the last sample";
        // The static form acts on the current controller. The press has already been let go, so
        // there is nothing left to end.
        EXPECT_FALSE(TpZazevaDeroController::sEndHeldPress()) << "once";
        // The drag at 50 and the release at 60 are swallowed, but that release also clears the
        // mark of an ended press, so the next one starts afresh.
        row.restAndUp();
        EXPECT_EQ(counts.dragSignals, dragsBefore) << "its drags reach nobody";
        EXPECT_EQ(upsAt.size(), 1u) << "nor its release";
        EXPECT_FALSE(controller->isHeldPressEnded());

        controller->penDownInView(at(70));
        controller->penDragInView(at(80));
        controller->penUpInView(at(90));
        EXPECT_EQ(counts.dragSignals, dragsBefore + 1) << "the next press draws";
        EXPECT_EQ(upsAt, (std::vector<float>{30, 90}));
    }
    // A press that ends before its release was routed: the next press resets what was left.
    controller->penDownInView(at(10));
    EXPECT_TRUE(controller->endHeldPress());
    // No release came in between, so this press itself must clear the mark, and it must be
    // possible to end it in its turn.
    controller->onPenDown(at(20));
    EXPECT_FALSE(controller->isHeldPressEnded());
    EXPECT_TRUE(controller->endHeldPress());
    controller->penUpInView(at(20));
}

namespace {
// Holds a momentary code as the real handler does; logs what the keys ask of it.
class PressHotkeys final : public TpHotkeyLink {
public:
    // Installs itself for its lifetime, so a test only has to keep the object in scope.
    PressHotkeys() { sInstall(this); }
    ~PressHotkeys() override { sInstall(nullptr); }
    bool isEnabled(int) override { return true; }
    void onInstantaneous(int code) override { log.push_back("i" + std::to_string(code)); }
    void onMomentaryDown(int code) override { held = code, log.push_back("d" + std::to_string(code)); }
    void onMomentaryUp(int code) override { held = -1, log.push_back("u" + std::to_string(code)); }
    // With nothing held it answers false and logs nothing, which leaves the key free to be a
    // command. Otherwise it drops the held code and answers true.
    bool stopHotkey() override
    {
        if (held < 0)
            return false;
        held = -1;
        log.push_back("stop");
        return true;
    }
    int held = -1;
    std::vector<std::string> log;
};
} // namespace

// A key that ends a held hotkey is used up by it, except during a press on the canvas: there it
// is a command, and the press is let go before it does what it does.
TEST_F(TpZazevaDeroRoutingTest, AKeyDuringAPressIsACommandNotUsedUpEndingAHeldHotkey)
{
    PressHotkeys hotkeys;
    TpHotkeyKeyMap keys;
    TpKeyEvent v, ctrlZ;
    v.type = ctrlZ.type = TpKeyEvent::eKeyDown;
    v.key = 'v';
    ctrlZ.key = 'z';
    ctrlZ.modifiers = TpKeyEvent::eCommand;
    for (const bool pressing : {false, true}) {
        SCOPED_TRACE(pressing ? "during a press" : "no press");
        hotkeys.log.clear();
        // The key-up for 'v' is never sent, so the key map is cleared before each round; the
        // handler's own held code was already dropped by the stop.
        keys.reset();
        ASSERT_TRUE(keys.handleKeyEvent(v));
        if (pressing)
            controller->penDownInView(pen);
        // Ctrl+Z arrives while 'v' holds code 3. With no press it is spent on ending that hotkey,
        // so the log stops at "stop". During a press it ends the hotkey and still runs as command
        // 46.
        EXPECT_TRUE(keys.handleKeyEvent(ctrlZ));
        EXPECT_EQ(hotkeys.log, pressing ? (std::vector<std::string>{"d3", "stop", "i46"})
                                        : (std::vector<std::string>{"d3", "stop"}));
        EXPECT_EQ(controller->isHeldPressEnded(), pressing) << "the press let go first";
        // The late lift of the press already let go; it clears the mark, as the next line checks.
        controller->penUpInView(pen);
        EXPECT_FALSE(controller->isHeldPressEnded());
    }
}
