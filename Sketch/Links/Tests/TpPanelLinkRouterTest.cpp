// The panel link router: each group of calls reaches the part registered for it, a missing part
// answers the link's default, notices reach every part once, and the router is the installed
// link only while something can answer.

#include "TpPanelLinkRouter.h"

#include "PaintColor.h"
#include "TpPenEvent.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A part that writes each call it gets and answers true where it can.
class RecordingPart final : public TpPanelLink {
public:
    explicit RecordingPart(std::string name) : m_name(std::move(name)) {}
    std::vector<std::string> calls;

    bool isVisible(Panel panel) override
    {
        note("isVisible " + std::to_string(panel));
        return true;
    }
    void show(Panel panel) override { note("show " + std::to_string(panel)); }
    void refreshLayerPanel() override { note("refreshLayerPanel"); }
    void resetLayerCounter() override { note("resetLayerCounter"); }
    void stopChangeTransparency() override { note("stopChangeTransparency"); }
    bool layerTest(LayerTest) override
    {
        note("layerTest");
        return true;
    }
    bool isLagoonNub() override
    {
        note("isLagoonNub");
        return true;
    }
    bool convertsText() override
    {
        note("convertsText");
        return true;
    }
    bool offerPen(PenTarget, PenPhase, const TpPenEvent&) override
    {
        note("offerPen");
        return true;
    }
    void onToolChanged(int tool, bool on) override { note("onToolChanged " + std::to_string(tool) + (on ? " on" : " off")); }
    void updateUndoConnection() override { note("updateUndoConnection"); }
    void setLagoonHandedness(bool left) override { note(left ? "hand left" : "hand right"); }
    void notifyBrushChanged() override { note("notifyBrushChanged"); }
    void notifyPadToggled() override { note("notifyPadToggled"); }
    void brushCaptured(int outcome) override { note("brushCaptured " + std::to_string(outcome)); }
    void setMarkerColorlessMode(bool on) override { note(on ? "colorless on" : "colorless off"); }

private:
    void note(const std::string& call) { calls.push_back(call); }
    std::string m_name;
};

} // namespace

struct TpPanelLinkRouterTest : ::testing::Test {
    TpPanelLinkRouterTest() { router.clear(); }
    ~TpPanelLinkRouterTest() override
    {
        router.clear();
        TpPanelLinkRouter::sUninstall();
    }
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
};

TEST_F(TpPanelLinkRouterTest, WithoutPartsEveryCallAnswersItsDefault)
{
    TpPenEvent pen;
    int w = 7, h = 7;
    bool left = true, showing = true;
    EXPECT_FALSE(router.isVisible(TpPanelLink::eLayersEditor));
    EXPECT_FALSE(router.isLagoonNub());
    EXPECT_FALSE(router.offerPen(TpPanelLink::eLagoon, TpPanelLink::ePenDown, pen));
    EXPECT_FALSE(router.lagoonGeometry(w, h, left, showing));
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(left);
    EXPECT_FALSE(router.isPenOverLagoon(1, 1));
    EXPECT_FALSE(router.layerTest(TpPanelLink::eCanDeleteLayer));
    EXPECT_FALSE(router.addNewLayer());
    EXPECT_FALSE(router.loadBrushTexture(L"paper"));
    // The rest does nothing, and nothing fails.
    router.show(TpPanelLink::eBrushPalette);
    router.hide(TpPanelLink::eBrushPalette);
    router.persistVisible(TpPanelLink::eToolPalette);
    router.setLagoonNub(true);
    router.setLagoonHandedness(true);
    router.updateUndoConnection();
    router.refreshLayerPanel();
    router.setUpdatesBlocked(true, false);
    router.onActiveLayerChanged(3);
    router.setText(nullptr);
    router.onCanvasViewResized();
    router.setPadsEnabled(true);
    router.setCurrentToolIcon(L"brush");
    router.setCurrentToolIcon(nullptr, nullptr);
    router.onToolChanged(2, true);
    router.notifyBrushChanged();
    router.notifyPadToggled();
    router.notifyColorChanged(PaintColor{}, nullptr);
    router.saveBrushTexture(nullptr, L"paper", L"shape");
    router.brushCaptured(TpPanelLink::eCaptured);
    router.setMarkerColorlessMode(true);
    router.selectUpperLayer();
    router.selectLowerLayer();
    router.mergeLayerWithBelow();
    router.resetLayerCounter();
    router.stopChangeTransparency();
}

TEST_F(TpPanelLinkRouterTest, EachGroupReachesItsPart)
{
    RecordingPart layers("layers"), tools("tools"), lagoon("lagoon"), layerPane("layer pane");
    router.setPart(TpPanelLinkRouter::eLayerPart, &layers);
    router.setPart(TpPanelLinkRouter::eToolPart, &tools);
    router.setPanelPart(TpPanelLink::eLayersEditor, &layerPane);

    router.refreshLayerPanel();
    EXPECT_TRUE(router.layerTest(TpPanelLink::eCanMergeAll));
    router.resetLayerCounter();
    router.stopChangeTransparency();
    EXPECT_EQ(layers.calls, (std::vector<std::string>{"refreshLayerPanel", "layerTest", "resetLayerCounter",
                                                      "stopChangeTransparency"}));

    router.onToolChanged(2, true);
    EXPECT_EQ(tools.calls, std::vector<std::string>{"onToolChanged 2 on"});

    EXPECT_TRUE(router.isVisible(TpPanelLink::eLayersEditor));
    EXPECT_FALSE(router.isVisible(TpPanelLink::eBrushPalette)); // no part for that panel
    EXPECT_EQ(layerPane.calls, std::vector<std::string>{"isVisible 5"});

    // The tool and undo calls reach the lagoon too; pen calls only the lagoon.
    router.setPart(TpPanelLinkRouter::eLagoonPart, &lagoon);
    router.updateUndoConnection();
    EXPECT_TRUE(router.offerPen(TpPanelLink::eColorPadTarget, TpPanelLink::ePenDrag, TpPenEvent()));
    EXPECT_EQ(tools.calls.back(), "updateUndoConnection");
    EXPECT_EQ(lagoon.calls, (std::vector<std::string>{"updateUndoConnection", "offerPen"}));
    router.setLagoonHandedness(true);
    EXPECT_EQ(lagoon.calls.back(), "hand left");
    EXPECT_EQ(tools.calls.back(), "updateUndoConnection") << "the hand is the lagoon's alone";
    EXPECT_EQ(layers.calls.size(), 4u);
    // The text layers' converter is the layer part's too.
    EXPECT_TRUE(router.convertsText());
    EXPECT_EQ(layers.calls.back(), "convertsText");
}

namespace {

// A pad covering a rectangle of the view: it takes a pen there and writes each phase it took.
class PadPart final : public TpPanelLink {
public:
    PadPart(PenTarget target, float left, float top, float right, float bottom)
        : m_target(target), m_left(left), m_top(top), m_right(right), m_bottom(bottom)
    {
    }
    std::vector<std::string> taken;

    bool offerPen(PenTarget target, PenPhase phase, const TpPenEvent& event) override
    {
        static const char* const names[] = {"down", "drag", "move", "up", "hit"};
        if (target != m_target)
            return false;
        const bool over = event.x >= m_left && event.x < m_right && event.y >= m_top && event.y < m_bottom;
        // A press taken keeps its drags and its lift wherever they go.
        const bool takes = phase == ePenDrag || phase == ePenUp ? m_pressed : over;
        if (phase == ePenDown)
            m_pressed = over;
        if (phase == ePenUp)
            m_pressed = false;
        if (takes && phase != eHitTest)
            taken.emplace_back(names[phase]);
        return takes;
    }

private:
    PenTarget m_target;
    float m_left, m_top, m_right, m_bottom;
    bool m_pressed = false;
};

TpPenEvent penAt(float x, float y)
{
    TpPenEvent event;
    event.x = x;
    event.y = y;
    return event;
}

// Each phase offered as the canvas offers it: the brush-resize pad first, the colour pad when
// that one did not take it.
void offerBoth(TpPanelLinkRouter& router, TpPanelLink::PenPhase phase, float x, float y)
{
    if (!router.offerPen(TpPanelLink::eBrushResizePadTarget, phase, penAt(x, y)))
        (void)router.offerPen(TpPanelLink::eColorPadTarget, phase, penAt(x, y));
}

} // namespace

// The open colour palette lies over the brush-resize pad's edge and is drawn over it: a press
// where they overlap, its drags and its lift go to the palette; beside the overlap each pad
// keeps what it took before.
TEST_F(TpPanelLinkRouterTest, WhereThePadsOverlapThePenGoesToTheColourPadDrawnOnTop)
{
    PadPart brush(TpPanelLink::eBrushResizePadTarget, 0, 0, 100, 100);
    PadPart colour(TpPanelLink::eColorPadTarget, 85, 0, 300, 100);
    router.setPanelPart(TpPanelLink::eBrushResizePad, &brush);
    router.setPanelPart(TpPanelLink::eColorPad, &colour);
    const struct {
        const char* where;
        float x;
        std::vector<std::string> brushTakes, colourTakes;
    } cases[] = {
        {"over both", 90, {}, {"move", "down", "drag", "drag", "up"}},
        {"the brush pad alone", 40, {"move", "down", "drag", "drag", "up"}, {}},
        {"the colour pad alone", 200, {}, {"move", "down", "drag", "drag", "up"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        brush.taken.clear();
        colour.taken.clear();
        EXPECT_EQ(router.offerPen(TpPanelLink::eBrushResizePadTarget, TpPanelLink::eHitTest, penAt(c.x, 50)),
                  !c.brushTakes.empty());
        offerBoth(router, TpPanelLink::ePenMoveInAir, c.x, 50);
        offerBoth(router, TpPanelLink::ePenDown, c.x, 50);
        // The drags cross into the other pad and over the overlap.
        offerBoth(router, TpPanelLink::ePenDrag, c.x < 85 ? 90 : 40, 50);
        offerBoth(router, TpPanelLink::ePenDrag, 92, 50);
        offerBoth(router, TpPanelLink::ePenUp, 92, 50);
        EXPECT_EQ(brush.taken, c.brushTakes);
        EXPECT_EQ(colour.taken, c.colourTakes);
    }
}

TEST_F(TpPanelLinkRouterTest, NoticesReachEveryPartOnce)
{
    RecordingPart panes("panes"), lagoon("lagoon");
    // One part serving several panels and the tool group hears a notice once.
    router.setPanelPart(TpPanelLink::eBrushPalette, &panes);
    router.setPanelPart(TpPanelLink::eToolPalette, &panes);
    router.setPart(TpPanelLinkRouter::eToolPart, &panes);
    router.setPart(TpPanelLinkRouter::eLagoonPart, &lagoon);
    router.notifyBrushChanged();
    EXPECT_EQ(panes.calls, std::vector<std::string>{"notifyBrushChanged"});
    EXPECT_EQ(lagoon.calls, std::vector<std::string>{"notifyBrushChanged"});
}

TEST_F(TpPanelLinkRouterTest, InstalledOnlyWhileAPartIsRegistered)
{
    RecordingPart part("layers");
    TpPanelLinkRouter::sInstall();
    EXPECT_EQ(TpPanelLink::sInstalled(), nullptr);
    router.setPart(TpPanelLinkRouter::eLayerPart, &part);
    EXPECT_EQ(TpPanelLink::sInstalled(), &router);
    TpPanelLink::sRefreshLayerPanel();
    EXPECT_EQ(part.calls, std::vector<std::string>{"refreshLayerPanel"});
    router.setPart(TpPanelLinkRouter::eLayerPart, nullptr);
    EXPECT_EQ(TpPanelLink::sInstalled(), nullptr);

    // Uninstalled, registering installs nothing; another link is never replaced.
    router.setPart(TpPanelLinkRouter::eLayerPart, &part);
    TpPanelLinkRouter::sUninstall();
    EXPECT_EQ(TpPanelLink::sInstalled(), nullptr);
    RecordingPart other("other");
    TpPanelLink::sInstall(&other);
    TpPanelLinkRouter::sInstall();
    EXPECT_EQ(TpPanelLink::sInstalled(), &other);
    TpPanelLinkRouter::sUninstall();
    EXPECT_EQ(TpPanelLink::sInstalled(), &other);
    TpPanelLink::sInstall(nullptr);
}

// The capture's outcome reaches the brush editor's part alone, the colourless mode the
// marker-colour library's part alone.
TEST_F(TpPanelLinkRouterTest, CaptureOutcomesAndColorlessModeReachTheirPanels)
{
    RecordingPart editor("editor"), markers("markers"), pane("pane");
    router.setPanelPart(TpPanelLink::eBrushEditor, &editor);
    router.setPanelPart(TpPanelLink::eMarkerColorLibrary, &markers);
    router.setPanelPart(TpPanelLink::eBrushPalette, &pane);
    router.brushCaptured(TpPanelLink::eCaptureEmpty);
    router.setMarkerColorlessMode(true);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"brushCaptured 2"});
    EXPECT_EQ(markers.calls, std::vector<std::string>{"colorless on"});
    EXPECT_TRUE(pane.calls.empty());
    // The brush-resize pad's toggle reaches the brush palette's part alone.
    router.notifyPadToggled();
    EXPECT_EQ(pane.calls, std::vector<std::string>{"notifyPadToggled"});
    EXPECT_EQ(editor.calls.size(), 1u);
    EXPECT_EQ(markers.calls.size(), 1u);
}
