// The on-canvas views: groups route the pen to their topmost child, visibility and opacity
// rules, the per-scale configurations, the image button's hit box, and the pad's areas, close
// button, ring drag and resolution change over the memory viewer.

#include "CanvasTestSupport.h"
#include "../../Tools/Framework/Tests/ToolsTestSupport.h"
#include "TpImageView.h"
#include "TpPadView.h"
#include "TpViewGroup.h"

#include "PictureResources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using awString::IString;

namespace {
// Only the position is set; the other fields of the event keep their defaults, so these tests can
// depend on nothing but where the pen is.
TpPenEvent penAt(float x, float y)
{
    TpPenEvent event;
    event.x = x;
    event.y = y;
    return event;
}

// A square view that logs its pen calls, clicks and draws.
class LoggingView final : public TpView {
public:
    LoggingView(std::vector<std::string>& log, const char* name, int x, int y, int side)
        : TpView(Position(x, y), 0), m_log(log), m_name(name), m_side(side)
    {
    }
    // The box is half open: a view of side 20 at 10 takes 10 up to, but not including, 30. The
    // left and top edges belong to it, the right and bottom ones do not.
    bool onHitTest(const TpPenEvent& e) override
    {
        return e.x >= getPos().x && e.x < getPos().x + m_side && e.y >= getPos().y && e.y < getPos().y + m_side;
    }
    bool OnPenDown(const TpPenEvent& e) override
    {
        // Logged before the base class runs, so "down" stands ahead of any click the base makes
        // during the same call.
        m_log.push_back(m_name + " down");
        return TpView::OnPenDown(e);
    }
    void performClick(const TpPenEvent&) override { m_log.push_back(m_name + " click"); }
    void onDraw() override { m_log.push_back(m_name + " draw"); }

private:
    // One vector belongs to the test and is shared by the group and its children, so the order of
    // calls across views can be compared. It has to outlive the views.
    std::vector<std::string>& m_log;
    std::string m_name;
    int m_side;
};

// Hit everywhere, so a press that misses the children still falls on the group itself. It logs its
// clicks but not its pen-downs, which is why the "no child" case expects a single entry.
class LoggingGroup final : public TpViewGroup {
public:
    explicit LoggingGroup(std::vector<std::string>& log) : TpViewGroup(Position(0, 0), 1), m_log(log) {}
    bool onHitTest(const TpPenEvent&) override { return true; }
    void performClick(const TpPenEvent&) override { m_log.push_back("group click"); }

private:
    std::vector<std::string>& m_log;
};

} // namespace

// The pad's pictures: 95 points square at either resolution.
class PadPictures final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const IString&) override
    {
        // 190 pixels at the high resolution are the same 95 points at two pixels a point, so the
        // pad's size in points must not change with the mode.
        const int side = mode() == eHighResolution ? 190 : 95;
        ++loads;
        return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
    }
    // Counts loadImage calls, which lets a test tell a fresh load from a picture that was kept.
    int loads = 0;
};

namespace {
class TestPad final : public TpPadView {
public:
    TestPad(int x, int y) : TpPadView(Position(x, y), 7) {}
    // PadPictures ignores the name it is given, so these two need no real files behind them.
    std::vector<IString> outerRingImageName() override { return {IString(L"pad.png"), IString(L"padHover.png")}; }
    void _activateTool() override { ++activations; }
    // Gives every shown state the ring picture, as the concrete pads give theirs.
    void updatePadImage(int state) override
    {
        // States of zero or below get no picture, and a state that already has one is not loaded
        // again.
        if (state > 0 && !padImage(state))
            (void)loadImage();
    }
    int activations = 0;
};
} // namespace

TEST(TpView, TheLaterChildWinsAndAGroupWithoutAHitClicksItself)
{
    std::vector<std::string> log;
    LoggingGroup group(log);
    group.addChildView(new LoggingView(log, "lower", 0, 0, 20));
    // Added second, so it lies on top. Both squares contain (15, 15): "lower" covers 0 to 20 and
    // "upper" 10 to 30, and the later one must get the pen.
    group.addChildView(new LoggingView(log, "upper", 10, 10, 20));
    const struct {
        const char* name;
        float x, y;
        std::vector<std::string> log;
        bool answer;
    } cases[] = {
        {"overlap", 15, 15, {"upper down", "upper click"}, false},
        {"lower only", 5, 5, {"lower down", "lower click"}, false},
        {"no child", 50, 50, {"group click"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        EXPECT_EQ(group.OnPenDown(penAt(c.x, c.y)), c.answer);
        (void)group.OnPenUp(penAt(c.x, c.y));
        // Compared after the lift, so the case fixes the order, down before click, without saying
        // which of the two pen calls makes the click.
        EXPECT_EQ(log, c.log);
        // The same group serves the next case, so the lift must leave no child holding the pen.
        EXPECT_EQ(group.touchedChild(), nullptr);
    }
    EXPECT_EQ(group.children()[0]->parent(), &group);
}

TEST(TpView, VisibilityOpacityAndLayoutRules)
{
    std::vector<std::string> log;
    LoggingGroup group(log);
    auto* child = new LoggingView(log, "child", 10, 20, 5);
    group.addChildView(child);
    group.setVisible(true);
    EXPECT_TRUE(child->visible()) << "children follow the group";
    // Drops whatever the first showing logged; what is found below can then come only from the
    // second call.
    log.clear();
    group.setState(TpView::eHovered);
    group.setVisible(true);
    EXPECT_TRUE(log.empty()) << "a hovered view asked to show changes nothing";
    EXPECT_EQ(group.state(), TpView::eHovered);

    group.setOpacity(0.5f);
    group.enable(false);
    // Disabling multiplies the set opacity by 0.3: 0.5 * 0.3 = 0.15. The set value must be kept
    // apart from that factor, since enabling again has to give back 0.5 exactly.
    EXPECT_FLOAT_EQ(group.opacity(), 0.15f);
    group.enable(true);
    EXPECT_FLOAT_EQ(group.opacity(), 0.5f);

    group.layout(TpView::Position(100, 50));
    // Child positions are in the same frame as the group's, so moving the group from (0, 0) to
    // (100, 50) shifts the child by that difference: 10 + 100 and 20 + 50.
    EXPECT_EQ(child->getPos().x, 110);
    EXPECT_EQ(child->getPos().y, 70);
}

TEST(TpViewConfiguration, ScalesShareByTheirHundredfoldKey)
{
    // The addresses are compared, not the contents: 1.004 * 100 is 100.4, which has the same whole
    // part as 100, so both scales must get one shared object.
    EXPECT_EQ(&TpViewConfiguration::get(1.0f), &TpViewConfiguration::get(1.004f));
    const struct {
        float scale;
        // The slop grows in step with the scale from 16 at 1.0: 1.5 * 16 = 24 and 2 * 16 = 32.
        int slop;
    } cases[] = {{1.0f, 16}, {1.5f, 24}, {2.0f, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(TpViewConfiguration::get(c.scale).getScaledTouchSlop(), c.slop);
    }
}

TEST(TpPadViewAreas, ByTheirTestsInOrder)
{
    // The centre point is (46, 49). Along an axis, 25 is still the centre, 26 to 47 the ring and
    // 48 outside. The close button at (82, 84) lies about 50 from the centre, beyond the ring, so
    // its test must come before the circle rules it out. (80, 73) and (85, 70) are near the button
    // but only about 42 and 44 out, so they stay ring.
    const struct {
        int x, y, area;
    } cases[] = {
        {82, 84, TpPadView::eCloseButton},
        {46, 49, TpPadView::eCentre},
        {0, 0, TpPadView::eOutside},
        {46, 49 + 30, TpPadView::eRing},
        {80, 73, TpPadView::eRing},
        {85, 70, TpPadView::eRing},
        {46, 49 + 25, TpPadView::eCentre},
        {46, 49 + 26, TpPadView::eRing},
        {46 + 47, 49, TpPadView::eRing},
        {46 + 48, 49, TpPadView::eOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(TpPadView::xyToArea(c.x, c.y), c.area);
    }
}

class TpPadViewTest : public CanvasFixture {
protected:
    void SetUp() override
    {
        // Installed before the canvas is made, so a picture asked for from here on comes from
        // PadPictures.
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        makeCanvas(800, 600);
        view->setController(controller.get());
        view->setSize(800, 600);
    }
    void TearDown() override
    {
        // The canvas goes first, while the picture source is still there. The static pointers are
        // cleared after it because `pictures` is a member and dies with the fixture.
        CanvasFixture::TearDown();
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    // Where the pad's picture lies on the viewer.
    bool placed(TpPadView& pad, int& x, int& y)
    {
        ilTile bounds;
        float opacity = 0.0f;
        int z = 0;
        // The viewer finds an overlay by its picture, so the one for the pad's present state is
        // looked up; a state without a picture counts as not placed.
        ilSPMemoryImg* image = pad.padImage(pad.state());
        return image && controller->getLayerStackViewer()->getManipOverlayInformation(image, x, y, bounds, opacity, z);
    }
    PadPictures pictures;
};

TEST_F(TpPadViewTest, TheCloseButtonClosesOnlyWhenLiftedOnIt)
{
    TestPad pad(200, 100);
    pad.toggle();
    ASSERT_TRUE(pad.visible());
    // The first lift is 12 to the right of the press and off the button, so the pad stays open.
    // The second is 6 right and 6 down, still on the button, and closes it. In this order the pad
    // is still open when the second case starts.
    const struct {
        float liftX, liftY;
        bool open;
    } cases[] = {{200 + 82 + 12, 100 + 84, true}, {200 + 82 + 6, 100 + 84 + 6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.liftX);
        if (!pad.visible())
            pad.toggle();
        EXPECT_TRUE(pad.OnPenDown(penAt(200 + 82, 100 + 84)));
        EXPECT_EQ(pad.downArea(), TpPadView::eCloseButton);
        // The lift is taken in both cases, whether or not it closes the pad.
        EXPECT_TRUE(pad.OnPenUp(penAt(c.liftX, c.liftY)));
        EXPECT_EQ(pad.visible(), c.open);
    }
    EXPECT_EQ(controller->getLayerStackViewer()->manipOverlayCount(), 0) << "a closed pad leaves no picture";
}

TEST_F(TpPadViewTest, TheRingDragsWithinTheViewAndTheCentreActivates)
{
    TestPad pad(200, 100);
    pad.toggle();
    // The position is read straight after each drag, so no drag may be held back.
    pad.compressor().setCompress(false);
    EXPECT_FALSE(pad.OnPenDown(penAt(200 + 2, 100 + 2))) << "outside the circle, inside the box";
    EXPECT_TRUE(pad.OnPenDown(penAt(200 + 46, 100 + 49 + 30)));
    EXPECT_TRUE(pad.isDragging());
    // The pen holds the pad 46 from its left edge; 500 to the left would put that edge at -300,
    // and it is held at 0.
    EXPECT_TRUE(pad.OnPenDrag(penAt(200 + 46 - 500, 100 + 49 + 30)));
    EXPECT_EQ(pad.getPos().x, 0);
    // Unheld, the left edge would go to 2046 - 46 = 2000; the furthest place that keeps all 95
    // points in view is 705.
    EXPECT_TRUE(pad.OnPenDrag(penAt(46 + 2000, 100 + 49 + 30)));
    EXPECT_EQ(pad.getPos().x, 800 - 95);
    int x = 0, y = 0;
    ASSERT_TRUE(placed(pad, x, y));
    EXPECT_EQ(x, 800 - 95) << "the picture follows";
    EXPECT_TRUE(pad.OnPenUp(penAt(46 + 2000, 100 + 49 + 30)));
    EXPECT_FALSE(pad.isDragging());

    // The pad now lies at x = 705, so its centre is at 751. The tool is activated by the press,
    // and the lift after it is not taken.
    EXPECT_TRUE(pad.OnPenDown(penAt(800 - 95 + 46, 100 + 49)));
    EXPECT_EQ(pad.activations, 1);
    EXPECT_EQ(pad.state(), TpPadView::eStateThree);
    EXPECT_FALSE(pad.OnPenUp(penAt(800 - 95 + 46, 100 + 49)));
}

TEST_F(TpPadViewTest, AfterAResolutionChangeThePictureIsBackAtTheNewScale)
{
    TestPad pad(120, 80);
    pad.toggle();
    int x = 0, y = 0;
    ASSERT_TRUE(placed(pad, x, y));
    EXPECT_EQ(x, 120);
    const int loads = pictures.loads;
    view->setViewScale(2.0f);
    // The size in points is the same as before; only the scale differs, so the pad keeps its place
    // in points while its overlay goes from (120, 80) to (240, 160) in pixels.
    view->setSize(800, 600);
    EXPECT_GT(pictures.loads, loads) << "loaded again";
    ASSERT_TRUE(placed(pad, x, y));
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 160);
    EXPECT_EQ(pad.padImage(TpView::eShown)->getWidth(), 190);
    EXPECT_EQ(pad.getWidth(), 95) << "points";
    // The old picture has to be taken off the viewer, or two overlays would be counted.
    EXPECT_EQ(controller->getLayerStackViewer()->manipOverlayCount(), 1);
}

TEST_F(TpPadViewTest, APadOutsideTheViewIsFittedBackAndAnImageButtonsHitBoxIsWide)
{
    TestPad pad(5000, -300);
    pad.toggle();
    // A pad fully outside goes to a fixed place, 92 from the left and 42 above the bottom (y =
    // 463), not to the nearest edges, which would be 705 and 0.
    EXPECT_EQ(pad.getPos().x, 92);
    EXPECT_EQ(pad.getPos().y, 600 - 95 - 42);

    TpImageView button(TpView::Position(10, 10), 3);
    button.setImageDrawables({IString(L"button.png")});
    button.setVisible(true);
    // The picture covers 10 to 105 both ways. The box reaches 3 points past it at the top, right
    // and bottom, but 2 at the left: x = 8 hits and x = 7 does not, while y = 7 still hits.
    const struct {
        float x, y;
        bool hit;
    } cases[] = {{8, 10, true}, {7, 10, false}, {10 + 95 + 3, 10, true}, {10 + 95 + 4, 10, false}, {10, 7, true}, {10, 6, false}, {10, 10 + 95 + 3, true}, {10, 10 + 95 + 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(button.onHitTest(penAt(c.x, c.y)), c.hit);
    }
}

// A dimmed (disabled) or fading pad is repainted at its new opacity at once: nothing else has to
// damage its place for the change to show.
class TpPadViewRepaintTest : public ToolCanvasFixture {
protected:
    // The same set-up as TpPadViewTest, on the fixture that supplies the recorder of damaged
    // areas.
    void SetUp() override
    {
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        makeCanvas(800, 600);
        view->setController(controller.get());
        view->setSize(800, 600);
    }
    void TearDown() override
    {
        ToolCanvasFixture::TearDown();
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    PadPictures pictures;
};

TEST_F(TpPadViewRepaintTest, AnOpacityChangeRepaintsThePad)
{
    TestPad pad(120, 80);
    pad.toggle();
    TpLSVBase* viewer = controller->getLayerStackViewer();
    // The steps build on each other, and each changes the resulting opacity: 0.3, then 0.55 * 0.3
    // = 0.165, then 0.55, then 1. A repaint is therefore due every time.
    const struct {
        const char* change;
        float opacity;
        bool enabled;
    } steps[] = {{"disabled", 1.0f, false}, {"faded", 0.55f, false}, {"enabled again", 0.55f, true}, {"back", 1.0f, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.change);
        // Emptied so that damage from an earlier step cannot pass for this one's.
        recorder->damaged.clear();
        pad.setOpacity(step.opacity);
        pad.enable(step.enabled);
        int x = 0, y = 0, z = 0;
        ilTile box;
        float opacity = 0.0f;
        ASSERT_TRUE(viewer->getManipOverlayInformation(pad.padImage(pad.state()), x, y, box, opacity, z));
        EXPECT_FLOAT_EQ(opacity, step.opacity * (step.enabled ? 1.0f : 0.3f));
        // One damaged tile must cover the whole box; several that cover it between them would not
        // count.
        const bool repainted = std::any_of(recorder->damaged.begin(), recorder->damaged.end(), [&](const ilTile& t) {
            return t.x <= box.x && t.y <= box.y && t.x + t.nx >= box.x + box.nx && t.y + t.ny >= box.y + box.ny;
        });
        EXPECT_TRUE(repainted) << "the pad's place is repainted";
    }
}
