/*
 * Runs the commands that crop, grow, scale, flip, rotate and re-resolve a painted canvas, and
 * checks that undo and redo bring back its exact pixels, offsets, transform and display size. A
 * typical test paints two layers, empties the history, takes a CanvasState, performs a command and
 * compares a new snapshot after each undo and redo. The fixture derived from the first one holds
 * the tests whose rotate and scale jobs do layer work on a worker thread; they also check
 * thumbnails, timers and the edited mark. Painting must come before the history is cleared,
 * because the tests count groups from zero.
 */
#include "CommandTestSupport.h"
#include "LayerTextObj.h"
#include "TpAdjustColorCommand.h"
#include "TpBlockRedrawCommand.h"
#include "TpChangeLayerCommand.h"
#include "TpEditTextLayerCommand.h"
#include "TpHideLayerCommand.h"
#include "TpLayerTransparencyCommand.h"
#include "TpLockLayerCommand.h"
#include "TpPreserveTransparencyCommand.h"
#include "TpRenameLayerCommand.h"
#include "TpTransformTextCommand.h"
#include "TpCropCommand.h"
#include "TpFlipCommand.h"
#include "TpGrowCanvasCommand.h"
#include "TpRedoAction.h"
#include "TpRotateCommand.h"
#include "TpScaleCanvasCommand.h"
#include "TpThreadedTaskRotateCanvas.h"
#include "TpThreadedTaskScaleCanvas.h"
#include "TpUndoAction.h"
#include "ViewerParms.h"
#include "awUtilIdleTask.h"
#include "awUtilIdleTasks.h"

#include <functional>

using PaintManagerTestSupport::anyNonZero;

namespace {

// The current canvas's display image size.
std::pair<int, int> displaySize()
{
    // A canvas without a viewer or a display image gives {0, 0}, so a snapshot can still be taken
    // and compared.
    ViewerParms* parms = PaintCore.GetViewerParms(PaintCore.GetCurrentLayerStack());
    if (!parms || !parms->viewerImage)
        return {0, 0};
    return {parms->viewerImage->getWidth(), parms->viewerImage->getHeight()};
}

// A snapshot held by value, so commands performed later cannot alter it. The integer offset and
// the transform's offset are separate: cropping 8 pixels off the left at scale 2 moves the first
// by 8 and the second by 16.
struct CanvasState {
    ilTile canvas;
    int offsetX = 0, offsetY = 0;
    LayerStackTransform transform;
    std::pair<int, int> display;
    std::vector<std::uint32_t> pixels;
};

void expectSameTransform(const LayerStackTransform& a, const LayerStackTransform& b)
{
    // The floats are compared exactly. An undo that worked out an inverse and landed merely close
    // to the old transform would fail here.
    EXPECT_EQ(a.offsetX, b.offsetX);
    EXPECT_EQ(a.offsetY, b.offsetY);
    EXPECT_EQ(a.scaleX, b.scaleX);
    EXPECT_EQ(a.scaleY, b.scaleY);
    EXPECT_EQ(a.rotation, b.rotation);
}

} // namespace

// Adds a painted canvas and whole-state comparison to the command fixture. paintedCanvas comes
// first in a test, then state before and after a command, then expectState on the two.
class TpCanvasCommandsTest : public CommandFixture {
protected:
    // Two painted layers on a width by height canvas.
    void paintedCanvas(int width, int height)
    {
        // The returned slot is needed only to find the viewer to show. The calls that follow work
        // on the current slot.
        const int slot = addCanvas(width, height, 2);
        // The host shows the canvas: whole-canvas paint records act only on the canvas shown.
        host->setCurrentViewer(PaintCore.GetViewer(slot));
        // Each layer gets one diagonal, ending 2 pixels from the canvas edges. On 32 by 32 the
        // first runs from (2, 2) to (29, 29) and the second from (29, 2) to (2, 29), so a mirror
        // image of either layer differs from the original.
        setBrush(3, 3, 1, 1);
        ASSERT_TRUE(paintLine(2, 2, float(width - 3), float(height - 3), 3));
        (void)PaintCore.SetCurrentLayer(1, PaintManager::kCurrentSlot, false, false);
        setBrush(5, 5, 1, 1, 1.0f, 0.0f, 0.0f);
        ASSERT_TRUE(paintLine(float(width - 3), 2, 2, float(height - 3), 5));
        // The strokes made undo records of their own. Both the manager's groups and the engine's
        // undo list are emptied, so a test sees just its own command's group and an undo cannot
        // reach back into the painting.
        manager->clearAllGroups();
        PaintCore.FlushUndoQueue();
    }
    // The area may be larger than the canvas. Passing the same area before and after a command
    // keeps the pixel vectors comparable even when the canvas changes size, and takes in pixels
    // outside the canvas.
    CanvasState state(const ilTile& area) const
    {
        CanvasState s;
        s.canvas = canvasTile();
        PaintCore.GetLayerStackOffset(s.offsetX, s.offsetY, PaintManager::kCurrentSlot);
        // The transform is copied out of the engine's object, not kept as a pointer, because the
        // command under test changes that object.
        s.transform = *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
        s.display = displaySize();
        s.pixels = allLayerPixels(area);
        return s;
    }
    void expectState(const CanvasState& a, const CanvasState& b)
    {
        EXPECT_EQ(a.canvas, b.canvas);
        EXPECT_EQ(a.offsetX, b.offsetX);
        EXPECT_EQ(a.offsetY, b.offsetY);
        expectSameTransform(a.transform, b.transform);
        EXPECT_EQ(a.display, b.display);
        // With EXPECT_TRUE a mismatch reports a plain failure, not the pixel values.
        EXPECT_TRUE(a.pixels == b.pixels);
    }
};

TEST_F(TpCanvasCommandsTest, NewTileIsClampedAndCutUnlessGrowing)
{
    (void)addCanvas(16, 16);
    // Without growth the new tile is cut to the old one: x from -10 to 190 becomes 0 to 100, while
    // y from 20 to 70 already fits. With growth it may reach outside. In both modes a width of
    // 30001 comes down to 6400; the old tile of 40000 in the third row is wide enough that the cut
    // alone could not give that result.
    struct Row {
        ilTile oldTile, newTile;
        bool growth;
        ilTile expected;
    } rows[] = {
        {{0, 0, 0, 100, 100, 1}, {-10, 20, 0, 200, 50, 1}, false, {0, 20, 0, 100, 50, 1}},
        {{0, 0, 0, 100, 100, 1}, {-10, 20, 0, 200, 50, 1}, true, {-10, 20, 0, 200, 50, 1}},
        {{0, 0, 0, 40000, 200, 1}, {0, 0, 0, 30001, 100, 1}, false, {0, 0, 0, 6400, 100, 1}},
        {{0, 0, 0, 100, 100, 1}, {0, 0, 0, 30001, 100, 1}, true, {0, 0, 0, 6400, 100, 1}},
        {{0, 0, 0, 100, 100, 1}, {5, 5, 0, 10, 10, 1}, false, {5, 5, 0, 10, 10, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.newTile.nx << " growth " << row.growth);
        // The command is built without a group and is not performed. The tiles are settled in the
        // constructor, so they can be read straight away.
        TpCropCommand command(nullptr, row.oldTile, row.newTile, row.growth);
        EXPECT_EQ(command.newTile(), row.expected);
        EXPECT_EQ(command.oldTile(), row.oldTile);
    }
}

TEST_F(TpCanvasCommandsTest, CropUndoRedoRestoreCanvasExactly)
{
    paintedCanvas(64, 48);
    // A scale of 2 and uneven offsets make canvas units differ from the transform's units, so a
    // crop that mixed them up would show. The matrix is regenerated after the fields are set and
    // before the transform is handed over.
    LayerStackTransform t = *PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot);
    t.scaleX = t.scaleY = 2.0f;
    t.offsetX = 10.0f;
    t.offsetY = -6.0f;
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    // The area reaches 8 pixels beyond the 64 by 48 canvas on every side: x from -8 to 71 and y
    // from -8 to 55.
    const ilTile area(-8, -8, 0, 80, 64, 1);
    const CanvasState before = state(area);
    int changes = 0;
    // The listener is declared after the counter, so it is destroyed first and its callback cannot
    // outlive the variable it increments.
    awRTB::SignalClient listener;
    TpToolLink::sCanvasChangedSignal().connect(listener, [&changes] { ++changes; });

    ASSERT_TRUE(TpCropCommand::performCommand(before.canvas, ilTile(8, 4, 0, 40, 30, 1), false, nullptr));
    const CanvasState after = state(area);
    // One user action must be one group, so that a single undo takes back the tile, the offsets
    // and both layers together.
    EXPECT_EQ(groupNames(), std::vector<std::string>{"CropCommand"});
    awUndo::Group* group = manager->getGroup(0);
    EXPECT_NE(dynamic_cast<TpCropCommand*>(group->getCommand(0)), nullptr);
    EXPECT_EQ(group->getNumCommands(), 3); // the command, then a crop record per layer
    EXPECT_EQ(after.display, (std::pair<int, int>(40, 30)));
    // The new canvas starts at (8, 4), so the stack offset drops by just that. The transform's
    // offset drops by the same distance times the scale: 8 * 2 = 16 and 4 * 2 = 8.
    EXPECT_EQ(after.offsetX, before.offsetX - 8);
    EXPECT_EQ(after.offsetY, before.offsetY - 4);
    EXPECT_EQ(after.transform.offsetX, before.transform.offsetX - 16.0f);
    EXPECT_EQ(after.transform.offsetY, before.transform.offsetY - 8.0f);
    EXPECT_FALSE(after.pixels == before.pixels); // the lines reached outside the new canvas
    EXPECT_GT(changes, 0);
    EXPECT_GT(links->canvas.redraws, 0);

    TpUndoAction::OnUndo();
    expectState(state(area), before);
    TpRedoAction::OnRedo();
    expectState(state(area), after);
    // The second undo shows that redo left the group able to be undone again, not just the canvas
    // looking right.
    TpUndoAction::OnUndo();
    expectState(state(area), before);
}

TEST_F(TpCanvasCommandsTest, GrowUndoRestoresCanvas)
{
    paintedCanvas(32, 32);
    // The area covers the old 32 by 32 canvas and the grown one, which runs from (-8, -4) to (40,
    // 36).
    const ilTile area(-16, -16, 0, 64, 64, 1);
    const CanvasState before = state(area);
    ASSERT_TRUE(TpGrowCanvasCommand::performCommand(before.canvas, ilTile(-8, -4, 0, 48, 40, 1)));
    EXPECT_EQ(groupNames(), std::vector<std::string>{"GrowCanvasCommand"});
    EXPECT_EQ(displaySize(), (std::pair<int, int>(48, 40)));
    int ox = 0, oy = 0;
    PaintCore.GetLayerStackOffset(ox, oy, PaintManager::kCurrentSlot);
    // The offset moves against the tile's origin: growing 8 to the left and 4 upwards adds 8 and
    // 4.
    EXPECT_EQ(ox, before.offsetX + 8);
    EXPECT_EQ(oy, before.offsetY + 4);
    EXPECT_TRUE(anyNonZero(allLayerPixels(area)));
    TpUndoAction::OnUndo();
    expectState(state(area), before);
}

TEST_F(TpCanvasCommandsTest, ResolutionOnlyImageSizeAddsOnlyTheCommand)
{
    paintedCanvas(32, 32);
    ASSERT_TRUE(document->setResolution(100.0f, TpUnits::ePixelsPerInch));
    const ilTile tile = canvasTile();
    // The old and new tiles are the same, so just the resolution differs. 40 pixels per centimetre
    // is 101.6 per inch, so undo has both a value and a unit to put back.
    ASSERT_TRUE(TpScaleCanvasCommand::performCommand(tile, 100.0f, TpUnits::ePixelsPerInch, tile, 40.0f,
                                                     TpUnits::ePixelsPerCentimeter, nullptr));
    ASSERT_EQ(groupNames(), std::vector<std::string>{"ScaleCanvasCommand"});
    EXPECT_EQ(manager->getGroup(0)->getNumCommands(), 1);
    // No layer is touched, so the engine's own undo list must stay empty. The group holds the
    // scale command alone, without the redraw frame that a real scaling gets.
    EXPECT_EQ(PaintUndoList()->GetCount(), 0);
    float value = 0.0f;
    TpUnits::ResolutionUnit unit = TpUnits::eNoResolutionUnit;
    document->getResolution(value, unit);
    EXPECT_EQ(value, 40.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerCentimeter);
    TpUndoAction::OnUndo();
    document->getResolution(value, unit);
    EXPECT_EQ(value, 100.0f);
    EXPECT_EQ(unit, TpUnits::ePixelsPerInch);

    // An empty tile has no scale factor: refused before anything changes.
    const int groups = manager->getNumGroups(false);
    // The first refused call has a new tile of width 0, the second an old tile of height 0.
    // Neither may leave a group behind, not even an empty one.
    EXPECT_FALSE(TpScaleCanvasCommand::performCommand(tile, 100.0f, TpUnits::ePixelsPerInch,
                                                      ilTile(0, 0, 0, 0, 10, 1), 40.0f,
                                                      TpUnits::ePixelsPerCentimeter, nullptr));
    EXPECT_FALSE(TpScaleCanvasCommand::performCommand(ilTile(0, 0, 0, 10, 0, 1), 100.0f, TpUnits::ePixelsPerInch,
                                                      tile, 40.0f, TpUnits::ePixelsPerCentimeter, nullptr));
    EXPECT_EQ(manager->getNumGroups(false), groups);
    EXPECT_EQ(displaySize(), (std::pair<int, int>(32, 32)));

    // Without a canvas view there is nothing to scale.
    links.reset();
    EXPECT_FALSE(TpScaleCanvasCommand::performCommand(tile, 100.0f, TpUnits::ePixelsPerInch, tile, 40.0f,
                                                      TpUnits::ePixelsPerCentimeter, nullptr));
}

TEST(TpScaleCanvasCommand, FilterMethodsFollowTheScale)
{
    // The rows sit on both sides of each limit. Minifying changes to 2 below a scale of 0.5, with
    // 0.5 itself still giving 1; magnifying changes to 2 at 2.0, with 1.5 still giving 1.
    struct Row {
        float scale;
        int minify, magnify;
    } rows[] = {{0.4f, 2, 1}, {0.5f, 1, 1}, {1.5f, 1, 1}, {2.0f, 1, 2}, {2.5f, 1, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scale);
        int minify = 0, magnify = 0;
        TpScaleCanvasCommand::sFilterMethods(row.scale, minify, magnify);
        EXPECT_EQ(minify, row.minify);
        EXPECT_EQ(magnify, row.magnify);
    }
}

TEST(TpThreadedTaskScaleCanvas, DialogForTwoBigLayersOnly)
{
    // Size alone is not enough. 4000 x 2000 x 2 is 16,000,000 layer pixels and shows the dialog,
    // 4000 x 1999 x 2 is 15,992,000 and does not, and a single layer shows none even at 8000 x
    // 8000.
    struct Row {
        int width, height, layers;
        bool shows;
    } rows[] = {{4000, 2000, 2, true}, {4000, 4000, 1, false}, {4000, 1999, 2, false}, {8000, 8000, 1, false}};
    // Both tasks are only asked about their dialog and never run, so no canvas or fixture is
    // needed. They must give the same answer for each row.
    TpThreadedTaskScaleCanvas scale(1.0f, 1.0f, 0);
    TpThreadedTaskRotateCanvas rotate(true);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.width << "x" << row.height << "x" << row.layers);
        const awUtil::AsyncTaskProgress::TaskInfo info(row.width, row.height, row.layers);
        EXPECT_EQ(scale.showUI(info), row.shows);
        EXPECT_EQ(rotate.showUI(info), row.shows);
    }
    EXPECT_FALSE(scale.enableCancelButton());
    EXPECT_FALSE(rotate.enableCancelButton());
    EXPECT_EQ(std::string(scale.getTitle().asUTF8()), "Scaling...");
    EXPECT_EQ(std::string(rotate.getTitle().asUTF8()), "Rotating...");
}

TEST_F(TpCanvasCommandsTest, FlipPrintsTheCanvasLineOnlyForTheCanvas)
{
    paintedCanvas(32, 32);
    const ilTile area = canvasTile();
    const auto before = allLayerPixels(area);
    struct Row {
        bool vertical, layerOnly;
    } rows[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    // Each row ends with an undo back to the first pixels, so all four flips start from the same
    // drawing and can share one reference copy.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "vertical " << row.vertical << " layer " << row.layerOnly);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(TpFlipCommand::performCommand(row.vertical, row.layerOnly));
        const std::string out = testing::internal::GetCapturedStdout();
        // The two sides are compared as booleans, so the check works both ways: the line must
        // appear for a canvas flip and must be absent for a layer flip.
        EXPECT_EQ(out.find("FlipCommand::performCommand -- canvas\n") != std::string::npos, !row.layerOnly);
        EXPECT_EQ(groupNames().back(), "FlipCommand");
        EXPECT_FALSE(allLayerPixels(area) == before);
        TpUndoAction::OnUndo();
        EXPECT_TRUE(allLayerPixels(area) == before);
    }
}

TEST_F(TpCanvasCommandsTest, BlockRedrawFramesRedrawOnceAtTheEnd)
{
    (void)addCanvas(16, 16);
    // The pair frames a group: the first command blocks redrawing and the second releases it. Undo
    // goes through the group backwards, so there the release command blocks and the block command
    // releases, and both directions end unblocked after a single redraw.
    awUndo::Group* group = manager->newGroup("Framed", false);
    new TpBlockRedrawCommand(group, "Block", true, true);
    new TpBlockRedrawCommand(group, "Release", false, true);
    FakeCanvasLink& view = links->canvas;

    TpUndoAction::OnUndo();
    EXPECT_EQ(view.redraws, 1);
    EXPECT_FALSE(view.redrawBlocked);
    TpRedoAction::OnRedo();
    EXPECT_EQ(view.redraws, 2);
    EXPECT_FALSE(view.redrawBlocked);

    // The flag works once. The next release skips its redraw and clears the flag, so the count
    // stays at 2 for this undo and the redo after it draws again.
    TpBlockRedrawCommand::sm_disableNextRedrawOnUnblock = true;
    TpUndoAction::OnUndo();
    EXPECT_EQ(view.redraws, 2);
    EXPECT_FALSE(TpBlockRedrawCommand::sm_disableNextRedrawOnUnblock);
    TpRedoAction::OnRedo();
    EXPECT_EQ(view.redraws, 3);
}

TEST_F(TpCanvasCommandsTest, WithoutUndoManagerNothingChanges)
{
    paintedCanvas(32, 32);
    const CanvasState before = state(canvasTile());
    // The limit is changed after painting, so the canvas and the snapshot are made with undo
    // working.
    manager->setUndoGroupLimit(-1); // undo switched off: the manager makes no groups
    EXPECT_FALSE(TpCropCommand::performCommand(before.canvas, ilTile(0, 0, 0, 8, 8, 1), false, nullptr));
    EXPECT_FALSE(TpGrowCanvasCommand::performCommand(before.canvas, ilTile(0, 0, 0, 80, 80, 1)));
    EXPECT_FALSE(TpFlipCommand::performCommand(true, false));
    EXPECT_FALSE(TpRotateCommand::performCommand(true));
    // One comparison after all four refusals is enough: a command that changed the canvas before
    // finding that it had no group would show here.
    expectState(state(canvasTile()), before);
    EXPECT_EQ(PaintUndoList()->GetCount(), 0);
}

// Holds the tests that need proof of which thread did the layer work, along with others that
// perform rotate and scale jobs.
class TpCanvasCommandsThreads : public TpCanvasCommandsTest {
protected:
    // The layer work ran on the worker: some records were reported from another thread.
    static bool someRecordsOffTheMainThread()
    {
        // One foreign thread id is enough. Records may also come from the main thread, so not all
        // of them are required to be from the worker.
        for (std::thread::id id : callbackThreads())
            if (id != std::this_thread::get_id())
                return true;
        return false;
    }
};

TEST_F(TpCanvasCommandsThreads, RotateTwiceAndUndoTwiceRestoresTheCanvas)
{
    paintedCanvas(48, 32);
    FakeSymmetryTool symmetry;
    symmetry.init();
    tools->link.addTool(&symmetry);
    // The square area reaches from -16 to 63 both ways, so it holds the canvas lying at 48 by 32
    // as well as standing at 32 by 48.
    const ilTile area(-16, -16, 0, 80, 80, 1);
    const CanvasState before = state(area);

    ASSERT_TRUE(TpRotateCommand::performCommand(true));
    EXPECT_TRUE(someRecordsOffTheMainThread());
    EXPECT_EQ(displaySize(), (std::pair<int, int>(32, 48)));
    EXPECT_EQ(symmetry.updates, 1);
    ASSERT_EQ(groupNames(), std::vector<std::string>{"Rotate"});
    awUndo::Group* first = manager->getGroup(0);
    EXPECT_NE(dynamic_cast<TpRotateCommand*>(first->getCommand(0)), nullptr);
    ASSERT_GE(first->getNumCommands(), 2); // the records made on the worker are in the group
    // Index 0 is the rotate command itself, checked above; what follows it must be the engine's
    // records.
    for (int i = 1; i < first->getNumCommands(); ++i)
        EXPECT_NE(dynamic_cast<TpPaintCoreCommand*>(first->getCommand(i)), nullptr);
    // The group that collects engine records must be let go when the job ends. Otherwise records
    // of a later action would land in this finished group.
    EXPECT_EQ(TpPaintCoreCommand::undoGroup(), nullptr);
    // The canvas goes busy once and is freed once. A missing false would leave it busy after the
    // job.
    EXPECT_EQ(links->canvas.busyChanges, (std::vector<bool>{true, false}));

    // Turning back restores the size but does not cancel the first turn in the history: there are
    // two groups, and each needs its own undo.
    ASSERT_TRUE(TpRotateCommand::performCommand(false));
    EXPECT_EQ(displaySize(), (std::pair<int, int>(48, 32)));
    EXPECT_EQ(groupNames(), (std::vector<std::string>{"Rotate", "Rotate"}));

    TpUndoAction::OnUndo();
    EXPECT_EQ(displaySize(), (std::pair<int, int>(32, 48)));
    TpUndoAction::OnUndo();
    expectState(state(area), before);
}

TEST_F(TpCanvasCommandsThreads, ScaleRunsOnTheWorkerWithItsRecordsInTheGroup)
{
    paintedCanvas(64, 48);
    const ilTile area(-16, -16, 0, 160, 160, 1);
    const CanvasState before = state(area);
    const ilTile oldTile = canvasTile();
    // The origin stays and both sides grow by half: 64 to 96 and 48 to 72.
    const ilTile newTile(oldTile.x, oldTile.y, 0, 96, 72, 1);

    ASSERT_TRUE(TpScaleCanvasCommand::performCommand(oldTile, 100.0f, TpUnits::ePixelsPerInch, newTile, 100.0f,
                                                     TpUnits::ePixelsPerInch, nullptr));
    EXPECT_TRUE(someRecordsOffTheMainThread());
    EXPECT_EQ(displaySize(), (std::pair<int, int>(96, 72)));
    ASSERT_EQ(groupNames(), std::vector<std::string>{"ScaleCanvasCommand"});
    awUndo::Group* group = manager->getGroup(0);
    const int n = group->getNumCommands();
    // Five is the least for two layers: block, scale command, a record for each layer, release.
    // The order matters, since the block must come first and the release last for redrawing to
    // stay off across all the layer changes.
    ASSERT_GE(n, 5);
    EXPECT_NE(dynamic_cast<TpBlockRedrawCommand*>(group->getCommand(0)), nullptr);
    EXPECT_NE(dynamic_cast<TpScaleCanvasCommand*>(group->getCommand(1)), nullptr);
    for (int i = 2; i < n - 1; ++i)
        EXPECT_NE(dynamic_cast<TpPaintCoreCommand*>(group->getCommand(i)), nullptr);
    EXPECT_NE(dynamic_cast<TpBlockRedrawCommand*>(group->getCommand(n - 1)), nullptr);
    EXPECT_FALSE(links->canvas.redrawBlocked);
    EXPECT_EQ(links->canvas.busyChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(document->isDirty());
    const auto scaled = allLayerPixels(area);
    EXPECT_TRUE(anyNonZero(scaled));
    EXPECT_FALSE(scaled == before.pixels);

    TpUndoAction::OnUndo();
    expectState(state(area), before);
    TpRedoAction::OnRedo();
    EXPECT_EQ(displaySize(), (std::pair<int, int>(96, 72)));
    // Redo must give the same bytes as the first run, not merely a canvas of the right size.
    EXPECT_TRUE(allLayerPixels(area) == scaled);
}

namespace {

// Each layer's thumbnail as the layer pane gets it, and drawn afresh from the layer's pixels:
// equal for every layer, bottom up; the fresh ones.
std::vector<std::vector<std::uint8_t>> expectThumbnailsOfTheirLayers(const char* when)
{
    LayerStack* stack = PaintCore.GetLayerStack(PaintManager::kCurrentSlot);
    std::vector<std::vector<std::uint8_t>> fresh;
    // Layers are numbered from 1, so the last index equals the count. Without a stack the loop is
    // skipped and the result is empty.
    for (int i = 1; stack && i <= stack->GetLayerCount(); ++i) {
        Layer* layer = stack->GetLayerFromIndex(i);
        auto bytes = [layer] {
            aw::Reference<ilSPMemoryImg> image =
                PaintCore.getLayerThumbnailImage(layer->GetLayerHandle(), PaintManager::kCurrentSlot, 2.0f);
            const auto* p = image ? static_cast<const std::uint8_t*>(image->getDataPtr()) : nullptr;
            // The bytes are copied while the reference still holds the image, at 4 bytes per pixel
            // with no gaps between rows. A layer that gives no image yields an empty vector.
            return p ? std::vector<std::uint8_t>(p, p + std::size_t(image->getWidth()) * image->getHeight() * 4)
                     : std::vector<std::uint8_t>();
        };
        // The order is the whole check: what the layer pane would get is read first, and only then
        // is the thumbnail marked dirty and read again. Marking first would compare a fresh
        // thumbnail with another fresh one.
        const std::vector<std::uint8_t> shown = bytes();
        layer->SetThumbnailDirty();
        fresh.push_back(bytes());
        EXPECT_TRUE(shown == fresh.back()) << when << ": layer " << i << " shows other pixels than its own";
    }
    return fresh;
}

} // namespace

// Image Size, Canvas Size, the canvas crop and a quarter turn, each undone and redone: every
// layer's thumbnail is its pixels as they are.
TEST_F(TpCanvasCommandsThreads, ThumbnailsFollowTheCanvasCommandsAndTheirUndoAndRedo)
{
    // Each entry gives the canvas another shape, from 64 by 48 to 96 by 72, 80 by 60, 40 by 30 and
    // 48 by 64, so a thumbnail left from before the command would not match.
    const struct {
        const char* name;
        std::function<bool(const ilTile&)> run;
    } rows[] = {
        {"Image Size",
         [](const ilTile& canvas) {
             return TpScaleCanvasCommand::performCommand(canvas, 100.0f, TpUnits::ePixelsPerInch,
                                                         ilTile(canvas.x, canvas.y, 0, 96, 72, 1), 100.0f,
                                                         TpUnits::ePixelsPerInch, nullptr);
         }},
        {"Canvas Size",
         [](const ilTile& canvas) { return TpGrowCanvasCommand::performCommand(canvas, ilTile(-8, -4, 0, 80, 60, 1)); }},
        {"Crop",
         [](const ilTile& canvas) {
             return TpCropCommand::performCommand(canvas, ilTile(8, 4, 0, 40, 30, 1), false, nullptr);
         }},
        {"Rotate", [](const ilTile&) { return TpRotateCommand::performCommand(true); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Every row gets a canvas of its own, so no command works on what the one before it left.
        paintedCanvas(64, 48);
        const auto start = expectThumbnailsOfTheirLayers("before");
        ASSERT_TRUE(row.run(canvasTile()));
        const auto changed = expectThumbnailsOfTheirLayers("after the command");
        // Without this check, a command that left the thumbnails as they were would pass the
        // comparisons below trivially.
        EXPECT_TRUE(changed != start);
        TpUndoAction::OnUndo();
        EXPECT_TRUE(expectThumbnailsOfTheirLayers("after undo") == start);
        TpRedoAction::OnRedo();
        EXPECT_TRUE(expectThumbnailsOfTheirLayers("after redo") == changed);
    }
}

namespace {

// The canvas view's pulse as an idle task: it ticks the host's timers whenever the main thread
// pumps the idle tasks, which the job runner does while the worker owns the engine.
class HostPulseTask final : public awUtil::IdleTask {
public:
    explicit HostPulseTask(FakePaintHost& host) : m_host(host) {}
    void onIdle() override
    {
        m_host.pulse();
        ++pulses;
    }
    // Counted so that the test can show the timers were given a chance to run. With no pulses,
    // timers that stayed quiet would prove nothing.
    int pulses = 0;

private:
    // Held by reference, so the host must outlive the task.
    FakePaintHost& m_host;
};

// A host timer that notes whether it ran while the canvas was busy.
struct TimerProbe {
    FakeCanvasLink* canvas;
    int runs = 0, runsWhileBusy = 0;
    // A static function with a data pointer, as the host's timers take it. The probe must stay
    // alive until its timer is stopped.
    static void sRun(void* data)
    {
        auto* probe = static_cast<TimerProbe*>(data);
        ++probe->runs;
        probe->runsWhileBusy += probe->canvas->isLayerStackBusy() ? 1 : 0;
    }
};

} // namespace

// The engine's timers (the thumbnail's and the marching ants') are due when a scale job starts,
// and the main thread keeps pulsing them while the worker scales: none may run until the job has
// ended (under ThreadSanitizer a timer that ran would race with the layers the worker changes).
TEST_F(TpCanvasCommandsThreads, EngineTimersWaitWhileAScaleJobOwnsTheEngine)
{
    PaintCore.m_selectionDrawStyle = 1; // the canvas made next shows its selection with marching ants
    paintedCanvas(64, 48);
    // Set back at once, so just the canvas made above gets the marching ants.
    PaintCore.m_selectionDrawStyle = 0;
    LayerStack* stack = PaintCore.GetCurrentLayerStackPtr_Private_();
    // The ants' timer must really be running, or the test would pass without it being held back.
    ASSERT_GT(stack->GetMarchingAntsTimer(), 0);
    PaintCore.StartThumbnailUpdateTimer();

    // A timer of the test's own beside them.
    TimerProbe probe{&links->canvas};
    const int probeTimer = host->timers().start(host->now(), 10, &TimerProbe::sRun, &probe);
    ASSERT_GT(probeTimer, 0);
    // Moving the clock only makes the timers due: the probe's 10 have passed, but nothing runs
    // until a pulse.
    host->setNow(host->now() + 10.0); // everything due; the pulses come from the idle task

    aw::Reference<HostPulseTask> pulse(new HostPulseTask(*host));
    awUtil::getIdleTasks().add(pulse);
    const ilTile oldTile = canvasTile();
    const bool scaled = TpScaleCanvasCommand::performCommand(oldTile, 100.0f, TpUnits::ePixelsPerInch,
                                                             ilTile(oldTile.x, oldTile.y, 0, 96, 72, 1), 100.0f,
                                                             TpUnits::ePixelsPerInch, nullptr);
    // The task comes off the idle list before the result is asserted. A failed assertion leaves
    // the test at once and would otherwise leave the task in a list that outlasts it.
    awUtil::getIdleTasks().remove(pulse);
    ASSERT_TRUE(scaled);
    EXPECT_TRUE(someRecordsOffTheMainThread());
    EXPECT_GT(pulse->pulses, 0);
    // The first count tells whether a timer ran while the canvas was marked busy, the second
    // catches a run at any other moment before the job returned.
    EXPECT_EQ(probe.runsWhileBusy, 0);
    EXPECT_EQ(probe.runs, 0);

    // Once the job has ended the timers run again.
    host->pulse();
    // The overdue timer runs once on the first pulse after the job. It is then stopped, because
    // its data is a local of this test.
    EXPECT_EQ(probe.runs, 1);
    host->timers().stop(probeTimer);
}

// Strokes between canvas flips, a layer flip, a scale and turns both ways: every undo and redo
// gives back each step's layers byte for byte; then the oldest groups leave the history one by
// one (their records fold into the images after them) without changing the canvas or the undo
// that remains, and closing the history drops the rest. A valid history never reports a broken
// image chain.
TEST_F(TpCanvasCommandsThreads, UndoAndRedoAcrossFlipsScalesAndTurnsGiveEveryStepBack)
{
    paintedCanvas(48, 32);
    const ilTile area(-40, -40, 0, 160, 160, 1);
    int strokes = 0;
    // Each stroke gets its own path and the colour alternates, so no two strokes leave the same
    // picture. The first goes from (3, 4) to (20, 5), the second from (6, 4) to (20, 8).
    auto stroke = [&strokes] {
        ++strokes;
        setBrush(2, 2, 1, 1, strokes % 2 ? 1.0f : 0.0f, 0.5f, 0.0f);
        return paintLine(float(3 * strokes), 4.0f, 20.0f, float(2 + 3 * strokes), 2);
    };
    auto scale = [] {
        const ilTile oldTile = canvasTile();
        // Multiplying before dividing keeps the integer result right: 48 * 3 / 2 is 72, whereas 3
        // / 2 on its own would be 1.
        return TpScaleCanvasCommand::performCommand(oldTile, 100.0f, TpUnits::ePixelsPerInch,
                                                    ilTile(oldTile.x, oldTile.y, 0, oldTile.nx * 3 / 2,
                                                           oldTile.ny * 3 / 2, 1),
                                                    100.0f, TpUnits::ePixelsPerInch, nullptr);
    };
    // Strokes stand between the size and orientation changes, so undo has to cross from records
    // made in one canvas shape to records made in another.
    const std::vector<std::pair<const char*, std::function<bool()>>> steps = {
        {"stroke", stroke},
        {"flip canvas", [] { return TpFlipCommand::performCommand(false, false); }},
        {"stroke", stroke},
        {"stroke", stroke},
        {"scale", scale},
        {"stroke", stroke},
        {"turn right", [] { return TpRotateCommand::performCommand(true); }},
        {"stroke", stroke},
        {"flip layer", [] { return TpFlipCommand::performCommand(true, true); }},
        {"stroke", stroke},
        {"flip canvas vertically", [] { return TpFlipCommand::performCommand(true, false); }},
        {"turn left", [] { return TpRotateCommand::performCommand(false); }},
        {"stroke", stroke},
    };

    testing::internal::CaptureStdout();
    // states[0] is the canvas before the first step and states[i] the canvas after step i, so
    // there is one more state than there are steps.
    std::vector<CanvasState> states{state(area)};
    for (const auto& [name, perform] : steps) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(perform());
        states.push_back(state(area));
        // Neighbouring states must differ, or a later comparison could not tell an undo that
        // worked from one that did nothing.
        EXPECT_FALSE(states.back().pixels == states[states.size() - 2].pixels);
    }
    const int groups = manager->getNumGroups(false);
    ASSERT_EQ(groups, static_cast<int>(steps.size()));
    // Undoes every group the history holds and redoes them, comparing each step's layers.
    auto undoAndRedoAll = [&] {
        const int kept = manager->getNumGroups(false);
        // Steps keep their first numbers after old groups are gone. With 13 steps and 6 groups
        // kept, undo goes from 13 down to 8 and compares states 12 to 7; redo then goes from 8 up
        // to 13. It ends fully redone, which the trimming below relies on.
        for (int i = groups; i > groups - kept; --i) {
            SCOPED_TRACE(testing::Message() << "undo to step " << i - 1);
            TpUndoAction::OnUndo();
            expectState(state(area), states[static_cast<std::size_t>(i - 1)]);
        }
        for (int i = groups - kept + 1; i <= groups; ++i) {
            SCOPED_TRACE(testing::Message() << "redo step " << i);
            TpRedoAction::OnRedo();
            expectState(state(area), states[static_cast<std::size_t>(i)]);
        }
    };
    undoAndRedoAll();
    // The oldest groups go one at a time, as a full history drops them; what is left still undoes
    // and redoes step by step.
    for (int limit = groups; limit > 1; --limit) {
        SCOPED_TRACE(testing::Message() << "history of " << limit - 1 << " groups");
        // With the history full, one more group pushes out the oldest, and deleting that extra
        // group leaves one fewer than before. Starting from 13 groups with a limit of 13, adding
        // Trim drops the first group, and removing Trim leaves 12.
        manager->setUndoGroupLimit(limit);
        (void)manager->newGroup("Trim");
        manager->deleteLastGroup();
        ASSERT_EQ(manager->getNumGroups(false), limit - 1);
        expectState(state(area), states.back());
        // The canvas is compared after every trim, but the full walk is made only at half the
        // history and at the last group, which for 13 steps means 6 and 1.
        if (limit - 1 == groups / 2 || limit - 1 == 1)
            undoAndRedoAll();
    }
    (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
    // The document has been released, so the fixture's pointer is cleared. The release comes
    // before the captured output is read, so that anything printed while the history closes is
    // checked too.
    document = nullptr;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("Broken ilImage Chain"), std::string::npos) << out;
    EXPECT_EQ(out.find("Invalid ilImage"), std::string::npos) << out;
    EXPECT_EQ(PaintUndoList()->GetCount(), 0);
}

// Every kind of command that changes the drawing marks it edited when it is done and redone, and
// its undo gives the drawing back unedited when it was saved just before; a new current layer
// changes nothing that is saved.
TEST_F(TpCanvasCommandsThreads, EveryCommandThatChangesTheDrawingMarksItAndItsUndoUnmarksIt)
{
    paintedCanvas(48, 32);
    // The references keep both text objects alive for the whole test. The text rows go from alpha
    // to beta and then from beta back to alpha.
    aw::Reference<LayerTextObj> alpha(new LayerTextObj), beta(new LayerTextObj);
    // A percent of 100 keeps the tile as it is, so that call changes the resolution alone, from
    // 100 to 72. With 150 and an unchanged resolution, just the image size changes.
    auto scaled = [](int percent, float resolution) {
        const ilTile oldTile = canvasTile();
        return TpScaleCanvasCommand::performCommand(
            oldTile, 100.0f, TpUnits::ePixelsPerInch,
            ilTile(oldTile.x, oldTile.y, 0, oldTile.nx * percent / 100, oldTile.ny * percent / 100, 1), resolution,
            TpUnits::ePixelsPerInch, nullptr);
    };
    const float adjust[4] = {};
    const struct {
        const char* name;
        std::function<bool()> perform;
        bool changes;
    } rows[] = {
        {"stroke", [] { setBrush(2, 2, 1, 1); return paintLine(4, 4, 20, 12, 2); }, true},
        {"lock", [] { return TpLockLayerCommand::performCommand(true, 1); }, true},
        {"preserve transparency", [] { return TpPreserveTransparencyCommand::performCommand(true, 2); }, true},
        {"hide", [] { return TpHideLayerCommand::performCommand(true, 2); }, true},
        {"opacity", [] { return TpLayerTransparencyCommand::performCommand(0.5f, 1.0f, 1, nullptr); }, true},
        {"rename",
         [] {
             return TpRenameLayerCommand::performCommand(false, false, false, false, awString::IString("Sky", awString::eUTF8),
                                                         awString::IString("Layer", awString::eUTF8), nullptr, nullptr, 1);
         },
         true},
        {"edit text", [&] { return TpEditTextLayerCommand::performCommand(alpha.get(), beta.get()); }, true},
        {"transform text", [&] { return TpTransformTextCommand::performCommand(beta.get(), alpha.get()); }, true},
        {"adjust colour", [&adjust] { return TpAdjustColorCommand::performCommand(4, adjust); }, true},
        {"flip layer", [] { return TpFlipCommand::performCommand(true, true); }, true},
        {"flip canvas", [] { return TpFlipCommand::performCommand(false, false); }, true},
        {"turn", [] { return TpRotateCommand::performCommand(true); }, true},
        {"crop",
         [] {
             const ilTile tile = canvasTile();
             // Two pixels come off each side, so the width and height shrink by 4. The tile is
             // read when the row runs, because earlier rows have already changed the canvas.
             return TpCropCommand::performCommand(tile, ilTile(tile.x + 2, tile.y + 2, 0, tile.nx - 4, tile.ny - 4, 1),
                                                  false, nullptr);
         },
         true},
        {"grow canvas",
         [] {
             const ilTile tile = canvasTile();
             return TpGrowCanvasCommand::performCommand(tile,
                                                        ilTile(tile.x - 4, tile.y - 4, 0, tile.nx + 8, tile.ny + 8, 1));
         },
         true},
        {"image size", [&] { return scaled(150, 100.0f); }, true},
        {"resolution alone", [&] { return scaled(100, 72.0f); }, true},
        {"current layer", [] { return TpChangeLayerCommand::performCommand(1, 2, nullptr); }, false},
    };
    // The rows share one document, and each ends redone, so every command works on the result of
    // those before it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        document->setDirty(false); // saved here
        ASSERT_FALSE(document->isDirty());
        // The count is taken after the document is marked saved, so the command must add exactly
        // one mark of its own; a second mark for the same action would fail.
        const std::size_t marks = links->canvas.dirtyMarks.size();
        ASSERT_TRUE(row.perform());
        EXPECT_EQ(document->isDirty(), row.changes);
        if (row.changes) {
            ASSERT_EQ(links->canvas.dirtyMarks.size(), marks + 1);
            EXPECT_TRUE(links->canvas.dirtyMarks.back());
        }
        TpUndoAction::OnUndo();
        EXPECT_FALSE(document->isDirty());
        // A row that changes nothing need not send a mark, so an empty list is accepted. If there
        // are marks, the last one must say unedited.
        EXPECT_TRUE(links->canvas.dirtyMarks.empty() || !links->canvas.dirtyMarks.back());
        TpRedoAction::OnRedo();
        EXPECT_EQ(document->isDirty(), row.changes);
    }
}
