// The hotkey handler over a tool manager of fake tools: momentary hotkey tools, what a second
// key does to a held one, marking menus armed, the simulated pen, and the commands handed on.

#include "TpHotkeyHandler.h"
#include "TpSketchToolManager.h"
#include "TpTool.h"

#include "HotkeyTestTools.h"
#include "ToolsTestSupport.h"

#include "FakeLinks.h"
#include "awUserPreference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using hotkeytools::calls;

// Each test gets a fresh canvas, tool manager and handler. The fixture owns the handler, while
// tools only points at the manager's single instance.
class TpHotkeyHandlerTest : public ToolCanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(200, 100);
        calls().clear();
        // The factories must be registered before instance() is called, since registration counts
        // for the next tool manager that is made.
        hotkeytools::registerHotkeyTools();
        tools = TpSketchToolManager::instance();
        handler = std::make_unique<TpHotkeyHandler>(tools);
    }
    void TearDown() override
    {
        // The handler was given the manager's pointer, so it goes before the manager does. The
        // link is then cleared so that no later test finds this handler installed, and the canvas
        // goes last.
        handler.reset();
        TpHotkeyLink::sInstall(nullptr);
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        ToolCanvasFixture::TearDown();
    }
    // Gives -1 when no momentary tool is on.
    int momentary() { return tools->momentaryToolId(); }
    int current() { return tools->currentTool()->getToolName(); }

    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<TpHotkeyHandler> handler;
};

// Code 2 is the one HotkeyTool gives to pan/zoom. The brush is current without being activated
// here, and must be current again after the release.
TEST_F(TpHotkeyHandlerTest, SpaceHoldsPanZoomOverTheBrushUntilReleased)
{
    ASSERT_EQ(current(), eToolBrush);
    EXPECT_EQ(TpHotkeyLink::sInstalled(), handler.get());
    handler->onMomentaryDown(2);
    EXPECT_EQ(momentary(), eToolPanZoom);
    EXPECT_TRUE(handler->isHolding());
    handler->onMomentaryUp(2);
    EXPECT_EQ(momentary(), -1);
    EXPECT_EQ(current(), eToolBrush);
    EXPECT_FALSE(handler->isHolding());
}

TEST_F(TpHotkeyHandlerTest, NothingStartsWhilePanZoomIsTheCurrentToolOrTheEngineStrokes)
{
    tools->activateTool(eToolPanZoom);
    handler->onMomentaryDown(2);
    EXPECT_FALSE(handler->isHolding());
    tools->activateTool(eToolBrush);
    // Sets the engine's flag directly instead of drawing a stroke. Code 24 would otherwise log
    // "cmd 503", so the empty log shows that instantaneous keys are held back as well.
    PaintCore.m_inBrushStroke = true;
    handler->onMomentaryDown(2);
    handler->onInstantaneous(24);
    // PaintCore is shared by the whole process, so the flag must not stay set for later tests.
    PaintCore.m_inBrushStroke = false;
    EXPECT_FALSE(handler->isHolding());
    EXPECT_TRUE(calls().empty());
}

TEST_F(TpHotkeyHandlerTest, ASecondKeyEndsTheHeldOneAndReplacesOnlyAMenuOrTheEyedropper)
{
    handler->onMomentaryDown(2);
    handler->onMomentaryDown(3);
    EXPECT_EQ(momentary(), -1) << "v while space is held only ends pan/zoom";
    EXPECT_FALSE(handler->isHolding());

    // Codes 6 and 7 arm marking menus: 6 selects index 5, then 7 takes its place with index 0 and
    // becomes the held key, with no release of 6 in between.
    handler->onMomentaryDown(6);
    EXPECT_EQ(controller->mmIndex(), 5);
    handler->onMomentaryDown(7);
    EXPECT_EQ(handler->heldHotkey(), 7);
    EXPECT_EQ(controller->mmIndex(), 0);
    EXPECT_TRUE(controller->getShowMMOnDown());
    handler->onMomentaryUp(7);
    EXPECT_FALSE(controller->getShowMMOnDown());
}

// The first 24 is spent on ending the eyedropper, so nothing is logged. The second finds nothing
// held and reaches the menu tool as command 503.
TEST_F(TpHotkeyHandlerTest, AnInstantaneousKeyWhileHoldingOnlyEndsTheHeldHotkey)
{
    handler->onMomentaryDown(1);
    EXPECT_EQ(momentary(), eToolEyedropper);
    handler->onInstantaneous(24);
    EXPECT_EQ(momentary(), -1);
    EXPECT_TRUE(calls().empty());
    handler->onInstantaneous(24);
    EXPECT_EQ(calls(), (std::vector<std::string>{"cmd 503"}));
}

TEST_F(TpHotkeyHandlerTest, StopHotkeySaysWhetherTheKeyIsUsedUp)
{
    EXPECT_FALSE(handler->stopHotkey()) << "nothing held";
    handler->onMomentaryDown(2);
    EXPECT_TRUE(handler->stopHotkey());
    EXPECT_EQ(momentary(), -1);
    handler->onMomentaryDown(1);
    // A false result therefore has two meanings: nothing was held, or what was held does not use
    // up the key.
    EXPECT_FALSE(handler->stopHotkey()) << "the eyedropper lets the key through";
    handler->onMomentaryDown(8);
    EXPECT_FALSE(handler->stopHotkey());
}

// The simulated pen is a state of the tool manager, so it is read there and not through
// momentary().
TEST_F(TpHotkeyHandlerTest, NHoldsTheSimulatedPen)
{
    handler->onMomentaryDown(12);
    EXPECT_TRUE(tools->isFakePenDown());
    handler->onMomentaryUp(12);
    EXPECT_FALSE(tools->isFakePenDown());
}

TEST_F(TpHotkeyHandlerTest, CommandsGoToTheirReceivers)
{
    // Codes 20 and 21 end in ResizeTool::resizeBrush, the others in MenuTool::OnMMCmd. Both tools
    // write to the same log, so clearing it for each row proves that exactly one call was made.
    const struct {
        int code;
        const char* call;
    } cases[] = {{24, "cmd 503"}, {25, "cmd 501"}, {26, "cmd 500"}, {32, "cmd 534"}, {36, "cmd 604"},
                 {37, "cmd 637"}, {38, "cmd 605"}, {39, "cmd 606"}, {40, "cmd 607"}, {41, "cmd 540"},
                 {44, "cmd 505"}, {45, "cmd 506"}, {20, "smaller"}, {21, "larger"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        calls().clear();
        handler->onInstantaneous(c.code);
        EXPECT_EQ(calls(), (std::vector<std::string>{c.call}));
    }
    // Code 4 is a held key: its press and its release each reach the resize tool.
    calls().clear();
    handler->onMomentaryDown(4);
    handler->onMomentaryUp(4);
    EXPECT_EQ(calls(), (std::vector<std::string>{"pad down", "pad up"}));

    handler->onInstantaneous(16);
    EXPECT_FLOAT_EQ(transform().rotation, 10.0f);
    // Starts from the rotation of 10 that code 16 left, so the order of the two keys matters.
    handler->onInstantaneous(17);
    EXPECT_FLOAT_EQ(transform().rotation, 0.0f);
}

TEST_F(TpHotkeyHandlerTest, TheNubKeysToggleOneOfTheLagoonsStatesThroughTheMarkingMenuTool)
{
    ScopedFakeLinks links;
    // These are references to the stored preferences, so the assignments in the loop change the
    // values themselves.
    bool& fullScreen = *awTypedUserPreference<bool>::sGet(L"IsFullScreen");
    bool& leftHanded = *awTypedUserPreference<bool>::sGet(L"Left Handed");
    // The digits in call are nub, full screen and left-handed, as MenuTool logs them. Code 27
    // flips the first and 28 the second, while the rest pass through: nub on, full screen off and
    // left-handed on with code 27 gives "nub 001".
    const struct {
        bool nub, fullScreen, leftHanded;
        int code;
        const char* call;
    } cases[] = {{false, false, false, 27, "nub 100"}, {true, false, true, 27, "nub 001"},
                 {true, false, false, 28, "nub 110"}, {false, true, true, 28, "nub 001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // The nub state comes from the fake panels, the other two from the preferences.
        links.panels.nub = c.nub;
        fullScreen = c.fullScreen;
        leftHanded = c.leftHanded;
        calls().clear();
        handler->onInstantaneous(c.code);
        EXPECT_EQ(calls(), (std::vector<std::string>{c.call}));
    }
    // Puts both preferences back to false so that later tests do not inherit the last row's
    // values.
    fullScreen = leftHanded = false;
}
