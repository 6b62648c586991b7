/*
 * Drives the tool manager with fake tools that count their calls, on a canvas whose controller
 * sends real pen samples. The factories are registered first, the first call for the instance
 * builds the tools, and registration is refused from then on. A test then sets what a fake claims
 * to have pending, calls the manager and reads the counters, the current tool and the emitted
 * samples. The registrations, the instance, the installed links and the build record are static,
 * so they are reset between tests.
 */
#include "TpSketchToolManager.h"
#include "TpTool.h"

#include "FakeToolLink.h"
#include "ToolsTestSupport.h"

#include "TpBrushLink.h"
#include "TpBrushPresets.h"
#include "TpPanelLink.h"
#include "TpSnapTool.h"

#include "awRTBSignalClient.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sketch_tool_manager_test {
// What the factories were handed and built, in order.
struct Built {
    std::vector<int> order;
    std::map<int, TpSketchToolManager::FactoryArgs> args;
};
// The factories are plain functions that capture nothing, so what they record has to live where
// they can all reach it. SetUp replaces it with an empty record.
Built& built()
{
    static Built s_built;
    return s_built;
}

// A canvas tool of one row: on and off through init and exit, every call counted.
class FakeTool : public TpTool {
public:
    // The hotkey numbers are not tool ids: hotkey 1 belongs to tool 9, 2 to tool 5 and 3 to tool
    // 4. The tests below that press hotkey 2 therefore expect tool 5.
    FakeTool(TpSketchToolManager* manager, int id) : TpTool(manager), m_id(id)
    {
        if (id == 9)
            m_hotkey = 1;
        if (id == 5)
            m_hotkey = 2;
        if (id == 4)
            m_hotkey = 3;
    }
    bool init() override
    {
        ++inits;
        // Noted during the call, because the manager lets redraws go again before it returns and a
        // test could not see the block afterwards.
        redrawBlockedAtInit = TpZazevaDeroController::currentZazevaDeroController() &&
                              TpZazevaDeroController::currentZazevaDeroController()->isRedrawBlocked();
        setActive();
        return true;
    }
    // The comma operators count the exit and switch the tool off before the result, which is
    // always true.
    bool exit() override { return ++exits, setInActive(), true; }
    int getToolName() const override { return m_id; }
    awString::IString getToolNameString() const override { return awString::IString(L"FakeTool"); }
    // These are the five ids for which the factory below makes a FakeShapeTool; the two lists have
    // to agree.
    bool isShapeTool() const override { return m_id == 17 || m_id == 18 || m_id == 19 || m_id == 20 || m_id == 24; }
    void setExecuting(bool on) { m_executing = on; }
    void DoCursor(float, float) override { ++cursorShows; }

    int inits = 0, exits = 0, cursorShows = 0;
    bool redrawBlockedAtInit = false;

private:
    int m_id;
};

// The rectangle, lasso and crop tools.
class FakeSelectTool final : public FakeTool, public NullSelectTool {
public:
    FakeSelectTool(TpSketchToolManager* manager, int id) : FakeTool(manager, id), NullSelectTool(id) {}
    int getToolName() const override { return FakeTool::getToolName(); }
    bool isRegionSelected() override { return regionSelected; }
    bool isReadyToTransform() override { return readyToXform; }
    bool isReadyToUpdate() override { return readyToUpdate; }
    bool isCropRegionSelected() override { return cropRegion; }
    void commitTransformCrop() override { ++crops; }
    void BakeDown() override { ++bakes; }
    void preserveState() override { ++preserves; }
    bool restoreState() override { return ++restores, restoreAnswer; }
    void clearState() override { ++clears; }
    void refreshProxyImage() override { ++proxyRefreshes; }
    // A floating selection the tool can give as shown.
    bool getFloatingPixels(FloatingPixels&) override { return readyToXform && floatsAsShown; }

    // Clears what this class adds. The init, exit and cursor counts of FakeTool run on.
    void reset()
    {
        regionSelected = readyToXform = readyToUpdate = cropRegion = restoreAnswer = floatsAsShown = false;
        bakes = crops = preserves = restores = clears = proxyRefreshes = 0;
    }
    bool regionSelected = false, readyToXform = false, readyToUpdate = false, cropRegion = false;
    bool restoreAnswer = false, floatsAsShown = false;
    int bakes = 0, crops = 0, preserves = 0, restores = 0, clears = 0, proxyRefreshes = 0;
};

class FakeTransformTool final : public FakeTool, public TpTransformLayerRole {
public:
    using FakeTool::FakeTool;
    int getToolName() const override { return FakeTool::getToolName(); }
    bool isReadyToTransform() override { return ready; }
    void BakeDown() override { ++bakes; }
    void onRedo(const TpTransformLayerCommand&) override {}
    void onUndo(const TpTransformLayerCommand&) override {}
    void updateTextLayerOffset(int) override {}
    void onStart(TpTransformLayerAction*) override {}
    void onDown(float, float) override {}
    void onDrag(float, float) override {}
    void onUp(float, float) override {}
    void onFinish() override {}
    bool ready = false;
    int bakes = 0;
};

// Baking and committing are counted apart, since the manager ends a polyline in one way or the
// other depending on the call.
class FakeShapeTool final : public FakeTool, public TpShapeToolRole {
public:
    using FakeTool::FakeTool;
    int getToolName() const override { return FakeTool::getToolName(); }
    bool isOn() const override { return isActive(); }
    void OnPenDown(const TpPenEvent&) override {}
    void OnPenDrag(const TpPenEvent&) override {}
    bool isReady() override { return ready; }
    void BakeDown() override { ++bakes; }
    void commitPolyline() override { ++commits; }
    bool ready = false;
    int bakes = 0, commits = 0;
};

class FakeWarpTool final : public FakeTool, public TpWarpRole {
public:
    using FakeTool::FakeTool;
    int getToolName() const override { return FakeTool::getToolName(); }
    bool isReady() override { return ready; }
    void bakeDown() override { ++bakes; }
    void onRedo(const TpWarpCommand&) override {}
    void onUndo(const TpWarpCommand&) override {}
    void onStart(TpWarpAction*) override {}
    void onDown(float, float) override {}
    void onDrag(float, float) override {}
    void onUp(float, float) override {}
    void onFinish() override {}
    TpWarpEngineRole* getWarpEngine() override { return nullptr; }
    bool ready = false;
    int bakes = 0;
};

class FakeSymmetry final : public FakeTool, public TpSymmetryRole {
public:
    using FakeTool::FakeTool;
    int getToolName() const override { return FakeTool::getToolName(); }
    bool init() override { return FakeTool::init(); }
    bool isInitialized() const override { return isActive(); }
    void updateSymmetry(bool) override {}
};

// Records the id and the arguments before building, so the record follows the order in which the
// manager asks. No test deletes the returned tool.
template <class Tool>
awTool* make(const TpSketchToolManager::FactoryArgs& args, int id)
{
    built().order.push_back(id);
    built().args[id] = args;
    return new Tool(args.manager, id);
}

// A factory is handed only its arguments, not the row it serves, so the id is baked in as a
// template parameter. Id 8, for example, becomes a FakeSelectTool that answers 8 as its name.
template <int Id>
awTool* factory(const TpSketchToolManager::FactoryArgs& args)
{
    if constexpr (Id == 2 || Id == 8 || Id == 16)
        return make<FakeSelectTool>(args, Id);
    else if constexpr (Id == 4)
        return make<FakeTransformTool>(args, Id);
    else if constexpr (Id == 17 || Id == 18 || Id == 19 || Id == 20 || Id == 24)
        return make<FakeShapeTool>(args, Id);
    else if constexpr (Id == 23)
        return make<FakeWarpTool>(args, Id);
    else if constexpr (Id == 15)
        return make<FakeSymmetry>(args, Id);
    else
        return make<FakeTool>(args, Id);
}

// Ids 10, 12 and 21 have no row and are left out. The map is walked by rising id, which is not the
// table's order, so the build order seen later cannot simply be the order of registration.
void registerEveryRow()
{
    const std::map<int, TpSketchToolManager::Factory> factories = {
        {0, factory<0>},
        {1, factory<1>},
        {2, factory<2>},
        {3, factory<3>},
        {4, factory<4>},
        {5, factory<5>},
        {6, factory<6>},
        {7, factory<7>},
        {8, factory<8>},
        {9, factory<9>},
        {11, factory<11>},
        {13, factory<13>},
        {14, factory<14>},
        {15, factory<15>},
        {16, factory<16>},
        {17, factory<17>},
        {18, factory<18>},
        {19, factory<19>},
        {20, factory<20>},
        {22, factory<22>},
        {23, factory<23>},
        {24, factory<24>},
    };
    for (const auto& [id, f] : factories)
        ASSERT_TRUE(TpSketchToolManager::sRegisterTool(id, f)) << id;
}

// A guide that counts its terminations.
class FakeGuide final : public TpSnapTool {
public:
    int getInterpType() const override { return 0; }
    void snapTo(float&, float&) const override {}
    // Deactivates itself as well as counting, so that the manager's call leaves no active guide
    // behind.
    void terminate() override
    {
        ++terminations;
        deactivate();
    }
    bool OnPenDown(const TpPenEvent&) override { return false; }
    bool OnPenDrag(const TpPenEvent&) override { return false; }
    int terminations = 0;
};

// The lagoon under a settable region, the tool palette's and the lagoon's notifications.
class LagoonPanels final : public TpPanelLink {
public:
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
    // Keeps every position it is asked about, which lets a test check how the manager rounds the
    // pen.
    bool isPenOverLagoon(int x, int y) override
    {
        asked.push_back({x, y});
        return overLagoon;
    }
    void onToolChanged(int id, bool on) override { toolChanges.push_back({id, on}); }
    bool overLagoon = false;
    std::vector<std::pair<int, int>> asked;
    std::vector<std::pair<int, bool>> toolChanges;
};

// Counts the samples emitted on a pen signal.
class PenCounter : public awRTB::SignalClient {
public:
    void listen(awRTB::SignalArg<const TpPenEvent&>& signal)
    {
        signal.connect(*this, [this](const TpPenEvent& e) { events.push_back(e); });
    }
    std::vector<TpPenEvent> events;
};
} // namespace sketch_tool_manager_test
using namespace sketch_tool_manager_test;

class TpSketchToolManagerTest : public ToolCanvasFixture {
public:
    void SetUp() override
    {
        makeCanvas(800, 600);
        built() = Built();
        // The registrations are static too, and a row filled by an earlier test would be built
        // here as well.
        TpSketchToolManager::sUnregisterAll();
    }
    // The manager goes while its canvas is still there. The panel link and the guide are then
    // cleared because tests install locals, which must not be reached from the next test.
    void TearDown() override
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        TpPanelLink::sInstall(nullptr);
        TpSnapTool::deactivate();
        ToolCanvasFixture::TearDown();
    }
    // Registration has to come before the first call for the instance, which builds the tools.
    TpSketchToolManager* all()
    {
        registerEveryRow();
        return TpSketchToolManager::instance();
    }
    // Null when the tool is absent or of another kind. The baking test relies on this to find out
    // which kind an id has.
    template <class Tool>
    Tool* tool(int id)
    {
        return dynamic_cast<Tool*>(TpSketchToolManager::instance()->getTool(id));
    }
    int current() { return TpSketchToolManager::instance()->currentTool()->getToolName(); }
};

// Also checks what each factory is handed, what is on straight after building, and that the
// manager installs itself as the tool link and takes itself out again when destroyed.
TEST_F(TpSketchToolManagerTest, BuildsTheRegisteredRowsInTableOrder)
{
    EXPECT_FALSE(TpSketchToolManager::sRegisterTool(10, factory<0>)); // no row
    TpSketchToolManager* manager = all();
    EXPECT_TRUE(TpSketchToolManager::inited());
    EXPECT_FALSE(TpSketchToolManager::sRegisterTool(0, factory<0>)); // built already

    std::vector<int> table;
    for (int row = 0; row < TpSketchToolManager::kRowCount; ++row)
        table.push_back(TpSketchToolManager::sToolTable()[row].id);
    // Compared with the table itself and then with a written list, so a changed order in the table
    // is noticed as well.
    EXPECT_EQ(built().order, table);
    EXPECT_EQ(table, (std::vector<int>{0, 2, 9, 5, 3, 4, 23, 1, 8, 11, 6, 7, 13, 14, 22, 15, 16, 17, 18, 19, 20, 24}));
    for (int none : {10, 12, 21, -1, 25})
        EXPECT_EQ(manager->getTool(none), nullptr) << none;

    // The scroll tool gets the pan and zoom tool, the marking-menu tool the controller, the
    // second flood fill fills everything.
    EXPECT_EQ(built().args[3].panZoomTool, manager->getTool(5));
    EXPECT_EQ(built().args[0].panZoomTool, nullptr);
    EXPECT_EQ(built().args[1].controller, controller.get());
    EXPECT_FALSE(built().args[6].fillAll);
    EXPECT_TRUE(built().args[7].fillAll);

    EXPECT_TRUE(manager->isToolActive(0));
    EXPECT_EQ(manager->previousTool(), nullptr);
    // Tool 3 is on although tool 0 is the current one, so being active and being current are
    // different things.
    EXPECT_TRUE(manager->getTool(3)->isActive());
    EXPECT_FALSE(manager->isFakePenDown());
    EXPECT_EQ(TpToolLink::sInstalled(), manager);
    // The role and the awTool are different bases of one object and may have different addresses,
    // so the role is cast across before the two are compared.
    EXPECT_EQ(dynamic_cast<awTool*>(TpToolLink::sTool<TpSelectRole>(eToolLassoSelect)), manager->getTool(8));
    EXPECT_EQ(TpToolLink::sTool<TpSelectRole>(eToolBrush), nullptr);

    // Tool 0 is current already and must stay so without being left and entered again.
    TpSketchToolManager::activateSmudge();
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(tool<FakeTool>(0)->exits, 0);

    TpSketchToolManager::sDestroyInstance();
    EXPECT_EQ(TpToolLink::sInstalled(), nullptr);
    EXPECT_FALSE(TpSketchToolManager::inited());
}

// Every step that looks for another tool finds null here and has to pass over it. Tool 0 must come
// through untouched: one init from the start, no exit, still current.
TEST_F(TpSketchToolManagerTest, OnlyRowsZeroAndThreeLeaveEveryOtherStepWithoutATool)
{
    ASSERT_TRUE(TpSketchToolManager::sRegisterTool(0, factory<0>));
    ASSERT_TRUE(TpSketchToolManager::sRegisterTool(3, factory<3>));
    TpSketchToolManager* manager = TpSketchToolManager::instance();
    EXPECT_EQ(manager->tools().size(), 2u);
    EXPECT_EQ(manager->getTool(2), nullptr);
    PenCounter moves;
    moves.listen(manager->m_penMoveInAirSignal);

    manager->exitProblemModes(true);
    manager->commitCommand();
    manager->onUndo();
    manager->onRedo();
    manager->exitModalessTools();
    manager->deactivateShapeTools();
    manager->reactivateShapeTools();
    EXPECT_FALSE(manager->activateSelectToolIfNecessary());
    EXPECT_FALSE(manager->preserveSelectState());
    EXPECT_FALSE(manager->restoreSelectState());
    manager->clearSelectState();
    // Hotkey 2 belongs to tool 5, which was not registered, so no momentary tool may be noted.
    manager->activateHotkeyTool(2);

    EXPECT_EQ(manager->lastShapeToolId(), -1);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(manager->momentaryToolId(), -1);
    EXPECT_EQ(tool<FakeTool>(0)->exits, 0);
    EXPECT_EQ(tool<FakeTool>(0)->inits, 1);
    EXPECT_TRUE(moves.events.empty());
    EXPECT_FALSE(manager->isFloodFillActive());
    EXPECT_FALSE(manager->lineShapeToolIsActive());
}

// exitProblemModes ends whatever is pending; a save's putDownForSave only what it cannot write
// as shown: a floating selection the tool cannot give as shown, a layer transform (an open
// warp's layer holds it as shown).
TEST_F(TpSketchToolManagerTest, ExitProblemModesBakesOnlyWhatIsPending)
{
    TpSketchToolManager* manager = all();
    // pend sets up the pending state on the fakes; the two lists are the ids expected to be
    // finished by exitProblemModes and by putDownForSave.
    struct Case {
        const char* name;
        void (*pend)(TpSketchToolManagerTest&);
        std::vector<int> baked;
        std::vector<int> bakedForSave;
    };
    using F = TpSketchToolManagerTest;
    // Each tool has its own test for pending: the rectangle a region, the lasso being ready to
    // transform, the crop being ready to update. The rectangle that is only ready to transform is
    // passed over by exitProblemModes but put down for a save. With all at once a save finishes 4
    // and 8, and leaves the rectangle's region and the warp open.
    const Case cases[] = {
        {"nothing pending", [](F&) {}, {}, {}},
        {"rectangle with a region", [](F& f) { f.tool<FakeSelectTool>(2)->regionSelected = true; }, {2}, {}},
        {"rectangle ready to transform only", [](F& f) { f.tool<FakeSelectTool>(2)->readyToXform = true; }, {}, {2}},
        {"lasso ready to transform", [](F& f) { f.tool<FakeSelectTool>(8)->readyToXform = true; }, {8}, {8}},
        {"lasso floating, given as shown",
         [](F& f) { f.tool<FakeSelectTool>(8)->readyToXform = f.tool<FakeSelectTool>(8)->floatsAsShown = true; }, {8},
         {}},
        {"lasso with a region only", [](F& f) { f.tool<FakeSelectTool>(8)->regionSelected = true; }, {}, {}},
        {"crop ready to update", [](F& f) { f.tool<FakeSelectTool>(16)->readyToUpdate = true; }, {16}, {}},
        {"crop with a crop region only", [](F& f) { f.tool<FakeSelectTool>(16)->cropRegion = true; }, {}, {}},
        {"layer transform ready", [](F& f) { f.tool<FakeTransformTool>(4)->ready = true; }, {4}, {4}},
        {"polyline holding points", [](F& f) { f.tool<FakeShapeTool>(20)->ready = true; }, {20}, {}},
        {"warp ready", [](F& f) { f.tool<FakeWarpTool>(23)->ready = true; }, {23}, {}},
        {"all at once",
         [](F& f) {
             f.tool<FakeSelectTool>(2)->regionSelected = true;
             f.tool<FakeSelectTool>(8)->readyToXform = true;
             f.tool<FakeTransformTool>(4)->ready = true;
             f.tool<FakeWarpTool>(23)->ready = true;
         },
         {2, 4, 8, 23}, {4, 8}},
    };
    for (const Case& c : cases) {
        for (const bool forSave : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (forSave ? ", for a save" : ""));
            // The tools live through the whole loop, so flags and counts are cleared before each
            // run; otherwise one case would be pending in the next.
            for (int id : {2, 8, 16})
                tool<FakeSelectTool>(id)->reset();
            tool<FakeTransformTool>(4)->ready = false, tool<FakeTransformTool>(4)->bakes = 0;
            tool<FakeShapeTool>(20)->ready = false, tool<FakeShapeTool>(20)->bakes = 0,
                         tool<FakeShapeTool>(20)->commits = 0;
            tool<FakeWarpTool>(23)->ready = false, tool<FakeWarpTool>(23)->bakes = 0;
            c.pend(*this);
            if (forSave)
                manager->putDownForSave();
            else
                manager->exitProblemModes(false);
            std::vector<int> baked;
            // Walked by rising id, so the lists in the table are sorted by id and say nothing
            // about the order in which the manager finished the tools.
            for (int id : {2, 4, 8, 16, 20, 23}) {
                int bakes = 0;
                // A crop or a commit counts the same as a bake, as the question here is which
                // tools were finished and not how.
                if (auto* s = tool<FakeSelectTool>(id))
                    bakes = s->bakes + s->crops;
                else if (auto* t = tool<FakeTransformTool>(id))
                    bakes = t->bakes;
                else if (auto* p = tool<FakeShapeTool>(id))
                    bakes = p->bakes + p->commits;
                else if (auto* w = tool<FakeWarpTool>(id))
                    bakes = w->bakes;
                if (bakes > 0)
                    baked.push_back(id);
            }
            EXPECT_EQ(baked, forSave ? c.bakedForSave : c.baked);
            // Neither way of finishing may change the current tool.
            EXPECT_EQ(current(), 0);
        }
    }
}

// The rectangle's region stays pending throughout, since this call is not meant for it. The crop
// needs a crop region and the polyline needs to be ready. Both are committed and not baked, unlike
// in exitProblemModes, which leaves a mere crop region alone.
TEST_F(TpSketchToolManagerTest, CommitCommandCommitsCropAndPolylineOnly)
{
    TpSketchToolManager* manager = all();
    FakeSelectTool* crop = tool<FakeSelectTool>(16);
    FakeShapeTool* polyline = tool<FakeShapeTool>(20);
    tool<FakeSelectTool>(2)->regionSelected = true;
    manager->commitCommand();
    EXPECT_EQ(crop->crops + polyline->commits + tool<FakeSelectTool>(2)->bakes, 0);

    crop->cropRegion = true;
    polyline->ready = true;
    manager->commitCommand();
    EXPECT_EQ(crop->crops, 1);
    EXPECT_EQ(polyline->commits, 1);
    EXPECT_EQ(polyline->bakes, 0);
    EXPECT_EQ(crop->bakes, 0);
}

// Goes through the pending states one after another. Each step clears its flag and goes back to
// tool 0, or the earlier state would be found again and hide the next.
TEST_F(TpSketchToolManagerTest, UndoReentersAPendingSelectionCropOrTransform)
{
    TpSketchToolManager* manager = all();
    PenCounter moves;
    moves.listen(manager->m_penMoveInAirSignal);
    const int slot = PaintCore.GetCurrentLayerStack();

    // Nothing pending: no switch, no synthetic move.
    manager->onUndo();
    manager->onRedo();
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(moves.events.empty());
    EXPECT_FALSE(PaintCore.InProxy(slot));

    // A selection ready to transform: made current with redraws held back, one proxy begun.
    FakeSelectTool* select = tool<FakeSelectTool>(2);
    select->readyToXform = true;
    ASSERT_FALSE(controller->isRedrawBlocked());
    manager->onUndo();
    EXPECT_EQ(current(), 2);
    // Seen from inside init the redraws were blocked, and on the next line they are free again, so
    // the block covers the switch and does not outlast the call.
    EXPECT_TRUE(select->redrawBlockedAtInit);
    EXPECT_FALSE(controller->isRedrawBlocked());
    EXPECT_TRUE(PaintCore.InProxy(slot));
    EXPECT_EQ(select->proxyRefreshes, 1);
    manager->onRedo(); // already in proxy mode: none begun again
    EXPECT_EQ(select->proxyRefreshes, 1);
    EXPECT_TRUE(moves.events.empty());
    // The fake never ends the proxy it causes, so the test does. The next step would otherwise
    // start inside one, and the crop's check for no proxy would fail.
    PaintCore.EndProxy(slot);
    select->readyToXform = false;

    // The lasso when the rectangle has nothing.
    manager->activateTool(0);
    tool<FakeSelectTool>(8)->readyToXform = true;
    manager->onUndo();
    EXPECT_EQ(current(), 8);
    PaintCore.EndProxy(slot);
    tool<FakeSelectTool>(8)->readyToXform = false;

    // A crop ready to update: current, and the view repainted without damage.
    manager->activateTool(0);
    tool<FakeSelectTool>(16)->readyToUpdate = true;
    // Taken as a baseline, because earlier switches may have repainted too. The crop must add
    // exactly one repaint.
    const int repaints = repainter->fullRepaints;
    manager->onRedo();
    EXPECT_EQ(current(), 16);
    EXPECT_EQ(repainter->fullRepaints, repaints + 1);
    EXPECT_FALSE(PaintCore.InProxy(slot));
    tool<FakeSelectTool>(16)->readyToUpdate = false;

    // A layer transform ready: current, and one synthetic move for its hover state.
    tool<FakeTransformTool>(4)->ready = true;
    manager->onUndo();
    EXPECT_EQ(current(), 4);
    // The counter was never cleared, so the one event also proves that the selection, lasso and
    // crop steps sent no synthetic move.
    EXPECT_EQ(moves.events.size(), 1u);
}

// Presses and releases come in pairs here: a repeated press or release must be swallowed, and a
// release must always match a press, even one that was held back over the lagoon.
TEST_F(TpSketchToolManagerTest, FakePenSamplesAtTheCursorOncePerPress)
{
    TpSketchToolManager* manager = all();
    LagoonPanels panels;
    TpPanelLink::sInstall(&panels);
    PenCounter downs, ups, moves, lagoonMoves;
    downs.listen(manager->m_fakePenDownSignal);
    ups.listen(manager->m_fakePenUpSignal);
    moves.listen(manager->m_penMoveInAirSignal);
    lagoonMoves.listen(manager->m_penMoveOverLagoonSignal);
    // A real move leaves the position for the fake pen to use. Its pressure of 0.7, modifier 1 and
    // tablet device are there to differ from what a fake sample carries: 0, none and mouse. The
    // move itself is then cleared from the counter.
    controller->penMoveInView(TpPenEvent(30.4f, 40.6f, 0.7f, 1u, TpPenEvent::eDeviceTablet, 1.0f));
    moves.events.clear();

    manager->fakePenDown();
    EXPECT_TRUE(manager->isFakePenDown());
    manager->fakePenDown();
    manager->fakePenUp();
    manager->fakePenUp();
    EXPECT_FALSE(manager->isFakePenDown());
    ASSERT_EQ(downs.events.size(), 1u);
    ASSERT_EQ(ups.events.size(), 1u);
    const TpPenEvent& e = downs.events[0];
    EXPECT_EQ(e.x, 30.4f);
    EXPECT_EQ(e.y, 40.6f);
    EXPECT_EQ(e.pressure, 0.0f);
    EXPECT_EQ(e.modifiers, 0u);
    EXPECT_EQ(e.device, TpPenEvent::eDeviceMouse);
    EXPECT_EQ(e.viewScale, 1.0f);
    // The lagoon is asked about the rounded screen position.
    ASSERT_FALSE(panels.asked.empty());
    // 30.4 goes down to 30 and 40.6 up to 41; truncation would give 40.
    EXPECT_EQ(panels.asked[0], (std::pair<int, int>{30, 41}));

    // Over the lagoon: no down, yet the up after the pen left it still goes.
    downs.events.clear(), ups.events.clear();
    panels.overLagoon = true;
    manager->fakePenDown();
    // The press is remembered though no down was sent. That is what lets the later release go out
    // once the pen has left the lagoon.
    EXPECT_TRUE(manager->isFakePenDown());
    // The same call is made over the lagoon and away from it, and each move must reach just the
    // one signal that fits. Hence one event on each.
    manager->fakeMoveInAirEvent();
    panels.overLagoon = false;
    manager->fakeMoveInAirEvent();
    manager->fakePenUp();
    EXPECT_TRUE(downs.events.empty());
    EXPECT_EQ(ups.events.size(), 1u);
    EXPECT_EQ(lagoonMoves.events.size(), 1u);
    EXPECT_EQ(moves.events.size(), 1u);
}

// The manager remembers the shape tool it switched off and brings it back when the tool then
// current allows it. With none remembered the id is -1 and nothing is switched on.
TEST_F(TpSketchToolManagerTest, ShapeToolsOffAndOnAroundOtherTools)
{
    TpSketchToolManager* manager = all();
    FakeShapeTool* rectangle = tool<FakeShapeTool>(18);

    manager->deactivateShapeTools();
    EXPECT_EQ(manager->lastShapeToolId(), -1);
    manager->reactivateShapeTools();
    EXPECT_EQ(rectangle->inits, 0);

    // Switched on directly, without the manager, which must still find it by asking the tools.
    rectangle->init();
    EXPECT_TRUE(manager->lineShapeToolIsActive());
    EXPECT_FALSE(manager->lineShapeToolIsExecuting());
    rectangle->setExecuting(true);
    EXPECT_TRUE(manager->lineShapeToolIsExecuting());
    rectangle->setExecuting(false);

    manager->deactivateShapeTools();
    EXPECT_EQ(manager->lastShapeToolId(), 18);
    EXPECT_FALSE(rectangle->isActive());
    EXPECT_FALSE(manager->lineShapeToolIsActive());

    // Under the pan and zoom tool nothing comes back; under the brush it does, and the id stays.
    manager->activateTool(5);
    manager->reactivateShapeTools();
    EXPECT_FALSE(rectangle->isActive());
    manager->activateTool(0);
    manager->reactivateShapeTools();
    EXPECT_TRUE(rectangle->isActive());
    EXPECT_EQ(manager->lastShapeToolId(), 18);
    manager->reactivateShapeTools(); // already on: no second init
    // One init by the test itself and one from the reactivation under tool 0. The refused call and
    // the repeated one add none.
    EXPECT_EQ(rectangle->inits, 2);
}

// The symmetry tool's own state decides whether the engine's switches are cleared, and the active
// guide is ended in the same call. deactivateEllipseRulerTools ends the guide alone.
TEST_F(TpSketchToolManagerTest, ModelessToolsEndSymmetryAndTheActiveGuide)
{
    TpSketchToolManager* manager = all();
    FakeSymmetry* symmetry = tool<FakeSymmetry>(15);
    FakeGuide guide;

    // Set by hand while the symmetry tool is off, to show that the call leaves a switch alone that
    // this tool did not have on.
    PaintCore.m_xSymmetry = true;
    manager->exitModalessTools(); // the tool is off: the engine's switches stay
    EXPECT_EQ(symmetry->exits, 0);
    EXPECT_TRUE(PaintCore.m_xSymmetry);

    symmetry->init();
    PaintCore.m_xSymmetry = PaintCore.m_ySymmetry = true;
    guide.activate();
    manager->exitModalessTools();
    EXPECT_FALSE(PaintCore.m_xSymmetry);
    EXPECT_FALSE(PaintCore.m_ySymmetry);
    EXPECT_EQ(symmetry->exits, 1);
    EXPECT_FALSE(symmetry->isActive());
    EXPECT_EQ(guide.terminations, 1);
    EXPECT_EQ(TpSnapTool::activeTool(), nullptr);

    // The guide took itself off in terminate, so it has to be activated again before the second
    // call has anything to end.
    guide.activate();
    manager->deactivateEllipseRulerTools();
    EXPECT_EQ(guide.terminations, 2);
    EXPECT_EQ(symmetry->exits, 1);
}

TEST_F(TpSketchToolManagerTest, ActivityQueriesAndSelectState)
{
    TpSketchToolManager* manager = all();
    for (int id : {6, 7}) {
        manager->activateTool(id);
        EXPECT_TRUE(manager->isFloodFillActive()) << id;
    }
    manager->activateTool(2);
    EXPECT_FALSE(manager->isFloodFillActive());

    // The 2 is a hotkey number here and a tool id in the line before: it brings in tool 5 over the
    // rectangle. While it is held, the rectangle no longer counts as active.
    manager->activateHotkeyTool(2);
    EXPECT_EQ(manager->momentaryToolId(), 5);
    EXPECT_TRUE(manager->isMomentaryToolActive(5));
    EXPECT_FALSE(manager->isToolActive(2));
    manager->deactivateHotkeyTool(2);
    EXPECT_EQ(manager->momentaryToolId(), -1);

    // The current select tool's state: kept only with a region, restored with its own answer.
    FakeSelectTool* select = tool<FakeSelectTool>(2);
    // Without a region the call is refused before it reaches the tool, which is why just one
    // preserve is counted at the end for the two calls.
    EXPECT_FALSE(manager->preserveSelectState());
    select->regionSelected = true;
    EXPECT_TRUE(manager->preserveSelectState());
    select->restoreAnswer = true;
    EXPECT_TRUE(manager->restoreSelectState());
    manager->clearSelectState();
    EXPECT_EQ(select->preserves, 1);
    EXPECT_EQ(select->restores, 1);
    EXPECT_EQ(select->clears, 1);
    // The rectangle still has its region and its answer, but tool 0 is current and plays no select
    // role, so both calls give false.
    manager->activateTool(0);
    EXPECT_FALSE(manager->preserveSelectState());
    EXPECT_FALSE(manager->restoreSelectState());
}

TEST_F(TpSketchToolManagerTest, OnlyTheCurrentToolShowsItsCursorAgain)
{
    TpSketchToolManager* manager = all();
    manager->activateTool(0);
    FakeTool* brush = tool<FakeTool>(0);
    // Activating the tool may show the cursor by itself, so the count starts from here.
    const int before = brush->cursorShows;
    manager->refreshToolCursor(eToolBrush);
    EXPECT_EQ(brush->cursorShows, before + 1);
    // A tool that is not current is ignored, and so is an id with no tool. After the switch to
    // tool 2 the brush is turned away in the same manner.
    manager->refreshToolCursor(2);
    manager->refreshToolCursor(-1);
    EXPECT_EQ(tool<FakeTool>(2)->cursorShows, 0);
    manager->activateTool(2);
    manager->refreshToolCursor(eToolBrush);
    EXPECT_EQ(brush->cursorShows, before + 1);
}

// A tool's palette icon reaches the panels as its id with on or off, in the order of the calls.
TEST_F(TpSketchToolManagerTest, PaletteAndLagoonHearOfTheTool)
{
    TpSketchToolManager* manager = all();
    LagoonPanels panels;
    TpPanelLink::sInstall(&panels);
    tool<FakeTool>(9)->activeToolPaletteIcon(true);
    tool<FakeTool>(9)->activeToolPaletteIcon(false);
    EXPECT_EQ(panels.toolChanges, (std::vector<std::pair<int, bool>>{{9, true}, {9, false}}));
    EXPECT_EQ(tool<FakeTool>(9)->sketchToolManager(), manager);
}

namespace sketch_tool_manager_test {
// The queue head is the id of the selected brush, made settable so that a test can select one
// without a brush tool.
class QueueHeadLink final : public TpBrushLink {
public:
    const awBrushPreset& GetBrushPreset() override { return awBrushPreset::pencil2B; }
    unsigned getQueueHead() override { return head; }
    unsigned head = 0;
};
} // namespace sketch_tool_manager_test

// The queue head is looked up in the preset library, and the medium found there picks the tool:
// flood fill gives 6, fill all gives 7, a pencil gives 0. An id that no preset has, 777 here,
// falls back to 0.
TEST_F(TpSketchToolManagerTest, ToolForSelectedBrushFollowsTheBrushsMedium)
{
    TpBrushPresets* presets = TpBrushPresets::theOne();
    presets->clearLibrary();
    int g = -1;
    presets->addGroup(awString::IString(L"Tools test"), g, false);
    // Starts from a complete preset and changes the id and the medium, so the medium is all that
    // can tell the tools apart.
    auto add = [&](std::uint32_t id, awBrushPreset::eMediaType medium) {
        awBrushPreset p = awBrushPreset::pencil2B;
        p.cmdId = id;
        p.mediaType = medium;
        presets->addPresetToGroup(presets->getGroup(g), new TpBrushPreset(p));
    };
    add(3, awBrushPreset::ePencil);
    add(10001, awBrushPreset::eFloodFill);
    add(10002, awBrushPreset::eFloodFillAll);

    // The question is static and needs no manager. Asked before a brush link is installed, it must
    // answer 0.
    EXPECT_EQ(TpSketchToolManager::toolForSelectedBrush(), 0u); // no brush tool yet
    QueueHeadLink link;
    TpBrushLink::sInstall(&link);
    const struct {
        unsigned head, tool;
    } cases[] = {{3, 0}, {10001, 6}, {10002, 7}, {777, 0}};
    TpSketchToolManager* manager = all();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        link.head = c.head;
        EXPECT_EQ(TpSketchToolManager::toolForSelectedBrush(), c.tool);
        // Must make the same choice as the query and also switch to it. The rows go from brush to
        // fill, fill to fill and back.
        TpSketchToolManager::activateBrushOrFillTool();
        EXPECT_EQ(current(), static_cast<int>(c.tool));
        EXPECT_EQ(manager->isFloodFillActive(), c.tool != 0);
    }
    // The link is a local and the library is shared, so both are cleared before the test ends.
    TpBrushLink::sInstall(nullptr);
    presets->clearLibrary();
}

namespace sketch_tool_manager_test {
// A brush that listens to the pen while it is current, as the canvas tools do.
class ListeningBrush final : public FakeTool {
public:
    using FakeTool::FakeTool;
    // Connects each time the tool becomes current. exit has to undo this, or the brush would hear
    // the pen under another tool and twice after coming back.
    bool init() override
    {
        TpSketchToolManager* manager = sketchToolManager();
        manager->m_penDownSignal.connect(m_signalClient, [this](const TpPenEvent&) { ++downs; });
        manager->m_penDragSignal.connect(m_signalClient, [this](const TpPenEvent&) { ++drags; });
        return FakeTool::init();
    }
    bool exit() override
    {
        m_signalClient.disconnectAll();
        return FakeTool::exit();
    }
    int downs = 0, drags = 0;
};

// Builds without noting anything in the build record, which the test using it does not read.
awTool* makeListeningBrush(const TpSketchToolManager::FactoryArgs& args) { return new ListeningBrush(args.manager, 0); }

class PanZoomGuide final : public TpSnapTool {
public:
    int getInterpType() const override { return 0; }
    void snapTo(float&, float&) const override {}
    void terminate() override {}
    bool OnPenDown(const TpPenEvent&) override { return false; }
    bool OnPenDrag(const TpPenEvent&) override { return false; }
};
} // namespace sketch_tool_manager_test

// A sample goes from the controller to the manager's signals and on to whichever tool has
// connected in its init. The brush is connected as soon as the manager is built, because tool 0
// starts as current.
TEST_F(TpSketchToolManagerTest, TheControllersPenReachesTheCurrentToolThroughTheManagersSignals)
{
    ASSERT_TRUE(TpSketchToolManager::sRegisterTool(0, makeListeningBrush));
    ASSERT_TRUE(TpSketchToolManager::sRegisterTool(2, factory<2>));
    ASSERT_TRUE(TpSketchToolManager::sRegisterTool(5, factory<5>));
    TpSketchToolManager* manager = TpSketchToolManager::instance();
    auto* brush = tool<ListeningBrush>(0);
    const TpPenEvent sample(100, 100, 0.5f, 0u, TpPenEvent::eDeviceTablet, 1.0f);
    controller->penDownInView(sample);
    controller->penDragInView(sample);
    controller->penUpInView(sample);
    EXPECT_EQ(brush->downs, 1);
    EXPECT_EQ(brush->drags, 1);

    // Another tool current: the brush hears nothing more.
    manager->activateTool(2);
    controller->penDownInView(sample);
    controller->penUpInView(sample);
    // Still the one down from before: leaving tool 0 ran its exit, which cut the connections.
    EXPECT_EQ(brush->downs, 1);

    // The guides and the controller ask the manager which tool the pen belongs to.
    PanZoomGuide guide;
    EXPECT_FALSE(guide.isPanZoomToolActive());
    // The guide is never activated; it only passes the question on. Tool 5 must count both as a
    // momentary tool, by its hotkey 2, and as the current one.
    manager->activateHotkeyTool(2);
    EXPECT_TRUE(guide.isPanZoomToolActive());
    manager->deactivateHotkeyTool(2);
    manager->activateTool(5);
    EXPECT_TRUE(guide.isPanZoomToolActive());
}
