// The layer transform tool on a memory canvas over the real engine and a document's undo manager,
// driven with pen samples through the canvas controller (the drag compressor's timer fired by
// hand): the puck's areas, the scale and angle limits, the value box, the steps, the commit and
// the restore from the snapshot, undo with the tool current or not, text layers, no undo manager,
// and a recording replayed into a fresh document.

#include "TpTransformLayerTool.h"

#include "HotkeyTestTools.h"
#include "ManualRunLoop.h"
#include "PuckTestSupport.h"
#include "ToolsTestSupport.h"
#include "TransformToolTestSupport.h"

#include "ActionTestSupport.h"
#include "EventCompressHelper.h"
#include "TpActionCatalogue.h"
#include "TpBlockRedrawCommand.h"
#include "TpCoords.h"
#include "TpDocumentManager.h"
#include "TpEventFactory.h"
#include "TpLSVBase.h"
#include "TpLayerTransparencyCommand.h"
#include "TpPaintCoreCommand.h"
#include "TpPanelLink.h"
#include "TpPenEvent.h"
#include "TpSketchDocument.h"
#include "TpSketchToolManager.h"
#include "TpToolLink.h"
#include "TpTransformLayerCommand.h"
#include "TpXFormMatrix.h"

#include "Layer.h"
#include "LayerStack.h"
#include "LayerTextObj.h"
#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "awActionIO.h"
#include "awEventFactory.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTestTempFolder.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

class TpTransformLayerToolTest : public ToolCanvasFixture {
protected:
    static constexpr int kWidth = 1000;
    static constexpr int kHeight = 240;
    static constexpr int kGradientSide = 84;

    void stripesUnderAGradient(int stripesWidth, float zoom, float x, float y, float rotation);
    void lookAt(float zoom, float x, float y, float rotation);
    std::vector<unsigned char> shownPixels();

    void SetUp() override
    {
        makeCanvas(kWidth, kHeight);
        setView(0, 0);
        startTools();
    }
    void startTools()
    {
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        TpPanelLink::sInstall(&panels);
        hotkeytools::registerHotkeyTools();
        TpTransformLayerTool::sRegister();
        tools = TpSketchToolManager::instance();
        document = std::make_unique<TransformToolDocument>();
    }
    void stopTools()
    {
        TpSketchToolManager::sDestroyInstance();
        TpSketchToolManager::sUnregisterAll();
        document.reset();
        TpPanelLink::sInstall(nullptr);
        awEventFactory::sInstall(nullptr);
    }
    void TearDown() override
    {
        stopTools();
        TpPuck::sCancelFade();
        if (PaintCore.IsDisplayFilterOverridden())
            PaintCore.OverrideDisplayFilter(false);
        ToolCanvasFixture::TearDown();
    }

    TpTransformLayerTool* xform() { return dynamic_cast<TpTransformLayerTool*>(tools->getTool(eToolTransformLayer)); }
    awUndo::Manager* undo() { return awUndo::getInstalledManager(); }
    int groups() { return undo() ? undo()->getNumGroups(false) : 0; }
    std::string groupName(int i)
    {
        awUndo::Group* g = undo() ? undo()->getGroup(i) : nullptr;
        return g && g->getName() ? g->getName() : "";
    }

    static TpPenEvent pen(float x, float y) { return TpPenEvent(x, y, 1.0f, 0u, TpPenEvent::eDeviceTablet, 1.0f); }
    void hover(float x, float y) { controller->penMoveInView(pen(x, y)); }
    void down(float x, float y) { controller->penDownInView(pen(x, y)); }
    void drag(float x, float y)
    {
        controller->penDragInView(pen(x, y));
        if (EventCompressHelper* compressor = xform() ? xform()->compressor() : nullptr; compressor && compressor->timer())
            loop.fire(*compressor->timer());
    }
    void up(float x, float y) { controller->penUpInView(pen(x, y)); }
    // Tool 4 current with the puck brought to (x, y).
    void start(float x, float y)
    {
        if (tools->currentTool() == nullptr || tools->currentTool()->getToolName() != eToolTransformLayer)
            tools->activateTool(static_cast<unsigned>(eToolTransformLayer));
        // The pen comes back into reach here: the puck comes up under it rather than being
        // pulled along from where the last drag ended.
        if (xform()->hasPuck()) {
            xform()->puck().deactivate();
            xform()->puck().setOffset(0, 0);
        }
        hover(x, y);
    }
    // The puck brought to p, a press at p + offset, drags to each point, the release at the last.
    void gesture(float px, float py, float ox, float oy, const std::vector<std::pair<float, float>>& to)
    {
        start(px, py);
        hover(px + ox, py + oy);
        down(px + ox, py + oy);

        for (const auto& [x, y] : to)
            drag(x, y);
        const auto& last = to.empty() ? std::make_pair(px + ox, py + oy) : to.back();
        up(last.first, last.second);
    }
    void leaveTool() { tools->activateTool(static_cast<unsigned>(eToolBrush)); }

    // Opaque pixels in the canvas rectangle, a pattern that shows any resample.
    static void paintLayer(int x, int y, int w, int h)
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4u);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                unsigned char* p = &bytes[(static_cast<std::size_t>(j) * w + i) * 4u];
                p[0] = static_cast<unsigned char>(i * 7), p[1] = static_cast<unsigned char>(j * 13);
                p[2] = static_cast<unsigned char>((i ^ j) & 0xff), p[3] = 255;
            }
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->setTile3D(x, y, 0, w, h, 1, bytes.data()), ilStatusOK);
    }
    static std::vector<unsigned char> layerBytes(int x, int y, int w, int h)
    {
        std::vector<unsigned char> bytes(static_cast<std::size_t>(w) * h * 4u);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        if (image == nullptr || image->getTile3D(x, y, 0, w, h, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }
    static void layerOffset(float& x, float& y) { PaintCore.GetCurrentLayerOffset(x, y, -2, PaintManager::kCurrentSlot); }
    static float canvasX(float x, float y)
    {
        TpCoords::convertToLayerStackCoords(x, y);
        return x;
    }
    static float canvasY(float x, float y)
    {
        TpCoords::convertToLayerStackCoords(x, y);
        return y;
    }

    ManualRunLoop loop;
    actiontest::ScopedActionSeams seams;
    PuckPictures pictures;
    TransformToolPanels panels;
    TpSketchToolManager* tools = nullptr;
    std::unique_ptr<TransformToolDocument> document;
};

TEST_F(TpTransformLayerToolTest, ThePuckAreaChoosesTheOperationAndTheCloseTabLeaves)
{
    paintLayer(300, 60, 200, 100);
    struct Row {
        float dx, dy;
        int mode, cursor;
    };
    const Row rows[] = {{10, 0, TpTransformLayerTool::eModeScale, 6},
                        {30, 0, TpTransformLayerTool::eModeRotate, 5},
                        {0, 30, TpTransformLayerTool::eModeScaleAxis, 6},
                        {55, 0, TpTransformLayerTool::eModeMove, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.dx << ", " << row.dy);
        start(500, 120);
        hover(500 + row.dx, 120 + row.dy);
        down(500 + row.dx, 120 + row.dy);
        EXPECT_EQ(xform()->mode(), row.mode);
        EXPECT_EQ(controller->currentCursor(), row.cursor);
        EXPECT_FALSE(xform()->puck().isActive()) << "the puck hides during the drag";
        up(500 + row.dx, 120 + row.dy);
        EXPECT_EQ(xform()->mode(), 0);
        EXPECT_EQ(controller->currentCursor(), 9);
        EXPECT_TRUE(xform()->puck().isActive()) << "back under the pen";
    }
    EXPECT_EQ(groups(), 0) << "presses that changed nothing leave no step";

    start(500, 120);
    hover(545, 165);
    ASSERT_EQ(xform()->puck().highlightArea(), TpTransformLayerTool::eAreaClose);
    down(545, 165);
    ASSERT_NE(tools->currentTool(), nullptr);
    EXPECT_EQ(tools->currentTool()->getToolName(), eToolBrush);
    EXPECT_FALSE(xform()->isActive()) << "no press was recorded";
    up(545, 165);
}

TEST_F(TpTransformLayerToolTest, ALockedLayerGivesModeZeroAndTheNotAllowedCursor)
{
    paintLayer(300, 60, 200, 100);
    start(500, 120);
    PaintCore.SetLayerLocked(true, PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), PaintManager::kCurrentSlot);
    hover(501, 120);
    EXPECT_FALSE(xform()->puck().isActive());
    EXPECT_EQ(controller->currentCursor(), 13);
}

TEST_F(TpTransformLayerToolTest, ScalingStopsAtTheSizeLimitAndAtATenth)
{
    paintLayer(-500, 60, 2000, 100); // 2000 wide, kept whole by the crop (512 beyond a 1000-px canvas)
    gesture(500, 120, 10, 0, {{700, 200}, {900, 230}, {990, 235}});
    EXPECT_EQ(xform()->layerWidth(), 2000.0f);
    EXPECT_FLOAT_EQ(xform()->accumulatedScaleX(), 3.0f) << "6000 / 2000";
    EXPECT_FLOAT_EQ(xform()->accumulatedScaleY(), 3.0f);
    gesture(500, 120, 10, 0, {{200, 20}, {5, 2}});
    gesture(500, 120, 10, 0, {{200, 20}, {5, 2}});
    const LayerStackTransform t = xform()->committedMatrix().asLayerStackTransform();
    EXPECT_NEAR(t.scaleX, 0.1f, 1e-5f);
    EXPECT_NEAR(t.scaleY, 0.1f, 1e-5f);

    // One axis: the first handled event 10 right and 3 up scales x only, by 1.005^13, and stays
    // on x while the pen then goes up.
    leaveTool();
    start(500, 120);
    hover(500, 150);
    ASSERT_EQ(xform()->puck().highlightArea(), TpTransformLayerTool::eAreaScaleAxis);
    down(500, 150);
    ASSERT_EQ(xform()->mode(), TpTransformLayerTool::eModeScaleAxis);
    drag(510, 153);
    EXPECT_EQ(xform()->scaleAxis(), 1);
    EXPECT_FLOAT_EQ(xform()->dragScaleX(), static_cast<float>(std::pow(static_cast<double>(1.005f), 13.0)));
    EXPECT_EQ(xform()->dragScaleY(), 1.0f);
    drag(510, 200);
    EXPECT_EQ(xform()->scaleAxis(), 1);
    EXPECT_EQ(xform()->dragScaleY(), 1.0f);
    up(510, 200);
}

TEST_F(TpTransformLayerToolTest, TheAccumulatedAngleStaysWithinAFullTurn)
{
    paintLayer(300, 60, 200, 100);
    gesture(500, 120, 30, 0, {{400, 60}}); // pivot (400, 110)
    const float first = xform()->accumulatedAngle();
    EXPECT_GE(first, 0.0f);
    EXPECT_LT(first, 360.0f);
    xform()->setAccumulatedAngle(350.0f);
    gesture(500, 120, 30, 0, {{400, 60}});
    const float second = xform()->accumulatedAngle();
    EXPECT_GE(second, 0.0f);
    EXPECT_LT(second, 360.0f);
    EXPECT_NEAR(std::fmod(second - 350.0f - first + 720.0f, 360.0f), 0.0f, 1e-3f);
}

TEST_F(TpTransformLayerToolTest, TheValueBoxShowsTheNegatedAngleOrTheMeanScale)
{
    start(500, 120);
    TpTransformLayerTool* tool = xform();
    struct Row {
        int mode;
        float delta, accumulated, sx, sy;
        const char* text;
    };
    const Row rows[] = {{2, 30, 0, 1, 1, "-30\xC2\xB0"},   {2, 50, 300, 1, 1, "10\xC2\xB0"},
                        {2, 100, 80, 1, 1, "180\xC2\xB0"}, {2, 60, 300, 1, 1, "0\xC2\xB0"},
                        {2, -90, 0, 1, 1, "90\xC2\xB0"},  {2, -30.4f, 0, 1, 1, "30\xC2\xB0"},
                        {2, -44.6f, 0, 1, 1, "45\xC2\xB0"},
                        {3, 0, 0, 1.5f, 1.5f, "150%"},     {4, 0, 0, 2, 1, "150%"}};
    for (const Row& row : rows) {
        tool->setMode(row.mode);
        tool->setDeltaAngle(row.delta);
        tool->setAccumulatedAngle(row.accumulated);
        tool->setDragScale(row.sx, row.sy);
        EXPECT_STREQ(tool->textBoxText().asUTF8(), row.text);
    }
    tool->setMode(0);
    tool->setDeltaAngle(0);
    tool->setAccumulatedAngle(0);
    tool->setDragScale(1, 1);

    // Live: shown from the press, gone at the release; a move shows neither.
    paintLayer(300, 60, 200, 100);
    TpLSVBase* viewer = controller->getLayerStackViewer();
    ASSERT_NE(viewer, nullptr);
    start(500, 120);
    hover(530, 120);
    down(530, 120);
    drag(430, 60);
    ASSERT_NE(tool->textBoxImage(), nullptr);
    ASSERT_NE(tool->pivotImage(), nullptr);
    EXPECT_TRUE(viewer->isAManipOverlay(tool->textBoxImage()));
    EXPECT_TRUE(viewer->isAManipOverlay(tool->pivotImage()));
    EXPECT_EQ(tool->pivotImage()->getWidth(), 16);
    int x = 0, y = 0;
    ilTile bounds;
    float opacity = 0.0f;
    int z = 0;
    ASSERT_TRUE(viewer->getManipOverlayInformation(tool->textBoxImage(), x, y, bounds, opacity, z));
    const ilTile b = viewer->viewerScreenBounds();
    EXPECT_EQ(y, b.y + b.ny - 20 - 1 - tool->textBoxImage()->getHeight()) << "at the viewer's top";
    ilSPMemoryImg* box = tool->textBoxImage();
    up(430, 60);
    EXPECT_EQ(tool->textBoxImage(), nullptr);
    EXPECT_EQ(tool->pivotImage(), nullptr);
    EXPECT_FALSE(viewer->isAManipOverlay(box));

    panels.upperHalf = true;
    start(500, 120);
    hover(510, 120);
    down(510, 120);
    drag(530, 125);
    ASSERT_NE(tool->textBoxImage(), nullptr);
    ASSERT_TRUE(viewer->getManipOverlayInformation(tool->textBoxImage(), x, y, bounds, opacity, z));
    EXPECT_EQ(y, b.y + 20 - 1) << "at the viewer's bottom while the tool pane is in the upper half";
    up(530, 125);

    start(500, 120);
    hover(555, 120);
    down(555, 120);
    drag(570, 130);
    EXPECT_EQ(tool->textBoxImage(), nullptr);
    EXPECT_EQ(tool->pivotImage(), nullptr);
    up(570, 130);
}

TEST_F(TpTransformLayerToolTest, RotationsThatCancelRestoreTheLayerFromTheSnapshot)
{
    // 700 pixels past the canvas's right edge: the crop keeps only 512 of them.
    paintLayer(900, 60, 800, 100);
    const std::vector<unsigned char> before = layerBytes(880, 40, 840, 140);
    float ox = 0, oy = 0;
    layerOffset(ox, oy);
    ASSERT_NE(undo(), nullptr);
    // From A to B and from B back to A: the second angle is the first negated, exactly.
    gesture(600, 120, 30, 0, {{900, 40}});
    EXPECT_TRUE(xform()->inProxy());
    EXPECT_NE(xform()->snapshot(), nullptr);
    gesture(870, 40, 30, 0, {{630, 120}});
    ASSERT_EQ(groups(), 2);
    EXPECT_EQ(groupName(0), "TransformLayer");
    EXPECT_EQ(groupName(1), "TransformLayer");
    EXPECT_TRUE(xform()->committedMatrix().isIdentity());
    leaveTool();
    EXPECT_EQ(groups(), 2) << "no commit group";
    EXPECT_EQ(layerBytes(880, 40, 840, 140), before) << "byte-identical, also beyond the crop margin";
    float nx = 0, ny = 0;
    layerOffset(nx, ny);
    EXPECT_EQ(nx, ox);
    EXPECT_EQ(ny, oy);
}

TEST_F(TpTransformLayerToolTest, AMoveCommitsOffsetsOnlyInItsGroup)
{
    paintLayer(300, 60, 200, 100);
    const std::vector<unsigned char> before = layerBytes(280, 40, 240, 140);
    float ox = 0, oy = 0;
    layerOffset(ox, oy);
    const float dx = canvasX(567, 115) - canvasX(555, 120), dy = canvasY(567, 115) - canvasY(555, 120);
    gesture(500, 120, 55, 0, {{567, 115}});
    EXPECT_FALSE(xform()->inProxy()) << "a move alone stays out of proxy mode";
    ASSERT_EQ(groups(), 1);
    leaveTool();
    ASSERT_EQ(groups(), 2);
    EXPECT_EQ(groupName(-1), "TransformLayerCommit");
    awUndo::Group* commit = undo()->getGroup(-1);
    ASSERT_EQ(commit->getNumCommands(), 4)
        << "the two redraw blocks around the commit step and the paint record of the layer's offset";
    EXPECT_NE(dynamic_cast<TpBlockRedrawCommand*>(commit->getCommand(0)), nullptr);
    EXPECT_NE(dynamic_cast<TpTransformLayerCommand*>(commit->getCommand(1)), nullptr);
    EXPECT_NE(dynamic_cast<TpPaintCoreCommand*>(commit->getCommand(2)), nullptr);
    EXPECT_NE(dynamic_cast<TpBlockRedrawCommand*>(commit->getCommand(3)), nullptr);
    EXPECT_EQ(layerBytes(280, 40, 240, 140), before) << "pixels untouched";
    float nx = 0, ny = 0;
    layerOffset(nx, ny);
    EXPECT_EQ(nx, ox + dx);
    EXPECT_EQ(ny, oy + dy);
    EXPECT_EQ(dx, 12.0f);
    EXPECT_EQ(std::fabs(dy), 5.0f);
}

namespace {

// A turn, a scale and a move with the transform puck (gesture): the tool started at (px, py), the
// pen pressed (ox, oy) from there, on the puck's part for the edit, and dragged to (toX, toY).
const struct PuckEdit {
    const char* name;
    float px, py, ox, oy, toX, toY;
} kPuckEdits[] = {
    {"turn", 600, 120, 30, 0, 900, 40},
    {"scale", 500, 120, 10, 0, 550, 161},
    {"move", 500, 120, 55, 0, 567, 115},
};

} // namespace

// A turn, a scale and a move, committed by leaving the tool, each give back the layer as shown
// (pixels and offset) byte for byte on undo of their steps and on redo, cycle after cycle. The layer
// is a soft ring (anti-aliased edges, partial alpha).
TEST_F(TpTransformLayerToolTest, EveryTransformUndoesAndRedoesByteForByte)
{
    ASSERT_TRUE(paintSoftRing(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot), 400, 20, 200));
    // The layer as the stack shows it, offset included.
    const auto shown = [] {
        int ox = 0, oy = 0;
        PaintCore.GetCurrentLayerOffset(ox, oy, -2, PaintManager::kCurrentSlot);
        return layerBytes(-ox, -oy, kWidth, kHeight);
    };
    for (const PuckEdit& edit : kPuckEdits) {
        SCOPED_TRACE(edit.name);
        const std::vector<unsigned char> before = shown();
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(testing::Message() << "cycle " << cycle);
            gesture(edit.px, edit.py, edit.ox, edit.oy, {{edit.toX, edit.toY}});
            leaveTool();
            // The drag's step and the commit's.
            const int steps = 2;
            ASSERT_EQ(groupName(-1), "TransformLayerCommit");
            ASSERT_EQ(groupName(-2), "TransformLayer");
            const std::vector<unsigned char> after = shown();
            ASSERT_NE(after, before);
            for (int round = 0; round < 2; ++round) {
                for (int i = 0; i < steps; ++i)
                    ASSERT_TRUE(undo()->undoIt());
                EXPECT_TRUE(shown() == before);
                for (int i = 0; i < steps; ++i)
                    ASSERT_TRUE(undo()->doIt());
                EXPECT_TRUE(shown() == after);
            }
            for (int i = 0; i < steps; ++i)
                ASSERT_TRUE(undo()->undoIt());
            EXPECT_TRUE(shown() == before);
        }
    }
}

// After a layer transform is committed by leaving the tool or taken back before (its drag undone
// while the tool is current), and after the commit's redo, the view shows exactly the drawing:
// nothing of the layer is left where the preview or a step of the commit showed it. (The commit's
// undo with another tool current applies when the tool next starts: the screen keeps the
// transform until then.)
TEST_F(TpTransformLayerToolTest, AfterACommitOrACancelAndARedoTheViewShowsTheDrawing)
{
    ASSERT_TRUE(paintSoftRing(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot), 400, 20, 200));
    for (const PuckEdit& edit : kPuckEdits)
        for (const bool cancelled : {false, true}) {
            SCOPED_TRACE(testing::Message() << edit.name << (cancelled ? ", cancelled" : ", committed"));
            view->redrawAll();
            gesture(edit.px, edit.py, edit.ox, edit.oy, {{edit.toX, edit.toY}});
            if (cancelled) {
                ASSERT_TRUE(undo()->undoIt());
            }
            leaveTool();
            EXPECT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0) << "after leaving the tool";
            if (!cancelled) {
                ASSERT_EQ(groupName(-1), "TransformLayerCommit");
                ASSERT_TRUE(undo()->undoIt());
                ASSERT_TRUE(undo()->doIt());
                EXPECT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0) << "after the commit's redo";
            }
            while (undo()->undoAvailable())
                ASSERT_TRUE(undo()->undoIt());
            undo()->clearAllGroups();
        }
}

// A save of any kind while a turn or a move waits to be committed writes it and leaves the
// history and the tool as they were: the next undo takes the drag back exactly as it would have
// without the save, and the commit that follows still undoes and redoes as one step.
TEST_F(TpTransformLayerToolTest, ASaveLeavesAPendingTransformAndItsHistory)
{
    ASSERT_TRUE(paintSoftRing(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot), 400, 20, 200));
    const auto shown = [] {
        int ox = 0, oy = 0;
        PaintCore.GetCurrentLayerOffset(ox, oy, -2, PaintManager::kCurrentSlot);
        return layerBytes(-ox, -oy, kWidth, kHeight);
    };
    awTest::TempFolder work;
    const struct {
        const char* name;
        float px, py, ox, oy, toX, toY;
    } edits[] = {
        {"turn", 600, 120, 30, 0, 900, 40},
        {"move", 500, 120, 55, 0, 567, 115},
    };
    enum Kind { eSave, eSaveAs, eSaveCopy };
    int files = 0;
    for (const auto& edit : edits)
        for (const Kind kind : {eSave, eSaveAs, eSaveCopy}) {
            SCOPED_TRACE(testing::Message() << edit.name << ", "
                                            << (kind == eSave ? "Save" : kind == eSaveAs ? "Save As" : "Save a Copy"));
            TpSketchDocument* drawing = document->document();
            const std::string file = work.path() + "/layer" + std::to_string(++files) + ".tif";
            const awString::IString path(file.c_str(), awString::eUTF8);
            if (kind == eSave) {
                ASSERT_TRUE(drawing->saveAs(path)) << "the drawing has its file";
            }
            undo()->clearAllGroups();
            const std::vector<unsigned char> before = shown();
            gesture(edit.px, edit.py, edit.ox, edit.oy, {{edit.toX, edit.toY}});
            ASSERT_EQ(groups(), 1);
            ASSERT_TRUE(xform()->isReadyToTransform());
            for (int save = 0; save < 2; ++save) {
                SCOPED_TRACE(testing::Message() << "save " << save + 1);
                const bool saved = kind == eSave ? drawing->save() : kind == eSaveAs ? drawing->saveAs(path)
                                                                                      : drawing->saveCopyTo(path);
                ASSERT_TRUE(saved);
                EXPECT_EQ(groups(), 1) << "no commit in the history";
                EXPECT_EQ(groupName(-1), "TransformLayer");
                EXPECT_TRUE(xform()->isReadyToTransform()) << "the transform still waits";
            }
            ASSERT_TRUE(undo()->undoIt());
            EXPECT_TRUE(shown() == before) << "one undo after the saves gives the layer back";
            ASSERT_TRUE(undo()->doIt());
            leaveTool();
            ASSERT_EQ(groupName(-1), "TransformLayerCommit");
            const std::vector<unsigned char> after = shown();
            EXPECT_NE(after, before);
            ASSERT_TRUE(undo()->undoIt());
            ASSERT_TRUE(undo()->undoIt());
            EXPECT_TRUE(shown() == before);
            ASSERT_TRUE(undo()->doIt());
            ASSERT_TRUE(undo()->doIt());
            EXPECT_TRUE(shown() == after);
            ASSERT_TRUE(undo()->undoIt());
            ASSERT_TRUE(undo()->undoIt());
            undo()->clearAllGroups();
        }
}

// A drag changes the layer live: the drawing is marked edited from its first change, so Quit asks,
// and whatever uses the history during it ends the drag there as its release would, as one step
// of its own that one Undo takes back. The rest of the drag (moves, the release) does nothing. A
// save during the drag records it first, so letting go there leaves no mark.
TEST_F(TpTransformLayerToolTest, AnInterruptedDragEndsAsAStepOfItsOwn)
{
    paintLayer(300, 60, 200, 100);
    awTest::TempFolder work;
    TpSketchDocument* drawing = document->document();
    const awString::IString path((work.path() + "/moved.tif").c_str(), awString::eUTF8);
    const awString::IString copy((work.path() + "/copy.tif").c_str(), awString::eUTF8);
    const auto fileBytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    const auto opacity = [&] { return PaintCore.GetLayerOpacity(layer, PaintManager::kCurrentSlot); };
    const auto otherStep = [&] { ASSERT_TRUE(TpLayerTransparencyCommand::performCommand(0.5f, 1.0f, layer, nullptr)); };
    // Where the layer is: its offset and whether it is turned.
    const auto state = [&] {
        float x = 0, y = 0;
        layerOffset(x, y);
        return std::make_tuple(x, y, xform()->committedMatrix().isIdentity());
    };
    const PuckEdit& turn = kPuckEdits[0];
    const PuckEdit& move = kPuckEdits[2];
    const struct {
        const char* name;
        const PuckEdit& edit;
        std::function<void()> interrupt;
        bool editedAfter;
        // Undos that take the layer back (the drag's own one among them), and the mark then.
        int undos;
        bool editedWhenUndone;
    } rows[] = {
        {"let go", move, [&] { up(move.toX, move.toY); }, true, 1, false},
        {"another step", move, otherStep, true, 2, false},
        {"undo, then redo", move,
         [&] {
             ASSERT_TRUE(undo()->undoIt());
             EXPECT_FALSE(drawing->isDirty()) << "the drag alone was undone";
             EXPECT_TRUE(undo()->doAvailable());
             ASSERT_TRUE(undo()->doIt());
         },
         true, 1, false},
        {"save, let go where it was", move, [&] { ASSERT_TRUE(drawing->save()); }, false, 1, true},
        {"a turn, save, let go where it was", turn, [&] { ASSERT_TRUE(drawing->save()); }, false, 1, true},
        {"a turn, another step", turn, otherStep, true, 2, false},
        {"New, Open, Revert or Quit", move, [] { TpToolLink::sExitProblemModes(true); }, true, 2, false},
        {"the history cleared", move, [&] { undo()->clearAllGroups(); }, true, 0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const PuckEdit& edit = row.edit;
        undo()->clearAllGroups();
        ASSERT_TRUE(drawing->saveAs(path));
        ASSERT_FALSE(drawing->isDirty());
        const auto before = state();

        start(edit.px, edit.py);
        hover(edit.px + edit.ox, edit.py + edit.oy);
        down(edit.px + edit.ox, edit.py + edit.oy);
        drag(edit.toX, edit.toY);
        EXPECT_NE(state(), before);
        EXPECT_TRUE(drawing->isDirty()) << "Quit asks during the drag";
        row.interrupt();
        const auto ended = state();
        const float opacityAfter = opacity();
        drag(edit.toX + 40, edit.toY + 30);
        up(edit.toX + 40, edit.toY + 30);
        EXPECT_EQ(state(), ended) << "the rest of the drag does nothing";
        EXPECT_NE(ended, before);
        EXPECT_EQ(drawing->isDirty(), row.editedAfter);
        if (!row.editedAfter) {
            // Unedited means the file is the drawing: a copy saved now has the same bytes.
            ASSERT_TRUE(drawing->saveCopyTo(copy));
            EXPECT_TRUE(fileBytes(work.path() + "/moved.tif") == fileBytes(work.path() + "/copy.tif"));
        }
        EXPECT_FALSE(undo()->doAvailable());
        int drags = 0;
        for (int i = 0; i < groups(); ++i)
            drags += groupName(i) == "TransformLayer";
        EXPECT_EQ(drags, row.undos > 0 ? 1 : 0) << "one step of its own";
        for (int i = 0; i < row.undos; ++i)
            ASSERT_TRUE(undo()->undoIt());
        EXPECT_FALSE(undo()->undoAvailable());
        if (row.undos == 0)
            continue;
        EXPECT_EQ(state(), before);
        EXPECT_EQ(opacity(), 1.0f);
        EXPECT_EQ(drawing->isDirty(), row.editedWhenUndone);
        for (int i = 0; i < row.undos; ++i)
            ASSERT_TRUE(undo()->doIt());
        EXPECT_EQ(state(), ended);
        EXPECT_EQ(opacity(), opacityAfter);
        EXPECT_EQ(drawing->isDirty(), row.editedAfter);
        for (int i = 0; i < row.undos; ++i)
            ASSERT_TRUE(undo()->undoIt());
        leaveTool();
    }
}

TEST_F(TpTransformLayerToolTest, TheCommitFiltersFollowTheXScale)
{
    struct Row {
        float toX, toY;
        int reduce, enlarge;
    };
    // 1.005^e: e = -184 gives 0.4, +184 gives 2.5, +81 gives 1.5.
    const Row rows[] = {{510 - 92, 120 - 92, 2, 1}, {510 + 92, 120 + 92, 1, 2}, {510 + 40, 120 + 41, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reduce * 10 + row.enlarge);
        paintLayer(300, 60, 200, 100);
        gesture(500, 120, 10, 0, {{row.toX, row.toY}});
        leaveTool();
        EXPECT_EQ(xform()->lastReduceFilter(), row.reduce);
        EXPECT_EQ(xform()->lastEnlargeFilter(), row.enlarge);
        EXPECT_EQ(groupName(-1), "TransformLayerCommit");
    }
}

// The live preview is resampled only where the view shows the canvas; the commit resamples the
// saved pixels, whatever part the preview showed: a view showing the whole canvas, one zoomed in
// on a corner of the layer, and one scrolled between the drags all commit the same bytes at the
// same offset.
TEST_F(TpTransformLayerToolTest, TheCommitIsTheSameWhateverPartThePreviewShowed)
{
    struct View {
        const char* name;
        float zoom, offsetX, offsetY;
        bool scrollBetweenDrags;
    };
    const View views[] = {{"whole canvas", 1.0f, 0.0f, 0.0f, false},
                          {"zoomed in on the layer's corner", 4.0f, 1200.0f, 240.0f, false},
                          {"zoomed in, scrolled between the drags", 4.0f, 1200.0f, 240.0f, true},
                          {"zoomed out, shown at the view's resolution", 0.25f, -300.0f, -80.0f, false}};
    std::vector<unsigned char> expected;
    float expectedX = 0.0f, expectedY = 0.0f;
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        if (!expected.empty()) {
            stopTools();
            ToolCanvasFixture::TearDown();
            makeCanvas(kWidth, kHeight);
            startTools();
        }
        paintLayer(300, 60, 200, 100);
        const auto look = [](float zoom, float x, float y) {
            LayerStackTransform t;
            t.scaleX = t.scaleY = zoom;
            t.offsetX = x, t.offsetY = y;
            t.RegenMatrix();
            PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
        };
        look(v.zoom, v.offsetX, v.offsetY);
        view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
        // A turn, then a turn and a scale, as two drags give them (the matrices given, so that
        // every view shows the same transform).
        start(500, 120);
        xform()->getCurrentLayerOffset();
        xform()->beginManipulation(true);
        ASSERT_TRUE(xform()->inProxy());
        const float px = xform()->pivotX(), py = xform()->pivotY();
        xform()->updateProxy(TpXFormMatrix::rotateMatrix(px, py, 30.0f));
        view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
        Layer* layer = PaintCore.GetCurrentLayerStackPtr_Private_()->GetCurrentLayerPtr();
        if (v.zoom > 1.0f) {
            EXPECT_FALSE(layer->GetProxyCovered().contains(ilTile(0, 0, 0, kWidth, kHeight, 1)))
                << "only the part shown is resampled";
        }
        if (v.zoom < 1.0f) {
            EXPECT_TRUE(PaintCore.HasViewPreview(PaintManager::kCurrentSlot));
            EXPECT_TRUE(layer->GetProxyCovered().empty()) << "none of the canvas is resampled";
        }
        if (v.scrollBetweenDrags) {
            look(v.zoom, v.offsetX + 500.0f, v.offsetY + 100.0f);
            view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
        }
        xform()->updateProxy(TpXFormMatrix::rotateMatrix(px, py, 50.0f) * TpXFormMatrix::scaleMatrix(px, py, 1.4f, 1.2f));
        view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
        xform()->endManipulation();
        look(1.0f, 0.0f, 0.0f);
        leaveTool();
        ASSERT_EQ(groupName(-1), "TransformLayerCommit");
        const std::vector<unsigned char> committed = layerBytes(0, 0, kWidth, kHeight);
        float x = 0.0f, y = 0.0f;
        layerOffset(x, y);
        if (expected.empty()) {
            expected = committed;
            expectedX = x, expectedY = y;
            continue;
        }
        EXPECT_EQ(committed, expected);
        EXPECT_EQ(x, expectedX);
        EXPECT_EQ(y, expectedY);
    }
}

// A fresh canvas: stripes below over the left stripesWidth columns, and over them the current
// layer, an 84-pixel gradient (3 levels a texel, blue 140) at (300, 60); viewed at zoom, scrolled
// by (x, y) and turned by rotation, and drawn.
void TpTransformLayerToolTest::stripesUnderAGradient(int stripesWidth, float zoom, float x, float y, float rotation)
{
    stopTools();
    ToolCanvasFixture::TearDown();
    makeCanvas(kWidth, kHeight);
    startTools();
    std::vector<unsigned char> stripes(static_cast<std::size_t>(stripesWidth) * kHeight * 4u);
    for (int j = 0; j < kHeight; ++j)
        for (int i = 0; i < stripesWidth; ++i) {
            unsigned char* p = &stripes[(static_cast<std::size_t>(j) * stripesWidth + i) * 4u];
            p[0] = 30, p[1] = static_cast<unsigned char>((i / 40) % 2 ? 200 : 60), p[2] = 90, p[3] = 255;
        }
    ASSERT_EQ(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot)
                  ->setTile3D(0, 0, 0, stripesWidth, kHeight, 1, stripes.data()),
              ilStatusOK);
    (void)PaintCore.AddLayer(nullptr, nullptr, false, true, false, PaintManager::kCurrentSlot, false, 0, 0, -2, true,
                             false, true);
    std::vector<unsigned char> gradient(static_cast<std::size_t>(kGradientSide) * kGradientSide * 4u);
    for (int j = 0; j < kGradientSide; ++j)
        for (int i = 0; i < kGradientSide; ++i) {
            unsigned char* p = &gradient[(static_cast<std::size_t>(j) * kGradientSide + i) * 4u];
            p[0] = static_cast<unsigned char>(3 * i), p[1] = static_cast<unsigned char>(3 * j), p[2] = 140, p[3] = 255;
        }
    ASSERT_EQ(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot)
                  ->setTile3D(300, 60, 0, kGradientSide, kGradientSide, 1, gradient.data()),
              ilStatusOK);
    lookAt(zoom, x, y, rotation);
}

void TpTransformLayerToolTest::lookAt(float zoom, float x, float y, float rotation)
{
    LayerStackTransform t;
    t.scaleX = t.scaleY = zoom;
    t.offsetX = x, t.offsetY = y;
    t.rotation = rotation;
    t.centerX = kWidth / 2.0f, t.centerY = kHeight / 2.0f;
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    PaintCore.DamageRegion(ilTile(0, 0, 0, kWidth, kHeight, 1), PaintManager::kCurrentSlot);
    view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
}

std::vector<unsigned char> TpTransformLayerToolTest::shownPixels()
{
    ilSPMemoryImg* screen = view->viewer()->screen();
    const auto* p = static_cast<const unsigned char*>(screen->getDataPtr());
    return std::vector<unsigned char>(p, p + static_cast<std::size_t>(screen->getWidth()) * screen->getHeight() * 4u);
}

// A zoomed-out view shows the drag from one resample of the layer straight to its pixels: each
// pixel takes the texel a fresh composite of the transformed layer shows there at that zoom, so
// the pictures are the same but on the layer's outline (the edge of the texels' box against
// the triangles' edge), where fewer pixels than half the outline's length on screen may differ.
// The layer (a gradient of 3 levels a texel, so a texel out of place shows) has its mean
// difference checked too: a picture one pixel out of place leans one way. The layer below
// comes through its composite.
TEST_F(TpTransformLayerToolTest, AZoomedOutDragShowsWhatAFreshCompositeShowsAtThatZoom)
{
    struct View {
        const char* name;
        float zoom, offsetX, offsetY, rotation;
    };
    const View views[] = {{"a half", 0.5f, -250.0f, -60.0f, 0.0f},
                          {"a quarter", 0.25f, -375.0f, -90.0f, 0.0f},
                          {"a half, the view turned", 0.5f, -250.0f, -60.0f, 20.0f}};
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        stripesUnderAGradient(kWidth, v.zoom, v.offsetX, v.offsetY, v.rotation);
        const int w = kGradientSide, h = kGradientSide;
        const std::vector<unsigned char> before = shownPixels();

        start(500, 120);
        xform()->getCurrentLayerOffset();
        xform()->beginManipulation(true);
        ASSERT_TRUE(xform()->inProxy());
        const float px = xform()->pivotX(), py = xform()->pivotY();
        xform()->updateProxy(TpXFormMatrix::rotateMatrix(px, py, 30.0f) * TpXFormMatrix::scaleMatrix(px, py, 1.4f, 1.4f));
        ASSERT_TRUE(PaintCore.HasViewPreview(PaintManager::kCurrentSlot));
        xform()->puck().deactivate(); // a view overlay, over both pictures alike
        const int uploads = view->viewer()->uploadCount();
        view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
        EXPECT_EQ(view->viewer()->uploadCount(), uploads) << "no canvas pixels composited or uploaded";
        const std::vector<unsigned char> preview = shownPixels();

        // A fresh composite of the same transform: asking for it leaves the view's picture.
        PaintCore.DamageRegion(ilTile(0, 0, 0, kWidth, kHeight, 1), PaintManager::kCurrentSlot);
        PaintCore.ForceUpdate();
        EXPECT_FALSE(PaintCore.HasViewPreview(PaintManager::kCurrentSlot));
        view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
        const std::vector<unsigned char> fresh = shownPixels();

        ASSERT_EQ(preview.size(), fresh.size());
        // Pixels off the tolerance; over the layer's pixels in both (blue 140, nothing over them),
        // the mean difference in red and green (a texel either way evens out; a picture out of
        // place leans one way).
        int moved = 0, off = 0, layerPixels = 0;
        long lean[2] = {0, 0};
        for (std::size_t i = 0; i < preview.size(); i += 4) {
            int most = 0;
            for (std::size_t c = 0; c < 4; ++c)
                most = std::max(most, std::abs(int(preview[i + c]) - int(fresh[i + c])));
            off += most > 0;
            moved += std::memcmp(&fresh[i], &before[i], 4) != 0;
            if (preview[i + 2] == 140 && fresh[i + 2] == 140) {
                ++layerPixels;
                lean[0] += int(preview[i]) - int(fresh[i]);
                lean[1] += int(preview[i + 1]) - int(fresh[i + 1]);
            }
        }
        // The transformed layer's outline on screen: 1.4 times its sides at the zoom.
        const int outline = static_cast<int>(2.0f * 1.4f * (w + h) * v.zoom);
        EXPECT_GT(moved, outline) << "the transform shows";
        EXPECT_LE(off, outline / 2);
        const int area = static_cast<int>(1.96f * w * h * v.zoom * v.zoom);
        ASSERT_GT(layerPixels, area / 2);
        EXPECT_LT(std::abs(double(lean[0]) / layerPixels), 0.75);
        EXPECT_LT(std::abs(double(lean[1]) / layerPixels), 0.75);
        xform()->endProxy(false);
    }
}

// What lies under the layer is walked again when it changes between two updates of a zoomed-out
// drag: the background's colour, then the view scrolled. Off the layer the picture is then the
// fresh composite's, pixel for pixel.
TEST_F(TpTransformLayerToolTest, AZoomedOutDragFollowsWhatChangesUnderTheLayer)
{
    stripesUnderAGradient(kWidth / 2, 0.25f, -375.0f, -90.0f, 0.0f);
    start(500, 120);
    xform()->getCurrentLayerOffset();
    xform()->beginManipulation(true);
    ASSERT_TRUE(xform()->inProxy());
    xform()->puck().deactivate();
    const float px = xform()->pivotX(), py = xform()->pivotY();
    const auto update = [&](float angle) {
        xform()->updateProxy(TpXFormMatrix::rotateMatrix(px, py, angle) * TpXFormMatrix::scaleMatrix(px, py, 1.4f, 1.4f));
        view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
    };
    update(30.0f);
    ASSERT_TRUE(PaintCore.HasViewPreview(PaintManager::kCurrentSlot));

    const PaintColor green{0.0f, 0.5f, 0.0f, 1.0f};
    PaintCore.SetBackgroundColor(green, PaintManager::kCurrentSlot, true);
    update(35.0f);
    ASSERT_TRUE(PaintCore.HasViewPreview(PaintManager::kCurrentSlot));
    const std::uint32_t packedGreen = PaintCore.GetCurrentLayerStackPtr_Private_()->GetPackedBackgroundColor();
    const std::vector<unsigned char> afterColour = shownPixels();
    int greenPixels = 0;
    for (std::size_t i = 0; i < afterColour.size(); i += 4)
        greenPixels += std::memcmp(&afterColour[i], &packedGreen, 4) == 0;
    EXPECT_GT(greenPixels, 1000) << "the new background shows beside the stripes";

    lookAt(0.25f, -335.0f, -70.0f, 0.0f);
    update(40.0f);
    ASSERT_TRUE(PaintCore.HasViewPreview(PaintManager::kCurrentSlot));
    const std::vector<unsigned char> preview = shownPixels();
    PaintCore.DamageRegion(ilTile(0, 0, 0, kWidth, kHeight, 1), PaintManager::kCurrentSlot);
    PaintCore.ForceUpdate();
    view->OurDrawPixels(ilTile(0, 0, 0, kWidth, kHeight, 1));
    const std::vector<unsigned char> fresh = shownPixels();
    ASSERT_EQ(preview.size(), fresh.size());
    int compared = 0, different = 0;
    for (std::size_t i = 0; i < preview.size(); i += 4)
        if (preview[i + 2] != 140 && fresh[i + 2] != 140) {
            ++compared;
            different += std::memcmp(&preview[i], &fresh[i], 4) != 0;
        }
    EXPECT_GT(compared, 10000);
    EXPECT_EQ(different, 0);
    xform()->endProxy(false);
}

TEST_F(TpTransformLayerToolTest, UndoWithTheToolCurrentRestoresThePreviewAtOnce)
{
    paintLayer(300, 60, 200, 100);
    gesture(500, 120, 30, 0, {{400, 40}});
    ASSERT_FALSE(xform()->committedMatrix().isIdentity());
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_TRUE(xform()->committedMatrix().isIdentity());
    EXPECT_TRUE(xform()->currentMatrix().isIdentity());
    EXPECT_FALSE(xform()->pendingUndoState());
    ASSERT_TRUE(undo()->doIt());
    EXPECT_FALSE(xform()->committedMatrix().isIdentity()) << "redo puts the turn back";
    EXPECT_TRUE(xform()->inProxy());
}

TEST_F(TpTransformLayerToolTest, UndoWithAnotherToolCurrentAppliesWhenTheToolNextStarts)
{
    paintLayer(300, 60, 200, 100);
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    gesture(500, 120, 30, 0, {{400, 40}});
    const TpXFormMatrix turned = xform()->committedMatrix();
    leaveTool();
    ASSERT_EQ(groupName(-1), "TransformLayerCommit");
    ASSERT_TRUE(undo()->undoIt()); // the commit
    EXPECT_TRUE(xform()->pendingUndoState());
    EXPECT_TRUE(xform()->isReadyToXform());
    (void)PaintCore.AddLayer(nullptr, nullptr, false, true, false, PaintManager::kCurrentSlot, false, 0, 0, -2, true, false,
                             true);
    ASSERT_NE(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), layer);
    start(500, 120);
    EXPECT_FALSE(xform()->pendingUndoState());
    EXPECT_EQ(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), layer) << "on the step's layer";
    EXPECT_TRUE(xform()->committedMatrix().equals(turned));
    EXPECT_TRUE(xform()->inProxy());
    EXPECT_GT(panels.refreshes, 0);
}

TEST_F(TpTransformLayerToolTest, RedoWithAnotherToolCurrentSelectsTheStepsLayerWhenTheToolStarts)
{
    paintLayer(300, 60, 200, 100);
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    gesture(500, 120, 30, 0, {{400, 40}});
    const TpXFormMatrix turned = xform()->committedMatrix();
    leaveTool();
    ASSERT_TRUE(undo()->undoIt()); // the commit
    ASSERT_TRUE(undo()->undoIt()); // the drag
    EXPECT_TRUE(xform()->committedMatrix().isIdentity());
    (void)PaintCore.AddLayer(nullptr, nullptr, false, true, false, PaintManager::kCurrentSlot, false, 0, 0, -2, true, false,
                             true);
    ASSERT_NE(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), layer);
    ASSERT_TRUE(undo()->doAvailable());
    ASSERT_TRUE(undo()->doIt()); // the drag again, with the brush current
    EXPECT_TRUE(xform()->pendingUndoState());
    start(500, 120);
    EXPECT_EQ(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot), layer) << "on the step's layer";
    EXPECT_TRUE(xform()->committedMatrix().equals(turned));
    EXPECT_TRUE(xform()->inProxy());
}

TEST_F(TpTransformLayerToolTest, ATextLayerMovesThroughItsTextObject)
{
    const char* texts[] = {"Velloquine"};
    aw::Reference<LayerTextObj> text(new LayerTextObj(texts, nullptr, 1, 1.0f, 1.0f, 0.0f, LayerTextObj::Point(300, 100)));
    text->setSize(120, 30);
    void* handle = PaintCore.AddTextLayer(text.get(), 0, 0, PaintManager::kCurrentSlot);
    ASSERT_NE(handle, nullptr);
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    ASSERT_TRUE(PaintCore.isTextLayer(layer, PaintManager::kCurrentSlot));
    float ox = 0, oy = 0;
    layerOffset(ox, oy);
    const int before = groups();
    const float dx = canvasX(595, 130) - canvasX(555, 120), dy = canvasY(595, 130) - canvasY(555, 120);
    gesture(500, 120, 55, 0, {{595, 130}});
    ASSERT_EQ(groups(), before + 1);
    EXPECT_EQ(groupName(-1), "TransformTextCommand");
    LayerTextObj* now = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(layer, PaintManager::kCurrentSlot));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getPivot().x, 300.0f + dx);
    EXPECT_EQ(now->getPivot().y, 100.0f + dy);
    EXPECT_EQ(now->getRotation(), 0.0f);
    float nx = 0, ny = 0;
    layerOffset(nx, ny);
    EXPECT_EQ(nx, 300.0f - 60.0f + dx);
    EXPECT_EQ(ny, 100.0f - 15.0f + dy);
    EXPECT_FALSE(PaintCore.IsDisplayFilterOverridden());

    ASSERT_TRUE(undo()->undoIt());
    now = PaintCore.GetLayerTextObject(PaintCore.GetLayerHandle(layer, PaintManager::kCurrentSlot));
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->getPivot().x, 300.0f);
    EXPECT_EQ(now->getPivot().y, 100.0f);
    layerOffset(nx, ny);
    EXPECT_EQ(nx, 240.0f);
    EXPECT_EQ(ny, 85.0f);
}

TEST_F(TpTransformLayerToolTest, ATextRotatedAQuarterStartsFromNinetyDegrees)
{
    const char* texts[] = {"Velloquine"};
    aw::Reference<LayerTextObj> text(
        new LayerTextObj(texts, nullptr, 1, 1.0f, 1.0f, 1.5707963267948966f, LayerTextObj::Point(300, 100)));
    text->setSize(120, 30);
    ASSERT_NE(PaintCore.AddTextLayer(text.get(), 0, 0, PaintManager::kCurrentSlot), nullptr);
    start(500, 120);
    hover(530, 120);
    down(530, 120);
    EXPECT_FLOAT_EQ(xform()->accumulatedAngle(), 90.0f);
    EXPECT_EQ(xform()->pivotX(), 300.0f);
    up(530, 120);
}

TEST_F(TpTransformLayerToolTest, WithoutAnUndoManagerTransformAndCommitStillWork)
{
    paintLayer(300, 60, 200, 100);
    const std::vector<unsigned char> before = layerBytes(0, 0, kWidth, kHeight);
    document.reset(); // its undo manager with it
    ASSERT_EQ(undo(), nullptr);
    gesture(500, 120, 30, 0, {{400, 40}});
    EXPECT_FALSE(xform()->committedMatrix().isIdentity());
    leaveTool();
    EXPECT_TRUE(xform()->committedMatrix().isIdentity());
    EXPECT_NE(layerBytes(0, 0, kWidth, kHeight), before) << "resampled";
}

TEST_F(TpTransformLayerToolTest, ARecordedGestureReplaysInAFreshDocument)
{
    paintLayer(300, 60, 200, 100);
    awPlaybackManager* manager = awPlaybackManager::instance();
    manager->startRecording();
    start(500, 120);
    hover(530, 120);
    down(530, 120);
    drag(470, 60);
    drag(420, 40);
    up(420, 40);
    hover(420, 50);
    hover(430, 50);
    down(430, 50);
    drag(470, 80);
    up(470, 80);
    leaveTool();
    manager->stopRecording();
    const std::vector<unsigned char> live = layerBytes(0, 0, kWidth, kHeight);
    float lx = 0, ly = 0;
    layerOffset(lx, ly);

    awTest::TempFolder folder;
    const awString::IString path((folder / "xform.xml").c_str(), awString::eUTF8);
    ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));
    stopTools();
    ToolCanvasFixture::TearDown();
    makeCanvas(kWidth, kHeight);
    setView(0, 0);
    startTools();
    paintLayer(300, 60, 200, 100);
    ASSERT_NE(layerBytes(0, 0, kWidth, kHeight), live);
    ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    EXPECT_EQ(layerBytes(0, 0, kWidth, kHeight), live);
    float rx = 0, ry = 0;
    layerOffset(rx, ry);
    EXPECT_EQ(rx, lx);
    EXPECT_EQ(ry, ly);
}

// Back in the tool after a commit, everything undone and redone: the commit's redo ends the
// preview, which leaves the layer showing a copy only it holds, just before the commit's stroke
// record swaps that copy out from under the stack's painter.
TEST_F(TpTransformLayerToolTest, UndoAndRedoOfEverythingBackInTheToolAfterACommit)
{
    paintLayer(300, 60, 200, 100);
    const auto shown = [] {
        int ox = 0, oy = 0;
        PaintCore.GetCurrentLayerOffset(ox, oy, -2, PaintManager::kCurrentSlot);
        return layerBytes(-ox, -oy, kWidth, kHeight);
    };
    const std::vector<unsigned char> before = shown();
    gesture(500, 120, 30, 0, {{560, 150}});
    leaveTool();
    const std::vector<unsigned char> after = shown();
    ASSERT_NE(after, before);
    start(500, 120);
    while (undo()->undoAvailable())
        ASSERT_TRUE(undo()->undoIt());
    EXPECT_TRUE(shown() == before);
    while (undo()->doAvailable())
        ASSERT_TRUE(undo()->doIt());
    EXPECT_TRUE(shown() == after);
}
