// The tool pane and its controller over a recording factory, a marking-menu tool that logs its
// commands and a real document undo manager: the strip built from the tool table, its place and
// docking, presses with mouse events, the buttons following the active tool and the undo queue,
// the grip and background looks, and the controller's close, double click and reset handling.

#include "TpToolPane.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"
#include "TpToolPaneController.h"
#include "TpToolPanePart.h"
#include "TpToolPanePictures.h"

#include "PaintManager.h"
#include "TpDisplayEditorsAction.h"
#include "TpDocumentManager.h"
#include "TpModelessDialogManager.h"
#include "TpPaneItemImageRep.h"
#include "TpPaneMgr.h"
#include "TpPanelLinkRouter.h"
#include "TpServiceLink.h"
#include "TpSketchDocument.h"
#include "TpToolLink.h"
#include "awActionList.h"
#include "awPlaybackManager.h"
#include "awUIDockAttribute.h"
#include "awUIWindowDockTargets.h"
#include "awUndoCommand.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Named, not anonymous: the fixture holds these.
namespace toolpanetest {

using State = awUI::WindowLayoutItemRep::EState;

// The marking-menu tool: logs the commands; a hook runs inside each.
class LoggingMarkingMenu final : public TpMarkingMenuRole {
public:
    int getToolName() const override { return eToolMarkingMenu; }
    void* getMM(int) override { return nullptr; }
    void checkMMState(void*) override {}
    int popUp(void*, float, float) override { return 0; }
    void OnMMCmd(int command) override
    {
        commands.push_back(command);
        if (hook)
            hook(command);
    }
    std::vector<int> commands;
    std::function<void(int)> hook;
};

class OneToolLink final : public TpToolLink {
public:
    TpToolRole* getTool(int id) override { return id == eToolMarkingMenu && offered ? &mm : nullptr; }
    void exitProblemModes(bool) override {}
    void onUndo() override {}
    void onRedo() override {}
    void onCurrentLayerChanged() override {}
    LoggingMarkingMenu mm;
    bool offered = true;
};

// An edit that changes nothing.
class NoCommand final : public awUndo::Command {
public:
    explicit NoCommand(awUndo::Group* group) : awUndo::Command(group, "nothing") {}
    bool commandDoIt() override { return true; }
    bool commandUndoIt() override { return true; }
};

class LoggingServices final : public TpServiceLink {
public:
    bool canPerform(Service) override { return true; }
    void perform(Service service, const awString::IString&) override { performed.push_back(service); }
    std::vector<Service> performed;
};

// The tool pane, logging what the controller asks of its buttons.
class LoggingToolPane final : public TpToolPane {
public:
    void updateToolIcon(int buttonId, bool on) override
    {
        icons.emplace_back(buttonId, on);
        TpToolPane::updateToolIcon(buttonId, on);
    }
    std::vector<std::pair<int, bool>> icons;
};

awString::CString toolName(int id)
{
    return awString::CString(("ToolPane.tool_" + std::to_string(id)).c_str());
}

} // namespace toolpanetest

using namespace toolpanetest;

struct TpToolPaneTest : ::testing::Test {
    TpToolPaneTest()
    {
        world.main.setFrame(awUI::Rectangle(0, 0, 1680, 1050));
        TpModelessDialogManager& settings = TpModelessDialogManager::theOne();
        settings.setToolPalettePosition(TpModelessDialogManager::kNeverPlaced, TpModelessDialogManager::kNeverPlaced);
        settings.setToolPaletteDockPosition(1);
        settings.setToolPaletteVisible(true);
        PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
        TpToolLink::sInstall(&tools);
        TpServiceLink::sInstall(&services);
        TpPanelLinkRouter::sInstall();
        TpToolPanePart::sRegister();
        pane = TpPaneMgr::instance()->paneInSlot<LoggingToolPane>(0);
        controller = TpToolPaneController::instance();
        EXPECT_EQ(controller->toolPane(), pane);
    }
    ~TpToolPaneTest() override
    {
        TpToolPanePart::sUnregister();
        TpPanelLinkRouter::sRouter().clear();
        TpPanelLinkRouter::sUninstall();
        TpPaneMgr::instance()->closeAllPanes();
        if (document)
            TpDocumentManager::theOne()->releaseSketchDocument(document);
        TpServiceLink::sInstall(nullptr);
        TpToolLink::sInstall(nullptr);
        PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = false;
    }

    // Shows the pane (realizing it) and keeps its implementation for the end.
    void showPane()
    {
        controller->show();
        world.keepImpl(*pane);
        pane->icons.clear();
    }
    awUI::WindowLayoutItem* item(int id) { return pane->findToolItem(static_cast<unsigned int>(id)); }
    State state(int id)
    {
        awUI::WindowLayoutItem* i = item(id);
        return i && i->itemRep() ? i->itemRep()->state() : State::eNormal;
    }
    // Every button's state, by id.
    std::map<int, State> states()
    {
        std::map<int, State> out;
        for (int id = 0; id <= 23; ++id)
            if (item(id))
                out[id] = state(id);
        return out;
    }
    // The middle of an item, in pane points.
    awLinear::Point2 middleOf(awUI::WindowLayoutItem* target)
    {
        awUI::Rectangle r;
        EXPECT_TRUE(TpPaneUtil::itemRegion(pane, target, r));
        return awLinear::Point2(r.x() + r.width() / 2, r.y() + r.height() / 2);
    }
    // A click as the platform delivers it: the pointer arrives, presses and lets go.
    void clickAt(awLinear::Point2 p, int clicks = 1)
    {
        awUI::MouseEvent over = move(p);
        pane->onMouseEvent(over);
        awUI::MouseEvent down = press(p, p, awUI::MouseEvent::eLeft, clicks);
        pane->onMouseEvent(down);
        awUI::MouseEvent up = release(p, p);
        pane->onMouseEvent(up);
    }
    void click(int id) { clickAt(middleOf(item(id))); }
    void hoverAt(awLinear::Point2 p)
    {
        awUI::MouseEvent over = move(p);
        pane->onMouseEvent(over);
    }
    TpSketchDocument* newDocument()
    {
        if (document)
            TpDocumentManager::theOne()->releaseSketchDocument(document);
        document = TpDocumentManager::theOne()->createNewSketchDocument();
        return document;
    }

    TpRecordingResources resources;
    PaneWorld world;
    OneToolLink tools;
    LoggingServices services;
    LoggingToolPane* pane = nullptr;
    TpToolPaneController* controller = nullptr;
    TpSketchDocument* document = nullptr;
};

TEST_F(TpToolPaneTest, BuildsTheStripFromTheToolTable)
{
    newDocument();
    showPane();
    ASSERT_TRUE(pane->isRealized());
    const awUI::Rectangle frame = pane->getFrame();
    EXPECT_EQ(frame.width(), 976);
    EXPECT_EQ(frame.height(), 44);
    for (int r : pane->wndStyle()->cornerRadius)
        EXPECT_EQ(r, 0);

    awUI::WindowLayout* root = pane->rootLayout();
    ASSERT_EQ(root->numItems(), 1 + 27 + 1);
    EXPECT_EQ(root->itemAt(0), pane->leftGrip());
    EXPECT_EQ(root->itemAt(28), pane->rightGrip());
    EXPECT_EQ(std::string(root->itemAt(0)->name().asChar()), "ToolPane.LeftGrip");
    EXPECT_EQ(std::string(root->itemAt(28)->name().asChar()), "ToolPane.RightGrip");
    EXPECT_EQ(pane->findToolItem(TpToolPane::kLeftGripId), pane->leftGrip());
    EXPECT_EQ(pane->findToolItem(TpToolPane::kRightGripId), pane->rightGrip());
    EXPECT_EQ(TpToolPane::kRightGripId, 1048578u);
    EXPECT_EQ(pane->rightGrip()->itemAt(0), pane->closeButton());

    // The separators, numbered above every button id, in their holders.
    const int separatorsAt[] = {3, 10, 16, 23};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        awUI::WindowLayoutItem* holder = root->itemAt(separatorsAt[k]);
        const std::string n = std::to_string(271 + k);
        EXPECT_EQ(std::string(holder->name().asChar()), "ToolPane.sep_" + n + "_layout");
        ASSERT_TRUE(holder->isLayout());
        EXPECT_FALSE(holder->isHitable());
        awUI::WindowLayoutItem* line = static_cast<awUI::WindowLayout*>(holder)->itemAt(0);
        EXPECT_EQ(std::string(line->name().asChar()), "ToolPane.sep_" + n);
        EXPECT_EQ(pane->findToolItem(static_cast<unsigned int>(271 + k)), line);
        EXPECT_EQ(line->getFrame().width(), 1);
        EXPECT_EQ(line->getFrame().height(), 42);
    }
    EXPECT_EQ(pane->findToolItem(275), nullptr);

    // A button: its name, size, tip and pictures.
    awUI::WindowLayoutItem* undo = item(0);
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->name(), toolName(0));
    EXPECT_EQ(undo->getFrame().width(), 40);
    EXPECT_EQ(undo->tip(), awString::IString(L"Undo (Ctrl+Z)"));
    auto* rep = dynamic_cast<TpPaneItemImageRep*>(undo->itemRep());
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->imageName(State::eDisabled), awString::IString(L"palette_undo_disabled.png"));
    EXPECT_EQ(item(22), nullptr);

    // Fresh: free drawing pressed, undo and redo disabled over an empty queue, the rest normal.
    for (auto const& [id, s] : states()) {
        SCOPED_TRACE(id);
        EXPECT_EQ(s, id == 12 ? State::ePressed : id <= 1 ? State::eDisabled
                                                          : State::eNormal);
    }
}

TEST_F(TpToolPaneTest, PlacedCentredAtFirstThenDockedAtTheTopAndStoredInWholePoints)
{
    awLinear::Point2 origin;
    showPane();
    EXPECT_EQ(pane->getDockPos(&world.main), awUI::DockAttribute::eTop);
    // Nothing stored: centred on the document window, 90 points below its top.
    TpModelessDialogManager& settings = TpModelessDialogManager::theOne();
    settings.setToolPalettePosition(TpModelessDialogManager::kNeverPlaced, TpModelessDialogManager::kNeverPlaced);
    ASSERT_TRUE(pane->getDefaultPosition(origin));
    EXPECT_EQ(origin, awLinear::Point2(352, 960));

    settings.setToolPalettePosition(40, 70);
    ASSERT_TRUE(pane->getDefaultPosition(origin));
    EXPECT_EQ(origin, awLinear::Point2(40, 70));
    settings.setToolPalettePosition(TpModelessDialogManager::kNeverPlaced, TpModelessDialogManager::kNeverPlaced);

    // A document window narrower than the strip (screen 0, 0, 1920, 1200): the strip starts at
    // the window's left edge, so undo and redo lie on the window; near the screen's right edge
    // it ends there instead; on a screen narrower than the strip it starts at the screen's left.
    struct NarrowCase {
        awUI::Rectangle window;
        double x;
        bool undoOnWindow;
    };
    for (NarrowCase const& c : {NarrowCase{awUI::Rectangle(0, 100, 800, 600), 0, true},
                                NarrowCase{awUI::Rectangle(300, 100, 800, 600), 300, true},
                                NarrowCase{awUI::Rectangle(1100, 100, 800, 600), 1920 - 976, false},
                                NarrowCase{awUI::Rectangle(-200, 100, 800, 600), 0, true},
                                NarrowCase{awUI::Rectangle(100, 100, 976, 600), 100, true}}) {
        world.main.setFrame(c.window);
        ASSERT_TRUE(pane->getDefaultPosition(origin));
        EXPECT_EQ(origin, awLinear::Point2(c.x, 610)) << c.window.x() << " wide " << c.window.width();
        EXPECT_TRUE(origin.x >= 0 && origin.x + 976 <= 1920) << "the whole strip on the screen";
        const double undoLeft = origin.x + 18, redoRight = origin.x + 18 + 2 * 40;
        if (c.undoOnWindow) {
            EXPECT_TRUE(undoLeft >= c.window.x() && redoRight <= c.window.x() + c.window.width());
        }
    }
    world.main.setFrame(awUI::Rectangle(0, 0, 1680, 1050));

    // Floating at a fractional place: whole points, dock position 0.
    pane->dockToTargets()->removeDockTarget(&world.main);
    pane->setFrame(awUI::Rectangle(352.7, 960.2, 976, 44));
    controller->storeFrameInfo();
    int x = 0, y = 0;
    settings.getToolPalettePosition(x, y);
    EXPECT_EQ(x, 352);
    EXPECT_EQ(y, 960);
    EXPECT_EQ(settings.getToolPaletteDockPosition(), 0);

    // Nothing stored while the pane is being placed.
    pane->beginPositioning();
    pane->setFrame(awUI::Rectangle(10, 10, 976, 44));
    controller->storeFrameInfo();
    pane->endPositioning();
    settings.getToolPalettePosition(x, y);
    EXPECT_EQ(x, 352);

    // Docked at the bottom: the dock position goes with the origin.
    pane->dockToTargets()->addDockTarget(&world.main, awUI::DockAttribute::eInside, awUI::DockAttribute::eBottom);
    controller->storeFrameInfo();
    EXPECT_EQ(settings.getToolPaletteDockPosition(), awUI::DockAttribute::eBottom);
}

TEST_F(TpToolPaneTest, PressesSendTheirCommandsAndChangeTheLooks)
{
    showPane();
    std::vector<int>& sent = tools.mm.commands;
    struct Step {
        const char* what;
        int button;
        std::vector<int> commands;
        State button_after;
        State free_after;
    };
    const Step steps[] = {
        {"line", 13, {608}, State::ePressed, State::eNormal},
        {"line again stays pressed", 13, {608}, State::ePressed, State::eNormal},
        {"free drawing", 12, {612}, State::ePressed, State::eNormal}, // 13 is released by its tool's report
        {"select", 2, {506}, State::ePressed, State::eNormal},
        {"select again", 2, {612}, State::eNormal, State::ePressed},
        {"layers", 17, {504}, State::eNormal, State::ePressed},
        {"ruler", 8, {604}, State::ePressed, State::ePressed},
        {"ruler again", 8, {604}, State::eNormal, State::ePressed},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(s.what);
        sent.clear();
        click(s.button);
        EXPECT_EQ(sent, s.commands);
        // The pointer still rests on it: a normal button shows its roll-over look.
        const State shown = state(s.button);
        EXPECT_EQ(shown == State::eOver ? State::eNormal : shown, s.button_after);
        if (s.button != 12) {
            EXPECT_EQ(state(12), s.free_after);
        }
    }

    // The ruler's own report then shows its real state.
    click(8);
    EXPECT_EQ(state(8), State::ePressed);
    controller->onToolChanged(13, false);
    EXPECT_EQ(state(8), State::eNormal);
}

TEST_F(TpToolPaneTest, APressOnNoButtonSendsNothing)
{
    showPane();
    awUI::WindowLayoutItem* separator = pane->findToolItem(272);
    ASSERT_NE(separator, nullptr);
    for (int before : {2, 17}) {
        SCOPED_TRACE(before);
        click(before);
        tools.mm.commands.clear();
        hoverAt(middleOf(separator));
        const std::map<int, State> looks = states();
        clickAt(middleOf(separator));
        EXPECT_TRUE(tools.mm.commands.empty());
        EXPECT_EQ(states(), looks);
        EXPECT_EQ(pane->pressedItem(), nullptr);
    }
    // Without a marking-menu tool a press changes the look but sends nothing.
    tools.offered = false;
    tools.mm.commands.clear();
    click(13);
    EXPECT_TRUE(tools.mm.commands.empty());
}

TEST_F(TpToolPaneTest, ButtonsFollowTheActiveTool)
{
    showPane();
    const struct {
        int tool;
        int button;
    } cases[] = {{2, 2}, {4, 7}, {8, 3}, {13, 8}, {16, 4}, {20, 15}, {602, 6}, {24, 23}, {0, 12}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.tool);
        pane->icons.clear();
        controller->onToolChanged(c.tool, true);
        ASSERT_FALSE(pane->icons.empty());
        EXPECT_EQ(pane->icons[0], std::make_pair(c.button, true));
        controller->onToolChanged(c.tool, false);
    }

    // A canvas tool releases free drawing and presses it again when it ends.
    controller->onToolChanged(2, true);
    EXPECT_EQ(state(2), State::ePressed);
    EXPECT_EQ(state(12), State::eNormal);
    controller->onToolChanged(2, false);
    EXPECT_EQ(state(2), State::eNormal);
    EXPECT_EQ(state(12), State::ePressed);
    // A shape releases it; its end leaves it to the next report.
    controller->onToolChanged(17, true);
    EXPECT_EQ(state(13), State::ePressed);
    EXPECT_EQ(state(12), State::eNormal);
    controller->onToolChanged(17, false);
    EXPECT_EQ(state(12), State::eNormal);
    controller->onToolChanged(0, true);
    EXPECT_EQ(state(12), State::ePressed);

    // No button for 23 and 99: nothing changes.
    for (int tool : {23, 99}) {
        const std::map<int, State> looks = states();
        controller->onToolChanged(tool, true);
        EXPECT_EQ(states(), looks);
    }

    // Symmetry follows the engine, whatever on says.
    PaintCore.m_xSymmetry = true;
    PaintCore.m_ySymmetry = false;
    controller->onToolChanged(15, false);
    EXPECT_EQ(state(10), State::ePressed);
    EXPECT_EQ(state(11), State::eNormal);
    PaintCore.m_xSymmetry = false;
    PaintCore.m_ySymmetry = true;
    controller->onToolChanged(15, true);
    EXPECT_EQ(state(10), State::eNormal);
    EXPECT_EQ(state(11), State::ePressed);

    // The free-drawing report that the pane's own command causes is not taken.
    bool changing = false;
    tools.mm.hook = [&](int command) {
        changing = controller->isChangingTool();
        if (command == 612)
            controller->onToolChanged(0, false);
    };
    click(2);
    pane->icons.clear();
    click(2);
    EXPECT_TRUE(changing);
    EXPECT_FALSE(controller->isChangingTool());
    EXPECT_EQ(pane->icons, (std::vector<std::pair<int, bool>>{{12, true}}));
    EXPECT_EQ(state(12), State::ePressed);
}

TEST_F(TpToolPaneTest, GripsAndBackgroundFollowTheDocking)
{
    showPane();
    auto gripName = [](awUI::WindowLayoutItem* grip) {
        return std::string(static_cast<TpPaneItemImageRep*>(grip->itemRep())->imageName(State::eNormal).asUTF8());
    };
    const struct {
        int pos; // 0 floating
        const char* left;
        const char* right;
        const char* background;
        bool closeShown;
    } cases[] = {
        {awUI::DockAttribute::eBottom, "toolbar_handleL_bottom.png", "toolbar_handleR_bottom.png",
         "tool_pane_background_bottom.png", false},
        {awUI::DockAttribute::eTop, "toolbar_handleL_top.png", "toolbar_handleR_top.png", "tool_pane_background_top.png",
         false},
        {0, "toolbar_handleL.png", "toolbar_handleR.png", "tool_pane_background.png", true},
        {awUI::DockAttribute::eLeft, "toolbar_handleL.png", "toolbar_handleR.png", "tool_pane_background.png", false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.pos);
        pane->dockToTargets()->removeDockTarget(&world.main);
        if (c.pos)
            pane->dockToTargets()->addDockTarget(&world.main, awUI::DockAttribute::eInside, c.pos);
        EXPECT_EQ(gripName(pane->leftGrip()), c.left);
        EXPECT_EQ(gripName(pane->rightGrip()), c.right);
        EXPECT_EQ(std::string(pane->backgroundImageName().asUTF8()), c.background);
        EXPECT_EQ(pane->closeButton()->isVisible(), c.closeShown);
        for (int r : pane->wndStyle()->cornerRadius)
            EXPECT_EQ(r, 0);
    }
    pane->updateMoveGripImages(7);
    EXPECT_EQ(gripName(pane->leftGrip()), "toolbar_handleL.png");
}

TEST_F(TpToolPaneTest, HoverLightsButtonsAndTheRightGripWithTheCloseButton)
{
    newDocument();
    showPane();
    pane->dockToTargets()->removeDockTarget(&world.main);
    ASSERT_TRUE(pane->closeButton()->isVisible());

    // Buttons light up and go back.
    hoverAt(middleOf(item(3)));
    EXPECT_EQ(state(3), State::eOver);
    hoverAt(middleOf(item(4)));
    EXPECT_EQ(state(3), State::eNormal);
    EXPECT_EQ(state(4), State::eOver);

    // The close button lights the right grip; leaving returns it.
    hoverAt(middleOf(pane->closeButton()));
    EXPECT_EQ(state(4), State::eNormal);
    EXPECT_EQ(pane->rightGrip()->itemRep()->state(), State::eOver);
    hoverAt(middleOf(item(5)));
    EXPECT_EQ(pane->rightGrip()->itemRep()->state(), State::eNormal);

    // The disabled undo button keeps its look when the pointer passes.
    ASSERT_EQ(state(0), State::eDisabled);
    hoverAt(middleOf(item(0)));
    EXPECT_EQ(state(0), State::eDisabled);
    hoverAt(middleOf(item(2)));
    EXPECT_EQ(state(0), State::eDisabled);
    // And a button pressed by its tool while hovered stays pressed when the pointer leaves.
    controller->onToolChanged(2, true);
    hoverAt(middleOf(item(3)));
    EXPECT_EQ(state(2), State::ePressed);
    pane->onLeave();
    EXPECT_EQ(state(3), State::eNormal);
}

TEST_F(TpToolPaneTest, UndoAndRedoFollowTheCurrentDocumentsQueue)
{
    newDocument();
    showPane();
    awUndo::Manager* manager = document->undoManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(controller->isConnectedToUndo());
    EXPECT_EQ(state(0), State::eDisabled);
    EXPECT_EQ(state(1), State::eDisabled);

    world.factory.calls.clear();
    new NoCommand(manager->newGroup("stroke"));
    EXPECT_EQ(state(0), State::eNormal);
    EXPECT_EQ(state(1), State::eDisabled);
    EXPECT_EQ(world.factory.count("WindowImpl.displayImpl"), 1);

    manager->undoIt();
    EXPECT_EQ(state(0), State::eDisabled);
    EXPECT_EQ(state(1), State::eNormal);

    // The manager goes with its document and takes the connection along; the next update
    // connects to the next document's.
    TpDocumentManager::theOne()->releaseSketchDocument(document);
    document = nullptr;
    EXPECT_FALSE(controller->isConnectedToUndo());
    newDocument();
    controller->updateUndoConnection();
    EXPECT_TRUE(controller->isConnectedToUndo());
    EXPECT_EQ(state(0), State::eDisabled);
    EXPECT_EQ(state(1), State::eDisabled);
    new NoCommand(document->undoManager()->newGroup("stroke"));
    EXPECT_EQ(state(0), State::eNormal);
}

TEST_F(TpToolPaneTest, ControllerHandlesDoubleClicksCloseAndResets)
{
    showPane();
    EXPECT_TRUE(controller->onDoubleClick(23));
    EXPECT_EQ(services.performed, std::vector<TpServiceLink::Service>{TpServiceLink::eSteadyStrokeDialog});
    EXPECT_FALSE(controller->onDoubleClick(12));
    EXPECT_EQ(services.performed.size(), 1u);
    // A double click on the steady-stroke button opens the dialog and sends nothing.
    tools.mm.commands.clear();
    clickAt(middleOf(item(23)), 2);
    EXPECT_EQ(services.performed.size(), 2u);
    EXPECT_TRUE(tools.mm.commands.empty());

    // The close button: a recorded "DisplayEditors" for editor 3, which hides the pane.
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    pane->dockToTargets()->removeDockTarget(&world.main);
    clickAt(middleOf(pane->closeButton()));
    playback->stopRecording();
    ASSERT_EQ(playback->getActions().numItems(), 1);
    auto* action = dynamic_cast<TpDisplayEditorsAction*>(playback->getActions().at(0));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->whichEditor(), 3);
    EXPECT_FALSE(action->show());
    EXPECT_FALSE(controller->isVisible());
    EXPECT_FALSE(TpModelessDialogManager::theOne().getToolPaletteVisible());
    playback->startRecording(); // drops the recording

    // A window-layout reset with the pane stored as visible places and shows it; a colour reset
    // does nothing.
    TpModelessDialogManager::theOne().setToolPaletteVisible(true);
    world.factory.calls.clear();
    controller->OnToUpdateUI(awPersistentData::eResetColorPalette);
    EXPECT_TRUE(world.factory.calls.empty());
    EXPECT_FALSE(controller->isVisible());
    controller->OnToUpdateUI(awPersistentData::eResetWindowLayout);
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(pane->getDockPos(&world.main), awUI::DockAttribute::eTop);
}

TEST_F(TpToolPaneTest, ThePanelLinkReachesThePane)
{
    TpPanelLink* link = TpPanelLink::sInstalled();
    ASSERT_NE(link, nullptr);
    EXPECT_FALSE(link->isVisible(TpPanelLink::eToolPalette));
    TpDisplayEditorsAction toggle(TpDisplayEditorsAction::eTools);
    EXPECT_TRUE(toggle.performAction());
    world.keepImpl(*pane);
    EXPECT_TRUE(link->isVisible(TpPanelLink::eToolPalette));
    EXPECT_FALSE(link->isVisible(TpPanelLink::eLayersEditor));
    link->onToolChanged(2, true);
    EXPECT_EQ(state(2), State::ePressed);
    // Docked at the top, the strip lies in the window's upper half; moved to the bottom it does
    // not (heads-up boxes go to the bottom of the view only in the first case).
    EXPECT_TRUE(link->isToolPaneInUpperHalf(false));
    pane->dockToTargets()->removeDockTarget(&world.main);
    pane->setFrame(awUI::Rectangle(352, 524.4, 976, 44));
    EXPECT_FALSE(link->isToolPaneInUpperHalf(false));
    pane->setFrame(awUI::Rectangle(352, 525.6, 976, 44));
    EXPECT_TRUE(link->isToolPaneInUpperHalf(false));
    link->hide(TpPanelLink::eToolPalette);
    EXPECT_FALSE(link->isVisible(TpPanelLink::eToolPalette));
    EXPECT_FALSE(link->isToolPaneInUpperHalf(false));
    link->persistVisible(TpPanelLink::eToolPalette);
    EXPECT_TRUE(TpModelessDialogManager::theOne().getToolPaletteVisible());
}

TEST_F(TpToolPaneTest, EveryPictureThePaneAsksForIsDrawnAtBuildTime)
{
    showPane();
    std::set<std::string> drawn;
    for (TpPicture const& p : TpToolPanePictures::all(1))
        drawn.insert(p.name);
    std::set<std::string> asked;
    auto collect = [&](awUI::WindowLayoutItem* i) {
        if (auto* rep = dynamic_cast<TpPaneItemImageRep*>(i->itemRep()))
            for (int s = 0; s < 4; ++s)
                if (!rep->imageName(static_cast<State>(s)).isEmpty())
                    asked.insert(rep->imageName(static_cast<State>(s)).asUTF8());
    };
    for (int look : {TpToolPane::eFloatingLook, TpToolPane::eTopLook, TpToolPane::eBottomLook}) {
        pane->updateMoveGripImages(look);
        pane->updateBKImages(look);
        asked.insert(pane->backgroundImageName().asUTF8());
        collect(pane->leftGrip());
        collect(pane->rightGrip());
    }
    for (int id = 0; id <= 23; ++id)
        if (awUI::WindowLayoutItem* button = item(id))
            collect(button);
    // Per look a background and two pictures per grip; five push buttons with two pictures,
    // undo and redo with three (one disabled), sixteen buttons with three.
    EXPECT_EQ(asked.size(), 3u * 5 + 5 * 2 + 2 * 3 + 16 * 3);
    for (std::string const& name : asked) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(drawn.count(name));
    }
}
