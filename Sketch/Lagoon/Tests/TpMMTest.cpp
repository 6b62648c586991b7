/*
 * Tests a marking-menu tool from three sides: how its menus are built from stored definitions and
 * saved back, what each command id sets off, and how damaged preference files are treated at
 * start. Most tests build a LoggingMM, whose overridden hooks append a line to a log in call
 * order, so one joined string checks both the calls and their sequence. The definition store and
 * the command table are static and shared, so the fixture resets them before each test and points
 * XDG_DATA_HOME at a temporary folder. A few tests use the real tool, tool manager, application or
 * playback manager instead of the log.
 */
#include "TpMM.h"

#include "TpLagoonMMData.h"
#include "TpLagoonTestSupport.h"
#include "TpMarkingMenu.h"

#include "TpApplication.h"
#include "TpSketchToolManager.h"

#include "TpChangeBrushAction.h"
#include "TpChangeColorAction.h"
#include "TpFileNewAction.h"
#include "TpLastBrushAction.h"
#include "TpNubAction.h"

#include "awMarkItem.h"
#include "awMarkMenu.h"
#include "awOSMoveAside.h"
#include "awPersistentDataIO.h"
#include "awPlaybackManager.h"
#include "awTestFiles.h"
#include "awTestScopedEnv.h"
#include "awTestTempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// menuCall() indexes this array with the MenuCall value, so the names must stand in the order of
// that enum and cover each value. A new enum value without a name here would read past the end or
// log the wrong call.
const char* const kMenuCallNames[] = {
    "SelectAll", "Deselect", "Clear", "Copy", "CopyMerged", "Paste", "Cut", "Crop", "TransformCrop", "AddImage",
    "ColorBC", "ColorHS", "ColorBalance", "Grayscale", "Invert", "RotateLeft", "RotateRight", "ImageMirror",
    "ImageFlip", "LayerMirror", "LayerFlip", "XSymmetry", "YSymmetry"};

// The marking-menu tool with every reach outside logged: the dispatch is checked call by call.
class LoggingMM final : public TpMM {
public:
    LoggingMM() : TpMM(nullptr, nullptr) {}

    // Joins the entries with "|" between them and none at the ends, giving for example "record
    // Undo|toolsAfterUndo". An empty log gives "", which is how a test states that a command did
    // nothing.
    std::string logged() const
    {
        std::string text;
        for (const std::string& entry : log)
            text += (text.empty() ? "" : "|") + entry;
        return text;
    }

    std::vector<std::string> log;
    // Answers both currentToolId() and isToolActive(). activate() logs its argument without
    // changing this field, so the tool a test sets stays the current one for the whole command.
    int currentTool = 0;
    unsigned selectedBrushTool = 0;
    bool floodFill = false;
    bool sandboxed = false;
    bool menusEnabled = true;
    // Use the application's (absent) menu manager instead of logging the calls.
    bool realMenus = false;
    // When not 0, record() calls OnMMCmd() with this id while the outer command is still running.
    int reenterWith = 0;
    // Whether a New or an Open recorded lets the drawing shown go (false: its question or
    // chooser was cancelled, or the file did not open).
    bool fileCommandClosesDrawing = true;
    // The count that drawingsClosed() reports. The tool can tell that a New or an Open went
    // through by comparing it before and after the action, so it must rise inside record() and
    // nowhere else.
    std::uint64_t closed = 0;
    // Starts at a value no row of the colour test expects, so a command that recorded no colour
    // action fails the comparison.
    PaintColor lastColour{-1, -1, -1, -1};

protected:
    // Takes ownership of the action: everything wanted from it is copied into the log, lastColour
    // or closed before the delete. The entry is logged before any re-entry, so an inner command's
    // entries would follow the outer one's.
    void record(awAction* action) override
    {
        std::ostringstream text;
        text << "record " << action->stringName().asChar();
        // Actions with arguments get them in brackets after the name, so the tables can check them
        // too: command 509 logs "record ChangeBrush(5)". An action of another type logs its name
        // alone.
        if (auto* brush = dynamic_cast<TpChangeBrushAction*>(action))
            text << "(" << brush->brushId() << ")";
        if (auto* last = dynamic_cast<TpLastBrushAction*>(action))
            text << "(" << (last->toggleBrush() ? "true" : "false") << ")";
        // The three flags stream as digits in the order nub, full screen, left-handed, so
        // "Nub(101)" is a left-handed nub that is not full screen.
        if (auto* nub = dynamic_cast<TpNubAction*>(action))
            text << "(" << nub->isNub() << nub->isFullScreen() << nub->isLeftHanded() << ")";
        if (auto* colour = dynamic_cast<TpChangeColorAction*>(action))
            lastColour = colour->color();
        log.push_back(text.str());
        // The rows for 542 expect "activate 0" just when the drawing closes, so they rely on this
        // cast matching the action of Open as well as that of New.
        if (dynamic_cast<TpFileNewAction*>(action) != nullptr && fileCommandClosesDrawing)
            ++closed;
        delete action;
        // Runs after the delete, with the outer OnMMCmd() still on the stack. The tool has to
        // refuse the inner call: otherwise each action recorded would start another command and
        // the recursion would not end.
        if (reenterWith != 0)
            OnMMCmd(reenterWith);
    }
    void exitProblemModes() override { log.push_back("exitProblemModes"); }
    void activate(int toolId) override { log.push_back("activate " + std::to_string(toolId)); }
    int currentToolId() override { return currentTool; }
    unsigned toolForSelectedBrush() override { return selectedBrushTool; }
    void activateBrushOrFillTool() override { log.push_back("activateBrushOrFillTool"); }
    bool isFloodFillActive() override { return floodFill; }
    std::uint64_t drawingsClosed() override { return closed; }
    bool isToolActive(int toolId) override { return toolId == currentTool; }
    void toolsAfterUndo(bool redo) override { log.push_back(redo ? "toolsAfterRedo" : "toolsAfterUndo"); }
    void deactivateShapeTools() override { log.push_back("deactivateShapeTools"); }
    void deactivateEllipseRulerTools() override { log.push_back("deactivateEllipseRulerTools"); }
    void exitModalessTools() override { log.push_back("exitModalessTools"); }
    void refocus() override { log.push_back("refocus"); }
    bool menuCall(MenuCall call) override
    {
        // With realMenus set, the call goes to the base class and leaves no log entry, so a test
        // can run the tool's own path for an application that has no menu manager.
        if (realMenus)
            return TpMM::menuCall(call);
        log.push_back(std::string("menu ") + kMenuCallNames[call]);
        return true;
    }
    // One answer for every menu test, so menusEnabled = false turns off at once all the items
    // whose state depends on such a test.
    bool menuTest(MenuCall) override { return menusEnabled; }
    bool hasMenuManager() override { return realMenus ? TpMM::hasMenuManager() : true; }
    void notifyBrushChanged() override { log.push_back("notifyBrushChanged"); }
    void deactivateFillBrush() override { log.push_back("deactivateFillBrush"); }
    void onToolChanged(int toolId, bool on) override
    {
        log.push_back("onToolChanged " + std::to_string(toolId) + (on ? " on" : " off"));
    }
    void handleLayerMenuSelection(int command) override { log.push_back("layer " + std::to_string(command)); }
    void toggleGuideTool(int toolId) override { log.push_back("guide " + std::to_string(toolId)); }
    void startShapeTool(int toolId) override { log.push_back("shape " + std::to_string(toolId)); }
    void showNotifications() override { log.push_back("showNotifications"); }
    bool sandboxAvailable() override { return sandboxed; }
    // This and windowIsFullScreen() give fixed answers, so the logged result of a command does not
    // depend on a real window or lagoon.
    bool lagoonIsNub() override { return true; }
    bool windowIsFullScreen() override { return false; }
};

class TpMMTest : public ::testing::Test, public CommandTableTestBase {
protected:
    TpMMTest()
    {
        // The store is static and would otherwise carry definitions over from an earlier test.
        // Empty, it makes a new tool fall back on its factory menus, which many tests here expect.
        TpLagoonMMData::sClear();
        TpMMControls::sInit();
        // The brushes of the factory menus, as the brush library enters them.
        for (std::uint32_t id : {509u, 510u, 511u, 514u, 516u, 517u}) {
            // The six ids are the brushes in factory menu MM1, which holds 517, 514, 516, 505,
            // 509, 510, 513 and 511. The other two, 505 and 513, are commands of another kind and
            // need no entry here.
            TpMMControls::CustomBrushMMData data;
            data.cmdId = id;
            data.name = L"stock";
            TpMMControls::sAddDIY(data);
        }
    }
    ~TpMMTest() override { TpLagoonMMData::sClear(); }

    // Reads the command ids in kIdPositions order, the order in which a definition lists them, so
    // the result compares directly with an id list. Index 0 is compass position 6 and index 1 is
    // position 4. A position without an item reads as 0.
    static std::vector<int> compassCommands(awMarkingMenu* menu)
    {
        std::vector<int> ids;
        for (int c : TpMarkingMenu::kIdPositions)
            ids.push_back(menu->markingMenu()->cmdAtCompass(c));
        return ids;
    }

    awTest::TempFolder tmp;
    // Declared after tmp, so it is built once the folder exists and destroyed before the folder
    // goes. The variable thus names a live folder for as long as it is set.
    awTest::ScopedEnv dataHome{"XDG_DATA_HOME", tmp.path().c_str()};
};

// --- Menus

TEST_F(TpMMTest, FactoryMenusPlaceTheirIdsAndSaveThemBack)
{
    LoggingMM tool;
    // Seven menus have the valid indices 0 to 6, so 7 and -1 are the nearest values outside the
    // range, and both must give null.
    ASSERT_EQ(tool.menuCount(), 7);
    EXPECT_EQ(tool.getMM(7), nullptr);
    EXPECT_EQ(tool.getMM(-1), nullptr);
    EXPECT_EQ(compassCommands(tool.getMMenu(0)), (std::vector<int>{500, 502, 501, 607, 604, 606, 504, 605}));
    // The menus come back from the definitions in the same places.
    const std::uint32_t none[8] = {};
    // Wipes the stored ids before saving. The eight ids found afterwards can then have come from
    // the menus alone, not from what the store held already.
    TpLagoonMMData::sGet(L"MM0").setCmds(none);
    tool.saveMMToLagoonData();
    const auto& saved = TpLagoonMMData::sGet(L"MM0").cmds();
    EXPECT_EQ(std::vector<std::uint32_t>(saved.begin(), saved.end()),
              (std::vector<std::uint32_t>{500, 502, 501, 607, 604, 606, 504, 605}));
    // MM6 has empty positions: 0 there, both in the menu and saved back.
    EXPECT_EQ(compassCommands(tool.getMMenu(6)), (std::vector<int>{579, 575, 0, 583, 0, 581, 577, 0}));
}

TEST_F(TpMMTest, ZeroKeepsTheItemThatWasThere)
{
    LoggingMM tool;
    auto* menu = dynamic_cast<TpMarkingMenu*>(tool.getMMenu(0));
    ASSERT_NE(menu, nullptr);
    // A 0 in setCmds() means "leave this place alone", not "empty it". Only index 1 is set, so 502
    // becomes 541 and the other seven ids stay.
    const std::uint32_t partly[8] = {0, 541, 0, 0, 0, 0, 0, 0};
    menu->setCmds(partly);
    EXPECT_EQ(compassCommands(menu), (std::vector<int>{500, 541, 501, 607, 604, 606, 504, 605}));
    EXPECT_EQ(menu->markingMenu()->itemCount(), 8);
}

TEST_F(TpMMTest, MenusStayReadableWhenTheirRowsAreReplacedOrErased)
{
    addCustomBrush(10001);
    addCustomBrush(10002);
    const std::uint32_t ids[8] = {10001, 10002, 0, 0, 0, 0, 0, 0};
    // Declared outside the inner block so that it outlives the menu. The reference counts before
    // and after the block show that the menu lets go of its item when destroyed.
    aw::Reference<awMMIconItem> watched;
    {
        TpMarkingMenu menu(nullptr, ids);
        // The first id goes to compass position 6 and the second to position 4, so this is the
        // item of brush 10001, whose row is deleted below.
        watched = menu.item(6);
        ASSERT_TRUE(watched);
        customBrushes.clear();
        TpMMControls::sDelDIY(10001);
        TpMMControls::CustomBrushMMData renamed;
        renamed.cmdId = 10002;
        renamed.name = L"Renamed";
        TpMMControls::sAddDIY(renamed);
        // The menu was built before the rows changed and was not notified, so both items still
        // show their old texts. They must own what they display rather than point into the command
        // table, where the row for 10001 no longer exists.
        EXPECT_EQ(std::wstring(menu.item(6)->textId().asWChar()), L"Brush 10001");
        EXPECT_EQ(std::wstring(menu.item(4)->textId().asWChar()), L"Brush 10002");
        EXPECT_EQ(watched->getRefCount(), 2);  // the menu and this test
    }
    EXPECT_EQ(watched->getRefCount(), 1);  // the last holder frees it
}

TEST_F(TpMMTest, AnEmptyStoreGetsTheFactoryDefinitionsAndTheFileAtOnce)
{
    TpMM::sRegister();
    LoggingMM tool;
    EXPECT_EQ(TpLagoonMMData::sLagoonMMPresetMap().size(), 7);
    // The path is put together from the data folder that the fixture sets and the application's
    // own relative preference path, so nothing outside the temporary folder is touched.
    const std::string file =
        tmp.path() + "/" + TpApplication::theOne()->preferencePath().path().asUTF8() + "/LagoonMMDefinition.xml";
    ASSERT_TRUE(awTest::exists(file));
    // MM6 is the last of the seven menus, so finding it shows that the writing got through the
    // whole set.
    EXPECT_NE(awTest::readFile(file).find("<MM name=\"MM6\""), std::string::npos);

    // A reload reads the file again; without one the factory menus stand in, never empty ones.
    std::remove(file.c_str());
    // The argument true asks for the definitions to be read from the file again, while false
    // rebuilds the menus from the definitions in memory. Here the file has just been removed.
    tool.setupAllMenus(true);
    EXPECT_EQ(tool.menuCount(), 7);
    EXPECT_EQ(TpLagoonMMData::sGet(L"MM3").cmds().size(), 8);
}

TEST_F(TpMMTest, TheRegisteredFactoryMakesToolOneOfTheToolManager)
{
    // Earlier registrations are cleared first, and the manager is fetched only after sRegister(),
    // so that the tool it hands out comes from the factory registered here.
    TpSketchToolManager::sUnregisterAll();
    TpMM::sRegister();
    TpSketchToolManager* manager = TpSketchToolManager::instance();
    TpMM* tool = TpMM::sTool();
    ASSERT_NE(tool, nullptr);
    // Both sides are compared as awTool pointers, since the address of a base part may differ from
    // that of the whole object.
    EXPECT_EQ(manager->getTool(1), static_cast<awTool*>(tool));
    EXPECT_EQ(std::wstring(tool->getToolNameString().asWChar()), L"TpMM");
    EXPECT_NE(TpToolLink::sTool<TpMarkingMenuRole>(eToolMarkingMenu)->getMM(6), nullptr);
    // The brush library reaches the command table.
    std::uint32_t command = 0;
    EXPECT_TRUE(TpMarkingMenuLink::sGetBrushMMCmdId(0, command));
    EXPECT_EQ(command, 514u);
    // The manager, the registrations and the menu link are global, so they are undone here for the
    // tests that follow. With the manager gone, sTool() has to return null rather than a stale
    // pointer.
    TpSketchToolManager::sDestroyInstance();
    TpSketchToolManager::sUnregisterAll();
    TpMarkingMenuLink::sInstall(nullptr);
    EXPECT_EQ(TpMM::sTool(), nullptr);
}

TEST_F(TpMMTest, ADamagedFileAtStartKeepsWhatItGaveAndTheFactoryMenusForTheRest)
{
    TpMM::sRegister();
    TpApplication* app = TpApplication::theOne();
    const std::string folder = tmp.path() + "/" + app->preferencePath().path().asUTF8();
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/LagoonMMDefinition.xml";
    // MM0 is complete, with one command and its own tooltip, while the text breaks off inside the
    // first command of MM1. The test can so tell what is kept from what is replaced.
    const std::string damaged = R"(<LagoonMMDefinition version="1.1"><MM name="MM0"><MMTooltip value="Mine"/>)"
                                R"(<MMCmd value="541"/></MM><MM name="MM1"><MMCmd value="5)";
    ASSERT_TRUE(awTest::writeFile(file, damaged));
    // The result is false for the file as a whole, although MM0 was read and is kept. The damaged
    // text must then be found byte for byte under the name with ".bad".
    EXPECT_FALSE(app->readLagoonPreferences());
    EXPECT_EQ(awTest::readFile(file + ".bad"), damaged);
    LoggingMM tool;
    ASSERT_EQ(tool.menuCount(), 7);
    EXPECT_EQ(tool.getMMenu(0)->markingMenu()->cmdAtCompass(6), 541);
    // Nothing of the half-read MM1 may remain: all eight ids are the factory ones, and so is its
    // tooltip "Brushes" below.
    EXPECT_EQ(compassCommands(tool.getMMenu(1)), (std::vector<int>{517, 514, 516, 505, 509, 510, 513, 511}));
    EXPECT_EQ(std::wstring(TpLagoonMMData::sGet(L"MM0").tooltip().asWChar()), L"Mine");
    EXPECT_EQ(std::wstring(TpLagoonMMData::sGet(L"MM1").tooltip().asWChar()), L"Brushes");
}

TEST_F(TpMMTest, ADefinitionWithoutEightIdsGivesItsFactoryMenuInItsOwnPlace)
{
    // Only MM2 is stored, and without commands (a look-up made it).
    (void)TpLagoonMMData::sGet(L"MM2");
    LoggingMM tool;
    ASSERT_EQ(tool.menuCount(), 7);
    // Menus are found by index, so a definition that cannot be used must be replaced in place. If
    // it were skipped, MM3's ids would move up to index 2 and each later menu would be off by one.
    EXPECT_EQ(compassCommands(tool.getMMenu(2)), (std::vector<int>{558, 556, 570, 557, 566, 560, 584, 562}));
    EXPECT_EQ(compassCommands(tool.getMMenu(3)), (std::vector<int>{589, 506, 503, 539, 534, 538, 537, 535}));
    EXPECT_NE(tool.getMM(6), nullptr);
    // Saving keeps menu 2 as MM2, now a full definition that the file takes.
    tool.saveMMToLagoonData();
    EXPECT_EQ(TpLagoonMMData::sGet(L"MM2").cmds()[0], 558u);
    EXPECT_EQ(std::wstring(TpLagoonMMData::sGet(L"MM2").name().asWChar()), L"MM2");
}

TEST_F(TpMMTest, ALagoonResetChangesTheDefinitionsNotTheMenus)
{
    LoggingMM tool;
    const std::uint32_t mine[8] = {541, 541, 541, 541, 541, 541, 541, 541};
    TpLagoonMMData::sGet(L"MM0").setCmds(mine);
    // With false the menus are rebuilt from the definitions in memory, which brings 541 into menu
    // 0 before the reset is tried.
    tool.setupAllMenus(false);
    EXPECT_EQ(tool.getMMenu(0)->markingMenu()->cmdAtCompass(6), 541);
    // Resets the stored definitions alone: MM0 starts with 500 again while the menu on the tool
    // still holds 541. The menus follow only with resetMMsToFactoryDefaults().
    awPersistentData::reset(TpMM::kResetLagoon);
    EXPECT_EQ(TpLagoonMMData::sGet(L"MM0").cmds()[0], 500u);
    EXPECT_EQ(tool.getMMenu(0)->markingMenu()->cmdAtCompass(6), 541);
    tool.resetMMsToFactoryDefaults();
    EXPECT_EQ(tool.getMMenu(0)->markingMenu()->cmdAtCompass(6), 500);
}

TEST_F(TpMMTest, DeletedCustomBrushesGiveWayToThePencil)
{
    addCustomBrush(10004);
    LoggingMM tool;
    auto* menu = dynamic_cast<TpMarkingMenu*>(tool.getMMenu(1));
    // Puts the custom brush at compass position 4 of menu 1, so that isCommandUsed() finds it.
    menu->setIcon(4, 10004);
    EXPECT_TRUE(tool.isCommandUsed(10004));
    customBrushes.clear();
    TpMMControls::sDelDIY(10004);
    // Called after the brush and its table row are gone, so the tool has to work from the ids in
    // its menus. The place of 10004 goes to 514 instead of being left empty.
    tool.notifyAllCustomBrushesDeleted();
    EXPECT_EQ(menu->markingMenu()->cmdAtCompass(4), 514);
    EXPECT_FALSE(tool.isCommandUsed(10004));
}

TEST_F(TpMMTest, ARenamedCustomBrushShowsItsNewNameWhereverItIs)
{
    addCustomBrush(10004);
    LoggingMM tool;
    auto* menu = dynamic_cast<TpMarkingMenu*>(tool.getMMenu(1));
    menu->setIcon(4, 10004);
    // The same brush now stands in two places of one menu, so the update must go on after its
    // first match.
    menu->setIcon(0, 10004);
    TpMMControls::CustomBrushMMData renamed = customBrushes[10004];
    renamed.name = L"Renamed";
    // Both the brush list and the data passed to the tool carry the new name, so any look-up made
    // during the notification agrees with its argument.
    customBrushes[10004] = renamed;
    tool.notifyCustomBrushChanged(renamed);
    for (int c : {4, 0}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(std::wstring(menu->item(c)->textId().asWChar()), L"Renamed");
        EXPECT_EQ(std::wstring(menu->markingMenu()->itemAtCompass(c)->tooltip().asWChar()), L"Renamed");
    }
    // A neighbour that is not the renamed brush must keep its command.
    EXPECT_EQ(menu->markingMenu()->cmdAtCompass(6), 517);
}

TEST_F(TpMMTest, MenuStateFollowsTheMenuManagersTests)
{
    LoggingMM tool;
    tool.menusEnabled = false;
    const std::uint32_t ids[8] = {532, 534, 535, 537, 538, 539, 544, 0};
    TpMarkingMenu menu(nullptr, ids);
    // A void pointer forgets its type, so it must hold the address of the awMarkingMenu part for a
    // cast back to that type to be valid. Hence the step through awMarkingMenu before the cast to
    // void.
    tool.checkMMState(static_cast<void*>(static_cast<awMarkingMenu*>(&menu)));
    EXPECT_EQ(menu.markingMenu()->itemAtCompass(6)->selectionState(), awMarkItem::eNormal);  // undo
    // The remaining six commands depend on menuTest(), which answers false here, so each one is
    // disabled. Undo, at position 6, does not depend on it.
    for (int c : {4, 2, 8, 0, 10, 12})
        EXPECT_EQ(menu.markingMenu()->itemAtCompass(c)->selectionState(), awMarkItem::eDisabled) << c;
    // The last id is 0, which creates no item, so checkMMState() must cope with a null entry in
    // the menu.
    EXPECT_EQ(menu.markingMenu()->itemAtCompass(14), nullptr);
}

// --- Dispatch

TEST_F(TpMMTest, CommitsPendingEditsOutsideTheExemptCommands)
{
    // These commands leave a pending edit open. For every other id tried, known or not, the edit
    // must be committed before anything else happens, so a new command belongs in this set only if
    // it may run in the middle of an edit.
    const std::set<int> exempt = {500, 501, 504, 513, 532, 533, 534, 535, 538, 539, 541, 542, 543, 559, 574,
                                  575, 576, 577, 578, 579, 580, 581, 582, 583, 585, 587, 682};
    std::vector<int> ids;
    for (int id = 490; id <= 700; ++id)
        ids.push_back(id);
    ids.push_back(10000);
    ids.push_back(10001);
    for (int id : ids) {
        SCOPED_TRACE(id);
        LoggingMM tool;
        tool.OnMMCmd(id);
        // Looks at the first entry, not just for its presence: a commit that came after the action
        // would be too late. Command 500 logs "record ActualSize" first and so counts as not
        // committed.
        const bool committed = !tool.log.empty() && tool.log.front() == "exitProblemModes";
        EXPECT_EQ(committed, exempt.count(id) == 0);
    }
}

TEST_F(TpMMTest, DispatchTable)
{
    // Each row gives a command, the state it starts from and the full log expected, so an extra,
    // missing or reordered call fails. Commands that depend on state have several rows: 541 adds
    // "activate 0" normally but not while flood fill is active.
    const struct {
        int id;
        int currentTool;
        bool floodFill;
        const char* log;
    } cases[] = {
        {0, 0, false, ""},
        {-5, 0, false, ""},
        {10001, 0, false, "exitProblemModes|record ChangeBrush(10001)|activate 0|refocus"},
        {509, 0, false, "exitProblemModes|record ChangeBrush(5)|activate 0|refocus"},
        {522, 0, false, "exitProblemModes|record ChangeBrush(12)|activate 6|refocus"},
        {500, 0, false, "record ActualSize"},
        {502, 0, false, "exitProblemModes|deactivateShapeTools|exitModalessTools|activate 5"},
        {504, 0, false, "record DisplayEditors|refocus"},
        {505, 8, false, "exitProblemModes|record LastBrush(false)|activate 0"},
        {505, 6, false, "exitProblemModes|record LastBrush(true)|activate 6"},
        {507, 0, false, "exitProblemModes|deactivateShapeTools|exitModalessTools|menu SelectAll"},
        {535, 0, false, "menu Copy"},
        {536, 0, false, "exitProblemModes|menu SelectAll|menu CopyMerged"},
        {541, 0, false, "record FileNew|activate 0"},
        {541, 6, true, "record FileNew"},
        {564, 0, false, "exitProblemModes|record ChangeColor|notifyBrushChanged|activateBrushOrFillTool|refocus"},
        {576, 0, false, "record Nub(100)"},
        {582, 0, false, "record Nub(101)"},
        {585, 0, false, "record FileNext"},
        {604, 0, false, "exitProblemModes|guide 13"},
        {606, 0, false, "exitProblemModes|menu XSymmetry"},
        {607, 15, false, "exitProblemModes|menu YSymmetry|activateBrushOrFillTool"},
        {532, 0, false, "record Undo|toolsAfterUndo"},
        {533, 0, false, "record Redo|toolsAfterRedo"},
        {559, 0, false, "record DisplayEditors|refocus"},
        {622, 0, false, "exitProblemModes|record DisplayEditors|refocus"},
        {587, 0, false, "record FilePrev"},
        {552, 0, false, "exitProblemModes|menu ImageMirror"},
        {609, 0, false, "exitProblemModes|shape 18"},
        {612, 0, false,
         "exitProblemModes|deactivateFillBrush|deactivateEllipseRulerTools|deactivateShapeTools|activate 0|"
         "onToolChanged 0 on"},
        {617, 0, false, "exitProblemModes|layer 617"},
        {590, 0, false, "exitProblemModes|layer 590"},
        {682, 0, false, "showNotifications"},
        {683, 0, false, "exitProblemModes|layer 683"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        LoggingMM tool;
        tool.currentTool = c.currentTool;
        // Fixed at 6 for all rows, which makes the two rows of 505 differ: with tool 6 current the
        // action toggles and 6 is activated, while with tool 8 current it does not toggle and 0 is
        // activated.
        tool.selectedBrushTool = 6;
        tool.floodFill = c.floodFill;
        tool.OnMMCmd(c.id);
        EXPECT_EQ(tool.logged(), c.log);
    }
}

// New and Open from the lagoon take up the brush for the new drawing; when the drawing shown
// stays (a question or chooser cancelled, a file that did not open), its tool stays too, and with
// it a selection the tool switch would have ended.
TEST_F(TpMMTest, NewAndOpenTakeUpTheBrushOnlyForANewDrawing)
{
    const struct {
        int id;
        bool closes;
        bool floodFill;
        const char* log;
    } cases[] = {
        {541, true, false, "record FileNew|activate 0"},
        {541, false, false, "record FileNew"},
        {541, true, true, "record FileNew"},
        {542, true, false, "record OpenFile|activate 0"},
        {542, false, false, "record OpenFile"},
        {542, true, true, "record OpenFile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << (c.closes ? " closes" : " keeps") << (c.floodFill ? " fill" : ""));
        LoggingMM tool;
        // A tool other than 0, so "activate 0" in the log stands for a real change of tool, and
        // its absence means that tool 15 stays.
        tool.currentTool = 15;
        tool.floodFill = c.floodFill;
        tool.fileCommandClosesDrawing = c.closes;
        tool.OnMMCmd(c.id);
        EXPECT_EQ(tool.logged(), c.log);
    }
}

TEST_F(TpMMTest, ColoursAreTheNearestFloats)
{
    // The channels are written as fractions of 255 in float arithmetic, so 160 gives 160/255,
    // about 0.627. Row 584 is the one with an alpha of 0.
    const struct {
        int id;
        PaintColor colour;
    } cases[] = {
        {564, {1.0f, 160.0f / 255.0f, 0.0f, 1.0f}},
        {573, {0.1f, 0.1f, 0.1f, 1.0f}},
        {565, {0.9f, 0.9f, 0.9f, 1.0f}},
        {584, {0.0f, 0.0f, 0.0f, 0.0f}},
        {633, {1.0f, 188.0f / 255.0f, 8.0f / 255.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        LoggingMM tool;
        tool.OnMMCmd(c.id);
        EXPECT_EQ(tool.lastColour, c.colour);
    }
}

TEST_F(TpMMTest, ACommandNeverRunsInsideAnother)
{
    LoggingMM tool;
    tool.reenterWith = 541;
    // Recording the action of 500 calls OnMMCmd(541) from within. A single entry in the log shows
    // that the inner command was dropped, not queued for later.
    tool.OnMMCmd(500);
    EXPECT_EQ(tool.logged(), "record ActualSize");
    // The flag is down again afterwards.
    tool.reenterWith = 0;
    tool.OnMMCmd(501);
    EXPECT_EQ(tool.logged(), "record ActualSize|record ZoomToFit");
}

TEST_F(TpMMTest, SandboxedPreviousAndNextDoNothing)
{
    LoggingMM tool;
    tool.sandboxed = true;
    // Without the sandbox these two ids record FileNext and FilePrev. Inside it they must return
    // before recording or calling anything else.
    tool.OnMMCmd(585);
    tool.OnMMCmd(587);
    EXPECT_EQ(tool.logged(), "");
}

TEST_F(TpMMTest, MenuManagerCommandsRunWithoutAMenuManager)
{
    // The test rests on this: with a menu manager present, the loop below would not reach the null
    // case.
    ASSERT_EQ(TpApplication::theOne()->menuManager(), nullptr);
    for (int id : {507, 508, 534, 535, 536, 537, 538, 539, 540, 544, 545, 546, 547, 548, 549, 550, 551, 552, 553,
                   554, 555, 606, 607}) {
        SCOPED_TRACE(id);
        LoggingMM tool;
        tool.realMenus = true;
        tool.OnMMCmd(id);
        // Menu calls leave no entry here because they go to the base class. What is checked is
        // that each command returns without a menu manager and does not switch back to the brush
        // or fill tool.
        for (const std::string& entry : tool.log)
            EXPECT_EQ(entry.find("activateBrushOrFillTool"), std::string::npos);
    }
    LoggingMM tool;
    tool.realMenus = true;
    const std::uint32_t ids[8] = {534, 0, 0, 0, 0, 0, 0, 0};
    TpMarkingMenu menu(nullptr, ids);
    tool.checkMMState(static_cast<void*>(static_cast<awMarkingMenu*>(&menu)));
    // With no menu manager to ask, the item for 534 keeps its normal state instead of being
    // disabled.
    EXPECT_EQ(menu.markingMenu()->itemAtCompass(6)->selectionState(), awMarkItem::eNormal);
}

TEST_F(TpMMTest, TheRealRecordHandsTheActionToThePlaybackManager)
{
    // A plain TpMM, because LoggingMM replaces the very record() that this test is about.
    TpMM tool(nullptr, nullptr);
    awPlaybackManager* playback = awPlaybackManager::instance();
    playback->startRecording();
    tool.OnMMCmd(10001);
    playback->stopRecording();
    ASSERT_EQ(playback->getActions().numItems(), 1);
    auto* brush = dynamic_cast<TpChangeBrushAction*>(playback->getActions().at(0));
    ASSERT_NE(brush, nullptr);
    // A custom brush id reaches the action unchanged, unlike 509, which the dispatch table shows
    // turning into brush 5.
    EXPECT_EQ(brush->brushId(), 10001u);
    playback->startRecording();  // drops the recording
}

// Each user file found damaged at start goes to the first free name of "NAME.bad", "NAME.bad-2",
// ..., never over what holds one of those names (an older copy, a folder, a FIFO); with every
// name taken it stays where it is and quit never writes over it.
TEST_F(TpMMTest, ADamagedUserFileGoesToAFreeNameAndIsNeverWrittenOver)
{
    TpMM::sRegister();
    TpApplication* app = TpApplication::theOne();
    const std::string folder = tmp.path() + "/" + app->preferencePath().path().asUTF8();
    const struct {
        const char* file;
        std::string damaged;
        // The store function that belongs to the file, kept as a member pointer so that one loop
        // can run the quit step for all four kinds.
        bool (TpApplication::*store)() const;
    } kinds[] = {
        {"userPreferences.xml", "\x01\x02garbage", &TpApplication::storeUserPreferences},
        {"ferloPresets.xml", "<ferloPresets version=\"1.2\"><ferlo name=\"Custom_001\"><color r=\"1\"",
         &TpApplication::storeMarkerColorPreferences},
        {"brushPresets.xml", "<?xml version=\"1.0\"?><brushPresets version=\"1.3\"><groups><group name=\"cut",
         &TpApplication::storeBrushPreferences},
        {"LagoonMMDefinition.xml", R"(<LagoonMMDefinition version="1.1"><MM name="MM0"><MMCmd value="5)",
         &TpApplication::storeLagoonPreferences},
    };
    enum Taken { eFile, eFolder, eFifo };
    const struct {
        const char* name;
        std::vector<std::pair<std::string, Taken>> taken; // suffixes taken before the start
        std::string keptAs;                                // empty: not moved
    } cases[] = {
        {"free name", {}, ".bad"},
        {".bad a file", {{".bad", eFile}}, ".bad-2"},
        {".bad a folder", {{".bad", eFolder}}, ".bad-2"},
        {".bad a FIFO", {{".bad", eFifo}}, ".bad-2"},
        {".bad and .bad-2 taken", {{".bad", eFile}, {".bad-2", eFifo}}, ".bad-3"},
        {"every name taken", {}, ""},
    };
    const std::string older = "an older damaged copy\n";
    for (const auto& kind : kinds) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kind.file) + ": " + c.name);
            // Starts every case from an empty folder. A ".bad" file left by the case before would
            // take a name and shift the expected suffix.
            std::filesystem::remove_all(folder);
            std::filesystem::create_directories(folder);
            const std::string file = folder + "/" + kind.file;
            ASSERT_TRUE(awTest::writeFile(file, kind.damaged));
            std::vector<std::pair<std::string, Taken>> taken = c.taken;
            // An empty keptAs marks the case in which no name is free. Its list is built here
            // because its length depends on kMoveAsideNames.
            if (c.keptAs.empty()) {
                taken.push_back({".bad", eFolder});
                // Counts up to and including kMoveAsideNames, so together with plain ".bad" every
                // candidate is taken. Odd numbers become FIFOs and even ones files: ".bad-2" is a
                // file, ".bad-3" a FIFO.
                for (int n = 2; n <= awOS::kMoveAsideNames; ++n)
                    taken.push_back({".bad-" + std::to_string(n), n % 2 ? eFifo : eFile});
            }
            for (const auto& [suffix, what] : taken) {
                const std::string name = file + suffix;
                if (what == eFile) {
                    ASSERT_TRUE(awTest::writeFile(name, older));
                } else if (what == eFolder) {
                    ASSERT_TRUE(std::filesystem::create_directory(name));
                    // The file inside shows later that the folder was neither replaced nor
                    // emptied.
                    ASSERT_TRUE(awTest::writeFile(name + "/inside", older));
                } else {
                    // Nothing writes to this FIFO, so opening it for reading could block for good.
                    // The check further down therefore tests its type and does not read it.
                    ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0);
                }
            }
            (void)awPersistentDataIO::sTakeNotices();
            (void)app->loadPersistentData();
            // The notices were also taken just before the load, which dropped any older ones. The
            // single notice expected here thus belongs to this load, and the three preference
            // files that are absent from the folder must not add their own.
            const std::vector<awString::IString> notices = awPersistentDataIO::sTakeNotices();
            ASSERT_EQ(notices.size(), 1u);
            const std::string notice = notices[0].asUTF8();
            EXPECT_NE(notice.find("\"" + file + "\""), std::string::npos) << notice;
            // Whatever held a name before holds it still.
            for (const auto& [suffix, what] : taken) {
                const std::string name = file + suffix;
                if (what == eFile) {
                    EXPECT_EQ(awTest::readFile(name), older) << name;
                } else if (what == eFolder) {
                    EXPECT_EQ(awTest::readFile(name + "/inside"), older) << name;
                } else {
                    EXPECT_TRUE(std::filesystem::is_fifo(name)) << name;
                }
            }
            if (!c.keptAs.empty()) {
                EXPECT_EQ(awTest::readFile(file + c.keptAs), kind.damaged);
                EXPECT_NE(notice.find("kept as \"" + file + c.keptAs + "\""), std::string::npos) << notice;
                // Quit writes a new file in its place, and the kept one stays.
                EXPECT_TRUE((app->*kind.store)());
                EXPECT_TRUE(std::filesystem::is_regular_file(file));
                EXPECT_EQ(awTest::readFile(file + c.keptAs), kind.damaged);
            } else {
                EXPECT_NE(notice.find("could not be moved aside"), std::string::npos) << notice;
                EXPECT_NE(notice.find("nothing is written over it"), std::string::npos) << notice;
                // Quit leaves it as it is.
                EXPECT_FALSE((app->*kind.store)());
                EXPECT_EQ(awTest::readFile(file), kind.damaged);
            }
        }
    }
}

} // namespace
