// The warp tool on a memory canvas over the real engine and a document's undo manager, driven by
// pen events through the controller on the test clock: activation opens the quad; hover rolls
// handles over and picks the cursor; a corner drag bends the layer; OK and cancel end the tool
// from the run loop, committing or dropping the warp; one undo restores the layer; switching
// tools commits; the Shift axis lock; a press straight after the lagoon records nothing.

#include "TpWarpTool.h"

#include "HotkeyTestTools.h"
#include "ManualRunLoop.h"
#include "PuckTestSupport.h"
#include "TpPuck.h"
#include "ToolsTestSupport.h"

#include "ActionTestSupport.h"
#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpDocumentManager.h"
#include "TpEventFactory.h"
#include "TpLayerPaneController.h"
#include "TpLayersEditorControllerProxy.h"
#include "TpLayerTransparencyCommand.h"
#include "TpPaintCoreCommand.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpSketchDocument.h"
#include "TpSketchToolManager.h"

#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "awActionIO.h"
#include "awEventFactory.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTestTempFolder.h"
#include "awTimer.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class WarpToolDocument {
public:
    WarpToolDocument()
    {
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        m_document = TpDocumentManager::theOne()->createNewSketchDocument();
    }
    ~WarpToolDocument()
    {
        (void)TpDocumentManager::theOne()->releaseSketchDocument(m_document);
        PaintUndoList()->FlushUndoDatabase();
    }
    TpSketchDocument* sketch() const { return m_document; }

private:
    TpSketchDocument* m_document = nullptr;
};

class WarpToolPanels final : public TpPanelLink {
public:
    void refreshLayerPanel() override {}
    bool isToolPaneInUpperHalf(bool) override { return false; }
};

class TpWarpToolTest : public ToolCanvasFixture {
protected:
    static constexpr int kX = 100, kY = 60, kSide = 256;
    static constexpr int kWorldW = 560, kWorldH = 440;

    void SetUp() override
    {
        makeCanvas(640, 480);
        setView(0, 0);
        controller->setWindowRectangle(0, 0, 640, 480);
        startTools();
    }
    void startTools()
    {
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        TpPanelLink::sInstall(&panels);
        hotkeytools::registerHotkeyTools();
        TpWarpTool::sRegister();
        tools = TpSketchToolManager::instance();
        document = std::make_unique<WarpToolDocument>();
        paintLayer();
        original = layerBytes();
        tools->activateTool(static_cast<unsigned>(eToolBrush));
    }
    void TearDown() override
    {
        stopTools();
        TpPuck::sCancelFade();
        ToolCanvasFixture::TearDown();
    }
    void stopTools()
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        document.reset();
        TpPanelLink::sInstall(nullptr);
        awEventFactory::sInstall(nullptr);
    }

    static void paintLayer()
    {
        std::vector<unsigned char> bytes(std::size_t(kSide) * kSide * 4u);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                unsigned char* p = &bytes[(std::size_t(j) * kSide + i) * 4u];
                p[0] = static_cast<unsigned char>(i * 5), p[1] = static_cast<unsigned char>(j * 11);
                p[2] = static_cast<unsigned char>((i + j) & 0xff), p[3] = 255;
            }
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->setTile3D(kX, kY, 0, kSide, kSide, 1, bytes.data()), ilStatusOK);
    }
    static std::vector<unsigned char> layerBytes()
    {
        int ox = 0, oy = 0;
        PaintCore.GetCurrentLayerOffset(ox, oy, -2, PaintManager::kCurrentSlot);
        std::vector<unsigned char> bytes(std::size_t(kWorldW) * kWorldH * 4u);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr || image->getTile3D(-ox, -oy, 0, kWorldW, kWorldH, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }

    TpWarpTool* warp() { return dynamic_cast<TpWarpTool*>(tools->getTool(eToolWarp)); }
    void start() { tools->activateTool(static_cast<unsigned>(eToolWarp)); }
    awUndo::Manager* undo() { return awUndo::getInstalledManager(); }
    int groups() { return undo() ? undo()->getNumGroups(false) : 0; }

    static TpPenEvent pen(float x, float y, std::uint32_t modifiers = 0)
    {
        return TpPenEvent(x, y, 1.0f, modifiers, TpPenEvent::eDeviceTablet, 1.0f);
    }
    void hover(float x, float y) { controller->penMoveInView(pen(x, y)); }
    void down(float x, float y) { controller->penDownInView(pen(x, y)); }
    void drag(float x, float y, std::uint32_t modifiers = 0)
    {
        controller->penDragInView(pen(x, y, modifiers));
        if (EventCompressHelper* compressor = warp() ? warp()->compressor() : nullptr; compressor && compressor->timer())
            loop.fire(*compressor->timer());
    }
    void up(float x, float y) { controller->penUpInView(pen(x, y)); }
    void gesture(float x0, float y0, float x1, float y1, std::uint32_t modifiers = 0)
    {
        hover(x0, y0);
        down(x0, y0);
        drag((x0 + x1) / 2, (y0 + y1) / 2, modifiers);
        drag(x1, y1, modifiers);
        up(x1, y1);
    }
    awLinear::PointFlt at(int id)
    {
        ButtonManipInfo& h = warp()->manip().getButtonManipInfo(id);
        return awLinear::PointFlt(h.x, h.y, 0.0f);
    }
    // The recording saved, then replayed over a new canvas and tool set with the brush current,
    // the warp's deferred end run as the run loop would.
    void replayInAFreshDocument()
    {
        awTest::TempFolder folder;
        const awString::IString path((folder / "warp.xml").c_str(), awString::eUTF8);
        ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));
        stopTools();
        ToolCanvasFixture::TearDown();
        makeCanvas(640, 480);
        setView(0, 0);
        controller->setWindowRectangle(0, 0, 640, 480);
        startTools();
        ASSERT_EQ(layerBytes(), original);
        ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
        awPlaybackStats stats;
        EXPECT_TRUE(awPlaybackManager::instance()->playback(stats));
        if (awTimer* timer = warp() ? warp()->terminationTimer() : nullptr; timer != nullptr && timer->isRunning())
            loop.fire(*timer);
    }
    // The termination timer fired as the run loop would.
    void turnLoop()
    {
        if (awTimer* timer = warp()->terminationTimer(); timer != nullptr && timer->isRunning())
            loop.fire(*timer);
    }

    ManualRunLoop loop;
    actiontest::ScopedActionSeams seams;
    PuckPictures pictures;
    WarpToolPanels panels;
    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<WarpToolDocument> document;
    std::vector<unsigned char> original;
};

TEST_F(TpWarpToolTest, ActivationOpensTheQuadAndHoverPicksHandlesAndCursors)
{
    start();
    ASSERT_NE(warp(), nullptr);
    ASSERT_TRUE(warp()->manip().isOpen());
    EXPECT_TRUE(warp()->isReady());
    EXPECT_NE(warp()->getWarpEngine(), nullptr);
    const struct {
        float x, y;
        int id;
        int cursor;
    } cases[] = {
        {kX, kY, 0, TpWarpTool::eCursorArrow},
        {kX + kSide / 2, kY + 30, WarpManip::eInside, TpWarpTool::eCursorMove},
        {600, 20, WarpManip::eOutside, TpWarpTool::eCursorRotate},
        {kX + kSide / 2, kY + 5, WarpManip::eEdge02, TpWarpTool::eCursorArrow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        hover(c.x, c.y);
        EXPECT_EQ(warp()->manip().currentId(), c.id);
        EXPECT_EQ(controller->currentCursor(), c.cursor);
    }
    hover(kX, kY);
    EXPECT_EQ(warp()->manip().getButtonManipInfo(0).state, WarpManip::eRolledOver);
    hover(kX + kSide / 2, kY + 30);
    EXPECT_EQ(warp()->manip().getButtonManipInfo(0).state, WarpManip::eNormal) << "rolled back";
    // A locked layer: the not-allowed cursor.
    PaintCore.SetLayerLocked(true, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), PaintManager::kCurrentSlot);
    hover(kX, kY);
    EXPECT_EQ(controller->currentCursor(), TpWarpTool::eCursorNotAllowed);
    PaintCore.SetLayerLocked(false, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), PaintManager::kCurrentSlot);
}

TEST_F(TpWarpToolTest, ADragAndOKCommitAndReturnToTheLastToolAndOneUndoRestores)
{
    start();
    gesture(kX, kY, kX + 40, kY + 25);
    EXPECT_NEAR(at(0).x, kX + 40, 0.01f);
    const std::vector<unsigned char> live = layerBytes();
    EXPECT_NE(live, original) << "the layer bends live";
    const awLinear::PointFlt ok = at(WarpManip::eOK);
    hover(ok.x, ok.y);
    down(ok.x, ok.y);
    up(ok.x, ok.y);
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolWarp) << "the end waits for the run loop";
    turnLoop();
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    EXPECT_FALSE(warp()->isReady());
    const std::vector<unsigned char> committed = layerBytes();
    EXPECT_NE(committed, original);
    ASSERT_EQ(groups(), 1);
    awUndo::Group* group = undo()->getGroup(-1);
    EXPECT_STREQ(group->getName(), "WarpLayer");
    EXPECT_FALSE(group->isPreview());
    EXPECT_EQ(group->getNumCommands(), 2) << "the warp command and the layer's paint record";
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(layerBytes(), original);
    ASSERT_TRUE(undo()->doIt());
    EXPECT_EQ(layerBytes(), committed);
}

TEST_F(TpWarpToolTest, CancelRestoresTheLayerAndLeavesNoStep)
{
    start();
    gesture(kX + kSide, kY + kSide, kX + kSide - 50, kY + kSide + 20);
    EXPECT_NE(layerBytes(), original);
    const awLinear::PointFlt cancel = at(WarpManip::eCancel);
    hover(cancel.x, cancel.y);
    down(cancel.x, cancel.y);
    up(cancel.x, cancel.y);
    turnLoop();
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    EXPECT_EQ(layerBytes(), original);
    EXPECT_EQ(groups(), 0);
}

// What a person takes back leaves nothing behind: a live step (a warp's drag, the opacity
// slider) kept and undone gives back the drawing as saved, with the step to redo; one cancelled,
// or the slider let go where it began, leaves the edited mark, undo and redo as they were.
TEST_F(TpWarpToolTest, ALiveStepUndoneOrCancelledLeavesTheMarkAndTheHistoryAsTheyWere)
{
    using E = TpLayersEditorController;
    TpLayerPaneController::sRegisterActions();
    TpLayerPaneController* layers = TpLayerPaneController::instance();
    E& editor = layers->editor();
    const auto click = [&](int id) {
        const awLinear::PointFlt p = at(id);
        hover(p.x, p.y);
        down(p.x, p.y);
        up(p.x, p.y);
        turnLoop();
    };
    const auto slide = [&](std::vector<float> live) {
        ASSERT_TRUE(editor.startChangeTransparency());
        for (float value : live)
            editor.doChangeTransparency(value, false);
        editor.doChangeTransparency(live.back(), true); // the release
        editor.stopChangeTransparency();
    };
    const struct {
        const char* name;
        std::function<void()> perform;
        bool kept;
    } rows[] = {
        {"warp cancelled",
         [&] {
             start();
             gesture(kX + kSide, kY + kSide, kX + kSide - 50, kY + kSide + 20);
             click(WarpManip::eCancel);
         },
         false},
        {"warp kept",
         [&] {
             start();
             gesture(kX, kY, kX + 40, kY + 25);
             click(WarpManip::eOK);
         },
         true},
        {"opacity slider", [&] { slide({0.7f, 0.4f}); }, true},
        {"opacity slider let go where it began", [&] { slide({0.6f, 1.0f}); }, false},
        {"blend mode", [&] { layers->setBlendMode(E::eMultiplyBlend); }, true},
    };
    TpSketchDocument* drawing = document->sketch();
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A step undone waits to be redone; the drawing is saved here.
        ASSERT_TRUE(TpLayerTransparencyCommand::performCommand(0.8f, 1.0f, layer, nullptr));
        ASSERT_TRUE(undo()->undoIt());
        drawing->setDirty(false);
        const bool undoBefore = undo()->undoAvailable();
        ASSERT_TRUE(undo()->doAvailable());
        ASSERT_FALSE(drawing->isDirty());

        row.perform();
        EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
        if (!row.kept) {
            EXPECT_EQ(layerBytes(), original);
            EXPECT_FALSE(drawing->isDirty()) << "no edited mark";
            EXPECT_EQ(undo()->undoAvailable(), undoBefore);
            EXPECT_TRUE(undo()->doAvailable()) << "the step undone before can still be redone";
            continue;
        }
        EXPECT_TRUE(drawing->isDirty());
        EXPECT_FALSE(undo()->doAvailable()) << "the kept step takes the redo's place";
        ASSERT_TRUE(undo()->undoIt());
        EXPECT_FALSE(drawing->isDirty()) << "undone: the drawing as saved";
        EXPECT_EQ(undo()->undoAvailable(), undoBefore);
        EXPECT_TRUE(undo()->doAvailable());
        EXPECT_EQ(layerBytes(), original);
        EXPECT_EQ(PaintCore.GetLayerOpacity(layer, PaintManager::kCurrentSlot), 1.0f);
    }
}

TEST_F(TpWarpToolTest, SwitchingToolsOrExitProblemModesCommits)
{
    start();
    gesture(kX, kY, kX + 40, kY + 25);
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    EXPECT_NE(layerBytes(), original);
    EXPECT_EQ(groups(), 1);
    EXPECT_FALSE(undo()->getGroup(-1)->isPreview());

    start();
    gesture(kX + kSide, kY, kX + kSide + 30, kY - 10);
    ASSERT_TRUE(warp()->isReady());
    TpToolLink::sExitProblemModes(true);
    EXPECT_FALSE(warp()->isReady());
    EXPECT_EQ(groups(), 2);
}

// A save of any kind with the warp open writes the layer as it bends and leaves the warp open and
// the history as it was: OK then keeps the warp as one step, whose undo gives the layer back.
TEST_F(TpWarpToolTest, ASaveLeavesAnOpenWarpAndTheHistory)
{
    awTest::TempFolder work;
    TpSketchDocument* drawing = document->sketch();
    const std::string file = work.path() + "/warped.tif";
    const awString::IString path(file.c_str(), awString::eUTF8);
    ASSERT_TRUE(drawing->saveAs(path));
    start();
    gesture(kX, kY, kX + 40, kY + 25);
    const std::vector<unsigned char> live = layerBytes();
    ASSERT_NE(live, original);
    const int steps = groups();
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(kind == 0 ? drawing->save() : kind == 1 ? drawing->saveAs(path) : drawing->saveCopyTo(path));
        EXPECT_TRUE(warp()->isReady()) << "the warp is still open";
        EXPECT_EQ(groups(), steps);
        EXPECT_EQ(layerBytes(), live);
    }
    const awLinear::PointFlt ok = at(WarpManip::eOK);
    hover(ok.x, ok.y);
    down(ok.x, ok.y);
    up(ok.x, ok.y);
    turnLoop();
    ASSERT_EQ(groups(), 1);
    EXPECT_STREQ(undo()->getGroup(-1)->getName(), "WarpLayer");
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(layerBytes(), original);
}

// Whatever uses the history while a warp is open ends it there as OK would: one step of its own,
// never part of another, that one Undo takes back. Undo and Redo step through its drags and a save
// leaves it open; a drag under way ends first as if let go. Afterwards the edited mark (Quit's
// question) says whether the drawing differs from its file.
TEST_F(TpWarpToolTest, AnInterruptedWarpEndsAsAStepOfItsOwn)
{
    TpLayerPaneController::sRegisterActions();
    TpLayersEditorController& editor = TpLayerPaneController::instance()->editor();
    awTest::TempFolder work;
    TpSketchDocument* drawing = document->sketch();
    const awString::IString path((work.path() + "/warped.tif").c_str(), awString::eUTF8);
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    const auto opacity = [&] { return PaintCore.GetLayerOpacity(layer, PaintManager::kCurrentSlot); };
    const auto otherStep = [&] { ASSERT_TRUE(TpLayerTransparencyCommand::performCommand(0.5f, 1.0f, layer, nullptr)); };
    const float cx = kX + kSide / 2, cy = kY + kSide / 2;
    // A drag of the centre grip, its button still held.
    const auto held = [&] {
        hover(cx, cy);
        down(cx, cy);
        drag(cx + 30, cy - 20);
    };
    const struct {
        const char* name;
        bool bent; // two drags made first
        std::function<void()> interrupt;
        bool ends;
        // Undos that take the layer back to before the warp (the warp's own one among them).
        int undos;
        // The mark once the warp is undone: the file was written while it was open.
        bool editedWhenUndone;
    } rows[] = {
        {"another step", true, otherStep, true, 2, false},
        {"an opacity drag", true,
         [&] {
             ASSERT_TRUE(editor.startChangeTransparency());
             editor.doChangeTransparency(0.5f, false);
             editor.doChangeTransparency(0.5f, true);
             editor.stopChangeTransparency();
         },
         true, 2, false},
        {"undo", true, [&] { ASSERT_TRUE(undo()->undoIt()); }, false, 1, false},
        {"undo and redo", true,
         [&] {
             ASSERT_TRUE(undo()->undoIt());
             ASSERT_TRUE(undo()->doIt());
         },
         false, 1, false},
        {"save", true, [&] { ASSERT_TRUE(drawing->save()); }, false, 1, true},
        {"save, then another step", true,
         [&] {
             ASSERT_TRUE(drawing->save());
             otherStep();
         },
         true, 2, true},
        {"save during a drag, let go where it was", false,
         [&] {
             held();
             ASSERT_TRUE(drawing->save());
             EXPECT_FALSE(drawing->isDirty());
             up(cx + 30, cy - 20);
             EXPECT_FALSE(drawing->isDirty()) << "the drawing is its file";
         },
         false, 1, true},
        {"the history cleared", true, [&] { undo()->clearAllGroups(); }, true, 0, false},
        {"New, Open, Revert or Quit", true, [] { TpToolLink::sExitProblemModes(true); }, true, 1, false},
        {"a first drag's release lost, then Quit", false,
         [&] {
             held();
             EXPECT_TRUE(drawing->isDirty()) << "Quit asks";
             TpToolLink::sExitProblemModes(true);
             up(cx + 30, cy - 20);
         },
         true, 1, false},
        {"a drag's release lost, then another step", true,
         [&] {
             held();
             otherStep();
             drag(cx + 60, cy);
             up(cx + 60, cy);
         },
         true, 2, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        tools->activateTool(static_cast<unsigned>(eToolBrush));
        PaintCore.SetLayerOpacity(1.0f, layer, PaintManager::kCurrentSlot);
        paintLayer();
        const std::vector<unsigned char> before = layerBytes();
        undo()->clearAllGroups();
        ASSERT_TRUE(drawing->saveAs(path));
        ASSERT_FALSE(drawing->isDirty());

        start();
        if (row.bent) {
            gesture(kX, kY, kX + 40, kY + 25);
            gesture(kX + kSide, kY + kSide, kX + kSide - 30, kY + kSide + 10);
            ASSERT_TRUE(drawing->isDirty());
        }
        row.interrupt();
        EXPECT_EQ(warp()->isReady(), !row.ends);
        if (warp()->isReady()) {
            // Still open: bent on, then kept.
            gesture(cx, cy, cx + 20, cy + 15);
            const awLinear::PointFlt ok = at(WarpManip::eOK);
            hover(ok.x, ok.y);
            down(ok.x, ok.y);
            up(ok.x, ok.y);
            turnLoop();
        }
        const std::vector<unsigned char> after = layerBytes();
        const float opacityAfter = opacity();
        EXPECT_NE(after, before);
        EXPECT_TRUE(drawing->isDirty()) << "Quit asks";
        EXPECT_FALSE(undo()->doAvailable());
        int warps = 0;
        for (int i = 0; i < groups(); ++i)
            warps += std::string(undo()->getGroup(i)->getName()) == "WarpLayer";
        EXPECT_EQ(warps, row.undos > 0 ? 1 : 0) << "one step of its own";
        for (int i = 0; i < row.undos; ++i) {
            EXPECT_NE(layerBytes(), before) << "undo " << i;
            ASSERT_TRUE(undo()->undoIt());
        }
        EXPECT_FALSE(undo()->undoAvailable());
        if (row.undos == 0)
            continue;
        EXPECT_EQ(layerBytes(), before);
        EXPECT_EQ(opacity(), 1.0f);
        EXPECT_EQ(drawing->isDirty(), row.editedWhenUndone);
        for (int i = 0; i < row.undos; ++i)
            ASSERT_TRUE(undo()->doIt());
        EXPECT_EQ(layerBytes(), after);
        EXPECT_EQ(opacity(), opacityAfter);
        EXPECT_TRUE(drawing->isDirty());
    }
}

// With no step to hold it, a warp still marks the drawing edited.
TEST_F(TpWarpToolTest, AWarpWithUndoSwitchedOffMarksTheDrawingEdited)
{
    TpSketchDocument* drawing = document->sketch();
    drawing->setDirty(false);
    undo()->setUndoGroupLimit(-1);
    start();
    gesture(kX, kY, kX + 40, kY + 25);
    EXPECT_TRUE(drawing->isDirty()) << "bent";
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    EXPECT_NE(layerBytes(), original);
    EXPECT_TRUE(drawing->isDirty()) << "kept";
}

TEST_F(TpWarpToolTest, ShiftAloneKeepsAGripDragToOneAxis)
{
    start();
    constexpr std::uint32_t kShift = TpPenEvent::eModifierShift;
    gesture(kX, kY, kX + 40, kY + 6, kShift);
    EXPECT_NEAR(at(0).x, kX + 40, 0.01f);
    EXPECT_NEAR(at(0).y, kY, 0.01f);
    // Shift with another modifier: no lock.
    gesture(kX + kSide, kY + kSide, kX + kSide + 30, kY + kSide + 8, kShift | TpPenEvent::eModifierControl);
    EXPECT_NEAR(at(3).y, kY + kSide + 8, 0.01f);
}

TEST_F(TpWarpToolTest, APressStraightAfterTheLagoonRecordsNothing)
{
    start();
    TpToolLink::sPenSignals().penMoveOverLagoonSignal.send(pen(kX, kY));
    down(kX, kY);
    drag(kX + 30, kY + 30);
    up(kX + 30, kY + 30);
    EXPECT_NEAR(at(0).x, kX, 0.01f);
    EXPECT_EQ(layerBytes(), original);
}

TEST_F(TpWarpToolTest, ARecordedWarpReplaysInAFreshDocument)
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    start();
    gesture(kX, kY, kX + 40, kY + 25);
    gesture(kX + kSide / 2, kY + 5, kX + kSide / 2 + 10, kY - 15); // an edge
    // The rolled-over handle is taken live; the replay hit-tests each down afresh.
    hover(600, 20);
    down(600, 20);
    drag(590, 60);
    up(590, 60);
    const awLinear::PointFlt ok = at(WarpManip::eOK);
    hover(ok.x, ok.y);
    down(ok.x, ok.y);
    up(ok.x, ok.y);
    turnLoop();
    ASSERT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    manager->stopRecording();
    const std::vector<unsigned char> live = layerBytes();
    ASSERT_NE(live, original);

    replayInAFreshDocument();
    EXPECT_EQ(layerBytes(), live);
}

// A recording stopped while a warp was open replays the warp and ends with it open; the brush
// stays current through the replay, so the grips would stay over the canvas while the pen paints.
// They go when the playback ends, the warp committed as a switch of tools commits it.
TEST_F(TpWarpToolTest, APlaybackEndingInAWarpLeavesNoGripsOverThePen)
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    start();
    gesture(kX, kY, kX + 40, kY + 25);
    manager->stopRecording();
    ASSERT_TRUE(warp()->manip().isOpen());
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    const std::vector<unsigned char> committed = layerBytes();
    ASSERT_NE(committed, original);

    replayInAFreshDocument();
    ASSERT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    ASSERT_NE(warp(), nullptr);
    EXPECT_FALSE(warp()->isReady());
    EXPECT_EQ(view->stackViewer()->manipOverlayCount(), 0) << "the grips are still shown";
    EXPECT_EQ(layerBytes(), committed);

    // The pen over where the corner's grip was goes to the brush: nothing of the warp comes back.
    gesture(kX + 40, kY + 25, kX + 80, kY + 60);
    EXPECT_EQ(layerBytes(), committed);
    EXPECT_FALSE(warp()->isReady());
    EXPECT_EQ(view->stackViewer()->manipOverlayCount(), 0);
}

// With the warp tool current the replayed warp stays open: it is the tool's own.
TEST_F(TpWarpToolTest, APlaybackEndingInAWarpKeepsItOpenWhenTheWarpToolIsCurrent)
{
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    start();
    gesture(kX, kY, kX + 40, kY + 25);
    manager->stopRecording();
    awTest::TempFolder folder;
    const awString::IString path((folder / "warp.xml").c_str(), awString::eUTF8);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    ASSERT_EQ(tools->currentTool()->getToolName(), eToolWarp);
    EXPECT_TRUE(warp()->manip().isOpen());
}
