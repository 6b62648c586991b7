// The selection tool base on a 640 x 480 memory canvas with the real engine and undo manager,
// driven through its select action by a small subclass whose outline is the four corners of the
// box from the press to the pen and which lifts that box of the current layer.

#include "ViewToolsTestSupport.h"

#include "TpLassoSelect.h"
#include "TpRectCrop.h"
#include "TpRectSelect.h"
#include "TpSelect.h"
#include "TpXFormSelection.h"

#include "TpCoords.h"
#include "TpLSVBase.h"
#include "TpSelectAction.h"
#include "TpSelectCommand.h"
#include "TpSelectState.h"

#include "PictureResources.h"
#include "TpPanelLink.h"
#include "TpToolLink.h"

#include "PaintManager.h"
#include "TpDocumentManager.h"
#include "TpSketchDocument.h"
#include "ViewerParms.h"
#include "awImageFileManager.h"
#include "TpClipboard.h"
#include "awAlertMessage.h"
#include "PntUndoDatabase.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "TpPaintCoreCommand.h"
#include "awUndoCommand.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "awActionIO.h"
#include "awActionList.h"
#include "awDictionary.h"
#include "awNumberValue.h"
#include "awStringValue.h"
#include "awPlaybackManager.h"
#include "awPlaybackStats.h"
#include "awTestTempFolder.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
// The edit commands are overridden with empty bodies, so a test on this class sees the base tool's
// select, float, undo and puck handling without any clipboard or crop work. AddPoint is the one
// override with real geometry. The lift hands back a layer image and the clearing of the layer
// below is only counted.
class CornerSelect final : public TpSelect {
public:
    using TpSelect::TpSelect;
    // It answers with the rectangle tool's number because the fixture registers it in that slot;
    // getTool(eToolRectSelect) then finds this class or the real rectangle tool, depending on the
    // fixture's realTools flag.
    int getToolName() const override { return eToolRectSelect; }
    awString::IString getToolNameString() const override { return awString::IString(L"CornerSelect"); }
    TpSelectActionBase* createAction() override { return new TpSelectAction(true); }
    void AddPoint(float sx, float sy) override
    {
        // The pen comes in screen points, but points and region are kept in canvas coordinates, so
        // the conversion has to come before the clamp: clipCoords holds a point to the canvas, not
        // to the view.
        float lx = sx, ly = sy;
        TpCoords::convertToLayerStackCoords(lx, ly);
        clipCoords(lx, ly);
        // The first point is stored alone and the region is left as it was. From the second call
        // on, the four corners are rebuilt from the anchor and the newest point, so the count goes
        // from 1 to 4 and stays there however long the drag is.
        if (m_pointCount == 0) {
            m_points[0] = LassoPt{lx, ly};
            m_pointCount = 1;
            return;
        }
        const LassoPt corners[4] = {{m_anchorX, m_anchorY}, {lx, m_anchorY}, {lx, ly}, {m_anchorX, ly}};
        setPoints(corners, 4);
        // Each side is rounded to the nearest pixel, halves up, and min and max let the drag run
        // in either direction. A drag from 100 to 200 gives x0 = 100 and a width of 100, so column
        // 200 is outside; a drag that ends where it began gives a width of 0.
        const int x0 = static_cast<int>(std::floor(std::min(m_anchorX, lx) + 0.5f));
        const int y0 = static_cast<int>(std::floor(std::min(m_anchorY, ly) + 0.5f));
        const int x1 = static_cast<int>(std::floor(std::max(m_anchorX, lx) + 0.5f));
        const int y1 = static_cast<int>(std::floor(std::max(m_anchorY, ly) + 0.5f));
        m_region = ilTile(x0, y0, 0, x1 - x0, y1 - y0, 1);
    }
    void getMoveSelectionImage(aw::Reference<ilSmartImage>& image, int& x, int& y) override
    {
        // The whole image of the current layer is wrapped and given the position 0, 0; m_region is
        // not applied here. Tests that compare lifted pixels therefore use the real tools.
        image = new ilSmartImage(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot), 0, 0, 0, 0);
        x = 0;
        y = 0;
    }
    // Only counts the call, so the source layer keeps its pixels. The float test expects exactly
    // one call for one lift.
    void clearLayerBelow() override { ++cleared; }
    void onClear() override {}
    void onCopy() override {}
    void onDeepCopy() override {}
    void onCut() override {}
    void onPaste() override {}
    void onSelectAll() override {}
    void onCrop() override {}
    void performPaste(ilSPMemoryImg*) override {}
    void performSelectAll() override {}
    void performCrop() override {}
    // Opens the internals to the table tests.
    void setMask(ilSmartImage* mask) { setSelMaskImg(mask); }
    // Calls of clearLayerBelow since the tool was made; each test gets a new tool from the
    // factory, so it starts from 0.
    int cleared = 0;
};

// A plain function, because the tool manager registers factories by address. The manager it passes
// in args goes to the inherited constructor.
awTool* makeCornerSelect(const TpSketchToolManager::FactoryArgs& args) { return new CornerSelect(args.manager); }
} // namespace

// Brings up a canvas, the paint undo list, the undo manager and the tools, and leaves the tool in
// the rectangle slot current. SetUp reads the two flags at the end of the class, so a derived
// fixture has to set them before it calls this SetUp.
class TpSelectTest : public ViewToolsFixture {
protected:
    void SetUp() override
    {
        makeCanvas(kWidth, kHeight);
        // The last drawn outline box is kept in the class, not in a tool, and would survive from
        // one test to the next. Display depends on this reset: it expects the first redraw to
        // repaint everything because no earlier box is known.
        TpSelect::sForgetOutlineBox();
        // The paint undo database belongs to the process. It is made by the first test only;
        // TearDown empties it and leaves it in place, so later tests skip this call.
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        // Left out for the tests without a document: TearDown has installed a null manager, so the
        // tools then find none and have to work without undo groups.
        if (withUndo)
            awUndo::installManager(awUndo::newManager());
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        TpHUD::sInstall(&hud);
        TpCanvasWindow::sInstall(&window);
        hotkeytools::registerHotkeyTools();
        TpPanZoomTool::sRegister();
        // Either the real tools or CornerSelect take the rectangle slot. The factory has to be
        // registered before activateTool below asks for the tool by its number.
        if (realTools) {
            TpRectSelect::sRegister();
            TpLassoSelect::sRegister();
            TpRectCrop::sRegister();
        } else {
            TpSketchToolManager::sRegisterTool(eToolRectSelect, &makeCornerSelect);
        }
        tools = TpSketchToolManager::instance();
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
        // The cast is to the base class, since with realTools set the tool is not a CornerSelect.
        // A failed ASSERT here keeps the test body from running, so the tests need not check the
        // tool or its action again.
        auto* current = dynamic_cast<TpSelect*>(tools->getTool(eToolRectSelect));
        ASSERT_NE(current, nullptr);
        ASSERT_NE(current->action(), nullptr);
    }
    void TearDown() override
    {
        // The tools stop while the undo manager and the canvas are still there, as ending a tool
        // may put a selection down and record it. Then the manager goes, the paint records are
        // flushed, and the base fixture takes the canvas away last.
        stopTools();
        awUndo::installManager(nullptr);
        PaintUndoList()->FlushUndoDatabase();
        ViewToolsFixture::TearDown();
    }
    // Null when realTools is set, because the cast fails for the real rectangle tool; those
    // fixtures use rect() instead.
    CornerSelect* select() { return dynamic_cast<CornerSelect*>(tools->getTool(eToolRectSelect)); }
    // A gesture through the select action, screen points.
    void outline(float x0, float y0, float x1, float y1, float upX, float upY)
    {
        // The release has its own point because it does not stretch the box: a release at 400, 400
        // after a drag to 200, 180 still leaves a region 100 wide. Releasing far away keeps the
        // puck from coming up at the selection. The tool is taken as TpSelect, so the gesture
        // works with both registrations.
        auto* tool = dynamic_cast<TpSelect*>(tools->getTool(eToolRectSelect));
        tool->action()->down(x0, y0);
        tool->action()->drag(x1, y1);
        tool->action()->up(upX, upY);
    }
    static awUndo::Manager* undo() { return awUndo::getInstalledManager(); }
    static std::string lastGroupName()
    {
        // Index -1 is the newest group. A missing manager, group or name all give the empty
        // string, so a comparison fails with a message instead of reading a null pointer.
        awUndo::Group* g = undo() ? undo()->getGroup(-1) : nullptr;
        return g && g->getName() ? g->getName() : "";
    }
    static bool groupHasSelect(awUndo::Group* g)
    {
        // The null check of the group sits in the loop condition, so a missing group gives false.
        // A command's name may be null too and is tested before strcmp reads it.
        for (int i = 0; g && i < g->getNumCommands(); ++i)
            if (g->getCommand(i)->getName() && std::strcmp(g->getCommand(i)->getName(), "Select") == 0)
                return true;
        return false;
    }
    // False leaves the undo manager out. Like realTools it has to be set before
    // TpSelectTest::SetUp runs; a later change has no effect on the test.
    bool withUndo = true;
    bool realTools = false;
};

TEST_F(TpSelectTest, HitTests)
{
    CornerSelect* s = select();
    // Region and mode are set by hand, without a gesture, so the hit tests depend on these numbers
    // alone: columns 100 to 149 and rows 100 to 139 are inside.
    s->setRegion(ilTile(100, 100, 0, 50, 40, 1));
    s->setMode(TpSelect::eModeSelected);
    EXPECT_TRUE(s->pointInSelection(149.0f, 120.0f)) << "the last column";
    EXPECT_FALSE(s->pointInSelection(150.0f, 120.0f));
    // inSelection accepts a margin of 64 screen pixels round the region, divided by the zoom. At
    // level 1 the point at x = 36 is 64 away and passes, 35 fails; at level 2 the margin is 32
    // canvas pixels, so 68 passes and 67 fails.
    window.level = 1.0f;
    EXPECT_TRUE(s->inSelection(100.0f - 64.0f, 120.0f));
    EXPECT_FALSE(s->inSelection(100.0f - 65.0f, 120.0f));
    window.level = 2.0f;
    EXPECT_TRUE(s->inSelection(100.0f - 32.0f, 120.0f));
    EXPECT_FALSE(s->inSelection(100.0f - 33.0f, 120.0f));
    window.level = 1.0f;

    // A one-channel mask: 127 is selected, 128 not, read through the inverse of a move by (5, -3).
    aw::Reference<ilSPMemoryImg> seed(new ilSPMemoryImg(ilSize(64, 64, 1, 1), ilUChar, ilInterleaved));
    // Low mask values mean selected. The mask starts at 255, nothing selected, and two
    // neighbouring bytes in row 30 are put on the two sides of the limit: column 20 holds 127,
    // column 21 holds 128.
    auto* bytes = static_cast<unsigned char*>(seed->getDataPtr());
    std::memset(bytes, 255, 64 * 64);
    bytes[30 * 64 + 20] = 127;
    bytes[30 * 64 + 21] = 128;
    aw::Reference<ilSmartImage> mask(new ilSmartImage(seed.get(), 0, 0, 0, 0));
    s->setMask(mask.get());
    // The arguments are the two rows of the matrix, each with its translation last. This inverse
    // takes (25, 27) to (20, 30), which holds 127, and (26, 27) to (21, 30), which holds 128. The
    // point (20, 30) goes to (15, 33), still 255, so the old place is no longer selected.
    s->inverseXForm() = TpXFormMatrix(1, 0, -5, 0, 1, 3);
    int ox = 0, oy = 0, mx = 0, my = 0;
    // The engine's mask has an offset which the lookup adds to the point. The test subtracts it
    // from its own points, so the mask columns worked out above hold whatever the offset is.
    PaintCore.GetSelMaskOffset(mx, my, PaintManager::kCurrentSlot);
    (void)ox, (void)oy;
    // Checks that the smart image delivers the seed's bytes in the same rows before the hit tests
    // rely on it; the low byte of a page pixel is the mask's single channel.
    ASSERT_EQ(mask->GetPageGrid().GetPixel(20, 30) & 0xFFu, 127u);
    EXPECT_TRUE(s->pointInSelection(25.0f - mx, 27.0f - my));
    EXPECT_FALSE(s->pointInSelection(26.0f - mx, 27.0f - my));
    EXPECT_FALSE(s->pointInSelection(20.0f - mx, 30.0f - my)) << "the unmoved place";
    s->setMask(nullptr);

    // Too small: an 8 x 8 screen box, not 9 x 8 (the view is 1:1).
    const LassoPt box8[4] = {{10, 10}, {18, 10}, {18, 18}, {10, 18}};
    // The points stay an 8 x 8 box for both checks and only the region changes. One side of 9 is
    // enough to make the outline large enough.
    s->setPoints(box8, 4);
    s->setRegion(ilTile(10, 10, 0, 8, 8, 1));
    EXPECT_TRUE(s->selectionIsTooSmall());
    s->setRegion(ilTile(10, 10, 0, 9, 8, 1));
    EXPECT_FALSE(s->selectionIsTooSmall()) << "four points keep the stored region";

    // The clamp includes the far edge: y = 2000 becomes 480, the canvas height, not 479, so an
    // outline can enclose the last row.
    float x = -5.0f, y = 2000.0f;
    TpSelect::clipCoords(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 480.0f);
}

TEST_F(TpSelectTest, FloatAfterSelectFloatsAndAnUndoOfDragRestoresExactly)
{
    // The release falls inside the outline and float after select is on, so one gesture makes the
    // outline, lifts it into a temporary layer and clears the source once. All of it lies in a
    // single group named "Drag", which is why one undo takes away both the outline and the layer.
    CornerSelect* s = select();
    ASSERT_TRUE(s->floatAfterSelect());
    const int layers = PaintCore.GetLayerCount(PaintManager::kCurrentSlot);
    outline(100, 100, 200, 180, 200, 180);
    EXPECT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(s->pointCount(), 4);
    EXPECT_EQ(PaintCore.GetLayerCount(PaintManager::kCurrentSlot), layers + 1);
    EXPECT_STREQ(PaintCore.GetLayerName(PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot),
                                        PaintManager::kCurrentSlot),
                 "tempSelectionLayerName");
    EXPECT_EQ(s->cleared, 1);
    EXPECT_TRUE(s->antsRunning());
    EXPECT_EQ(lastGroupName(), "Drag");
    EXPECT_TRUE(groupHasSelect(undo()->getGroup(-1)));
    EXPECT_EQ(s->undoGroup(), nullptr) << "the bracket is closed";

    // Kept before the undo, which leaves no outline behind; the redo is then measured against it.
    const ilTile after = s->region();
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
    EXPECT_EQ(s->pointCount(), 0);
    EXPECT_EQ(PaintCore.GetLayerCount(PaintManager::kCurrentSlot), layers) << "the temporary layer is gone";
    ASSERT_TRUE(undo()->doIt());
    EXPECT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(s->region().x, after.x);
    EXPECT_EQ(s->region().nx, after.nx);
    EXPECT_EQ(s->region().ny, after.ny);
}

TEST_F(TpSelectTest, WithoutFloatAfterSelectAnOutlineIsSelected)
{
    CornerSelect* s = select();
    // Without the flag the same gesture stops at the selected outline: no layer is made, the
    // transform stays the identity, and the puck in use is the selection puck instead of the
    // transform puck.
    s->setFloatAfterSelect(false);
    outline(100, 100, 200, 180, 400, 400);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelected);
    EXPECT_TRUE(s->xform().isIdentity());
    EXPECT_TRUE(s->antsRunning());
    EXPECT_EQ(s->getPuck(), &s->selectionPuck());

    // A pen-down with the puck hidden ends the outline and starts another.
    ASSERT_FALSE(s->selectionPuck().isActive());
    // A pen-down away from the selection does two jobs in one press: it ends the old outline and
    // puts down the first point of the next, so the mode is already selecting and the count is 1.
    select()->action()->down(300, 300);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelecting);
    EXPECT_EQ(s->pointCount(), 1);
}

TEST_F(TpSelectTest, ATooSmallOutlineIsDroppedButRecorded)
{
    CornerSelect* s = select();
    // A 5 x 5 box is within the 8 pixel limit and is dropped at the release. The bracket opened by
    // the press is still closed as a "Drag" group holding its Select command, so the history shows
    // a step although nothing is selected.
    outline(100, 100, 105, 105, 105, 105);
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
    EXPECT_EQ(s->pointCount(), 0);
    EXPECT_EQ(lastGroupName(), "Drag");
    EXPECT_TRUE(groupHasSelect(undo()->getGroup(-1)));
}

TEST_F(TpSelectTest, APenDownWhileSelectingClearsAndClosesTheBracket)
{
    CornerSelect* s = select();
    select()->action()->down(100, 100);
    select()->action()->drag(200, 200);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelecting);
    // Counted while the first outline's bracket is still open. One group more after the second
    // press shows that the bracket was closed and kept in the history, neither dropped nor left
    // open.
    const int groups = undo()->getNumGroups(false);
    select()->action()->down(150, 150);
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
    EXPECT_EQ(s->undoGroup(), nullptr) << "no bracket is left open for later paint records";
    EXPECT_EQ(undo()->getNumGroups(false), groups + 1);
    EXPECT_TRUE(groupHasSelect(undo()->getGroup(-1)));
}

TEST_F(TpSelectTest, FloatingOnAPartlyOpaqueLayer)
{
    CornerSelect* s = select();
    const int source = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    // The temporary layer takes over the opacity of its source, so the lifted pixels look the same
    // while they float. The source keeps 0.4 both during the float and after the undo.
    PaintCore.SetLayerOpacity(0.4f, source, PaintManager::kCurrentSlot);
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    const int temp = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    EXPECT_NE(temp, source);
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(source, PaintManager::kCurrentSlot), 0.4f);
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(temp, PaintManager::kCurrentSlot), 0.4f);
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(source, PaintManager::kCurrentSlot), 0.4f);
}

TEST_F(TpSelectTest, AZeroWidthRegionFloatsNothing)
{
    CornerSelect* s = select();
    const int layers = PaintCore.GetLayerCount(PaintManager::kCurrentSlot);
    // A region 0 wide and 40 high is set by hand, and the lift is called directly inside its own
    // bracket, because a gesture this narrow would be dropped as too small before it reached the
    // lift.
    s->setRegion(ilTile(10, 10, 0, 0, 40, 1));
    s->newUndoOp("Drag");
    s->readyXFormSelection(0, 0, 0, 0, false);
    s->finishUndoOp();
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
    EXPECT_EQ(PaintCore.GetLayerCount(PaintManager::kCurrentSlot), layers);
    EXPECT_TRUE(s->antsRunning());
}

TEST_F(TpSelectTest, PreserveAndRestoreUndoAsOne)
{
    CornerSelect* s = select();
    s->setFloatAfterSelect(false);
    outline(100, 100, 200, 180, 400, 400);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelected);
    const ilTile kept = s->region();
    // preserveState keeps the selection and the id of the current undo group. restoreState later
    // needs that id to tie its own group to the command that ran in between, so that one undo
    // takes both back.
    s->preserveState();
    EXPECT_TRUE(s->preserving());
    // The command in between: it ends the outline (the region survives while preserving).
    awUndo::Group* command = undo()->newGroup("Other", false);
    // Stands for any command that ends the selection while its state is preserved. The select
    // command is given the group in its constructor, so no pointer to it is kept here.
    ASSERT_NE(command, nullptr);
    new TpSelectCommand(command, "Select", s->getSelectState(), s);
    s->performEndUpdation();
    EXPECT_EQ(s->region().nx, kept.nx) << "preserving keeps the region";
    EXPECT_TRUE(s->restoreState());
    EXPECT_EQ(s->mode(), TpSelect::eModeSelected);
    EXPECT_FALSE(s->preserving());
    // An id of -1 means that no group is remembered; a successful restore resets it and ends the
    // preserving.
    EXPECT_EQ(s->preservedGroupId(), -1);
    EXPECT_EQ(lastGroupName(), "Restore");
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(undo()->getCurrentGroup(), command) << "one undo undoes the command and the restore";

    // Without a group id: nothing, and the preserved state is kept.
    undo()->clearAllGroups();
    // With an empty history there is no group to remember, so the id stays -1 and restoreState
    // refuses without touching the mode. The preserved state stays until clearState drops it.
    s->preserveState();
    EXPECT_EQ(s->preservedGroupId(), -1);
    const int mode = s->mode();
    EXPECT_FALSE(s->restoreState());
    EXPECT_EQ(s->mode(), mode);
    s->clearState();
    EXPECT_FALSE(s->preserving());
}

TEST_F(TpSelectTest, Display)
{
    CornerSelect* s = select();
    repainter->fullRepaints = 0;
    const LassoPt one[1] = {{10, 10}};
    s->setPoints(one, 1);
    // Both out values start with something to check: n holds 7, so the later 0 shows that the
    // refused call cleared it instead of leaving it alone.
    float* pts = nullptr;
    int n = 7;
    EXPECT_FALSE(s->getSelectPts(pts, n));
    EXPECT_EQ(pts, nullptr);
    EXPECT_EQ(n, 0);
    // The first redraw has no earlier box and repaints the whole view; the second one knows the
    // box of the first. This relies on the fixture having forgotten the outline box.
    s->generateRedraw(false);
    EXPECT_EQ(repainter->fullRepaints, 1) << "the first redraws all";
    const LassoPt box[4] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    s->setPoints(box, 4);
    s->generateRedraw(false);
    EXPECT_EQ(repainter->fullRepaints, 1) << "later ones redraw the swept boxes only";
    EXPECT_FALSE(s->getSelectPts(pts, n)) << "points without a selection are no outline";

    // An outline on the canvas border is drawn one pixel inside it.
    s->setMode(TpSelect::eModeSelecting);
    // Only the mode has changed since the refused call above, and the same four points now count
    // as an outline. On success the tool hands over a new array that belongs to the caller, hence
    // the owning pointer that follows.
    ASSERT_TRUE(s->getSelectPts(pts, n));
    std::unique_ptr<float[]> owned(pts);
    // The canvas corner is converted to the screen to learn whether it lies on the left border
    // there. Only then does the shift of one pixel apply: a point at screen x = 0 is drawn at 1.
    float x = 0, y = 0;
    TpCoords::convertToScreenCoords(x, y);
    const ilTile screen = PaintCore.GetCanvasScrnBounds(PaintManager::kCurrentSlot);
    if (x == static_cast<float>(screen.x)) {
        EXPECT_EQ(pts[0], x + 1.0f);
    }
}

// Runs the select tool with no undo manager installed, so newUndoOp has nowhere to make a group
// and each step has to cope with a null one.
class TpSelectWithoutDocumentTest : public TpSelectTest {
protected:
    void SetUp() override
    {
        withUndo = false;
        TpSelectTest::SetUp();
    }
};

TEST_F(TpSelectWithoutDocumentTest, FloatsAndPutsDownWithoutAnUndoStep)
{
    // The press at 400, 400 puts the float down and at once starts another outline. The release at
    // the same point leaves that outline without a size, so it is dropped and the mode ends at
    // none.
    CornerSelect* s = select();
    outline(100, 100, 200, 180, 200, 180);
    EXPECT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(s->undoGroup(), nullptr);
    select()->action()->down(400, 400);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelecting);
    select()->action()->up(400, 400);
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
}

TEST_F(TpSelectTest, AfterThePenDownWhileSelectingNoGroupReceivesPaintRecords)
{
    // While a bracket is open the engine's paint records go to the group held by
    // TpPaintCoreCommand. If the second press left it set, a later brush stroke would land inside
    // the selection's undo step.
    select()->action()->down(100, 100);
    select()->action()->drag(200, 200);
    EXPECT_NE(TpPaintCoreCommand::undoGroup(), nullptr) << "the outline's bracket receives";
    select()->action()->down(150, 150);
    EXPECT_EQ(TpPaintCoreCommand::undoGroup(), nullptr) << "a later stroke makes its own group";
    select()->action()->up(150, 150);
    EXPECT_EQ(TpPaintCoreCommand::undoGroup(), nullptr);
}

TEST_F(TpSelectTest, UndoOfAPuckDragRestoresModePointsAndRegion)
{
    CornerSelect* s = select();
    s->setFloatAfterSelect(false);
    outline(100, 100, 200, 180, 400, 400);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelected);
    // The state is an object of its own, owned by the test, so it keeps the values from before the
    // drag while the tool's own change.
    std::unique_ptr<TpSelectState> before(s->getSelectState());
    // A puck drag (a base operation: nothing moves) that ends outside.
    s->selectionPuck().activate(150, 150);
    // Area 3 is the puck's move area. Setting it by hand spares the test the hover that would
    // highlight it, and the press then starts an adjustment instead of a new outline.
    s->selectionPuck().setHighlightArea(3);
    select()->action()->down(150, 150);
    EXPECT_EQ(s->mode(), TpSelect::eModeAdjusting);
    // CornerSelect's base operation moves nothing, so the points are shifted directly while the
    // adjustment's bracket is open. The group closed by the release then holds a state before and
    // a state after that differ.
    s->OffsetSelectionPoints(5.0f, -3.0f);
    select()->action()->up(600, 10);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelected);
    EXPECT_EQ(lastGroupName(), "Drag");
    const ilTile moved = s->region();
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(s->mode(), before->getMode());
    EXPECT_EQ(s->region().x, before->getRegion().x);
    EXPECT_EQ(s->region().y, before->getRegion().y);
    EXPECT_EQ(s->region().nx, before->getRegion().nx);
    int n = 0;
    const LassoPt* pts = before->getPts(n);
    ASSERT_EQ(s->pointCount(), n);
    for (int i = 0; i < n; ++i) {
        // The comparison is exact because the undo puts the stored points back; shifting by (-5,
        // 3) could leave rounding in the floats.
        EXPECT_EQ(s->points()[i].x, pts[i].x);
        EXPECT_EQ(s->points()[i].y, pts[i].y);
    }
    ASSERT_TRUE(undo()->doIt());
    EXPECT_EQ(s->region().x, moved.x);
    EXPECT_EQ(s->region().y, moved.y);
}

TEST_F(TpSelectTest, OffsetSelectionPointsTruncatesTheRegionOrigin)
{
    CornerSelect* s = select();
    select()->action()->down(10, 10);
    const float ax = s->points()[0].x, ay = s->points()[0].y;
    // The offsets tell truncation from rounding. From an anchor of 10 the x becomes 10.6 and the
    // region starts at 10, where rounding would give 11; the y becomes 9.4 and gives 9. The anchor
    // is read back from the tool because the pen's screen point has been converted.
    s->OffsetSelectionPoints(0.6f, -0.6f);
    EXPECT_EQ(s->region().x, static_cast<int>(ax + 0.6f));
    EXPECT_EQ(s->region().y, static_cast<int>(ay - 0.6f));
    select()->action()->up(10, 10);
}

TEST_F(TpSelectTest, CommitOfAMoveChangesOnlyTheOffset)
{
    CornerSelect* s = select();
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    // The matrix is derived from the fields and has to be rebuilt before the engine is given the
    // transform, even for an identity.
    LayerStackTransform identity;
    identity.RegenMatrix();
    PaintCore.SetCurrentLayerOffset(identity, 20.0f, 20.0f, layer, PaintManager::kCurrentSlot, false, true);
    // The offset is read back instead of taking the 20 just set for granted, so the check is on
    // the difference the commit makes: +5 and -3, the matrix's translation.
    float x0 = 0, y0 = 0;
    PaintCore.GetCurrentLayerOffset(x0, y0, layer, PaintManager::kCurrentSlot);
    // A pure translation needs no resampling, so the commit can move the layer's offset and leave
    // its pixels alone. It runs inside a bracket made by hand, as the commit records into the
    // tool's undo group.
    s->xform() = TpXFormMatrix(1, 0, 5, 0, 1, -3);
    s->newUndoOp("Commit");
    s->commitXForm();
    s->finishUndoOp();
    float x1 = 0, y1 = 0;
    PaintCore.GetCurrentLayerOffset(x1, y1, layer, PaintManager::kCurrentSlot);
    EXPECT_FLOAT_EQ(x1, x0 + 5.0f);
    EXPECT_FLOAT_EQ(y1, y0 - 3.0f);
}

TEST_F(TpSelectTest, ARotatedImageKeepsTheFillInItsCorners)
{
    aw::Reference<ilSPMemoryImg> source(new ilSPMemoryImg(ilSize(40, 40, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(source->getDataPtr());
    for (int i = 0; i < 40 * 40; ++i)
        p[i] = 0xFF0000FFu;
    // The fill is the value the image gives outside its own pixels. Its four bytes all differ, so
    // a swapped channel in the corners would show as well as a wrong value.
    const std::uint8_t fill[4] = {1, 2, 3, 4};
    ASSERT_EQ(source->setFill(ilPixel(ilUChar, 4, fill)), ilStatusOK);
    LayerStackTransform t;
    t.rotation = 30.0f;
    t.offsetX = 77.0f;
    t.RegenMatrix();
    // A 40 x 40 square turned by 30 degrees needs about 40 x (0.87 + 0.5) = 55 pixels a side, so
    // the result has to grow, and its corners lie outside the turned square.
    aw::Reference<ilSPMemoryImg> out = TpSelect::getXformedImage(source.get(), t, eFilterBilinear, eFilterBicubic);
    ASSERT_TRUE(out);
    EXPECT_GT(out->getWidth(), 40);
    EXPECT_GT(out->getHeight(), 40);
    const auto* q = static_cast<const std::uint8_t*>(out->getDataPtr());
    EXPECT_EQ(std::memcmp(q, fill, 4), 0) << "the first corner holds the fill";
    // Byte position of the last pixel: width times height less one, times four bytes per pixel. It
    // is the corner opposite to the first pixel in memory.
    const std::size_t last = (static_cast<std::size_t>(out->getWidth()) * out->getHeight() - 1) * 4;
    EXPECT_EQ(std::memcmp(q + last, fill, 4), 0) << "the last corner holds the fill";
}

TEST_F(TpSelectTest, TheAntsTickSkipsDragsAndOtherTools)
{
    CornerSelect* s = select();
    s->setRegion(ilTile(100, 100, 0, 50, 40, 1));
    // The pattern is static state of the viewer class, so each round reads it before the tick and
    // compares it afterwards. In these modes the tick has to leave it alone.
    for (int mode : {1, 3, 5}) {
        s->setMode(mode);
        const std::uint16_t pattern = TpLSVBase::sAntsPattern(0);
        TpSelect::sAntsTick(s);
        EXPECT_EQ(TpLSVBase::sAntsPattern(0), pattern) << "mode " << mode;
    }
    s->setMode(TpSelect::eModeSelected);
    std::uint16_t pattern = TpLSVBase::sAntsPattern(0);
    TpSelect::sAntsTick(s);
    EXPECT_NE(TpLSVBase::sAntsPattern(0), pattern) << "the ants march in mode 2 with the tool current";
    // The tool keeps its mode and region and only stops being the current one. The pattern is read
    // again after the change of tool, so the comparison covers the tick alone.
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    pattern = TpLSVBase::sAntsPattern(0);
    TpSelect::sAntsTick(s);
    EXPECT_EQ(TpLSVBase::sAntsPattern(0), pattern) << "another tool";
}

TEST_F(TpSelectTest, TheHandleOverlayIsInTheViewersList)
{
    TpLSVBase* viewer = controller->getLayerStackViewer();
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(select()->handleImage(), nullptr);
    EXPECT_GE(pictures.count("Transform_Crop_Handle.png"), 1);
    // The viewer may hold overlays of other tools as well, so the test does not expect a fixed
    // count; leaving the tool has to take away exactly one.
    const int shown = viewer->manipOverlayCount();
    EXPECT_GE(shown, 1);
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    EXPECT_EQ(viewer->manipOverlayCount(), shown - 1);
}

TEST_F(TpSelectTest, ARefusedGroupMakesNoCommand)
{
    CornerSelect* s = select();
    // A limit of -1 makes the manager refuse new groups, which the probe group confirms. The
    // gesture still has to float and put down its selection with a null group, and no group may be
    // left to receive paint records.
    undo()->setUndoGroupLimit(-1);
    ASSERT_EQ(undo()->newGroup("Probe", false), nullptr);
    outline(100, 100, 200, 180, 200, 180);
    EXPECT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(s->undoGroup(), nullptr);
    EXPECT_EQ(TpPaintCoreCommand::undoGroup(), nullptr);
    select()->action()->down(400, 400);
    select()->action()->up(400, 400);
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
}

// The viewer draws the outline where the selected pixels show, whatever the view's zoom and pan:
// the tool's points are screen points, counted down from the view's top.
TEST_F(TpSelectTest, TheAntsRunRoundTheSelectionUnderAZoomedAndPannedView)
{
    LayerStackTransform t;
    // A zoom of 2 with an offset makes canvas and screen coordinates differ, so an outline drawn
    // from the wrong ones would miss the expected box. RegenMatrix has to follow the change of the
    // fields before the transform is handed to the engine.
    t.scaleX = t.scaleY = 2.0f;
    t.offsetX = 40.0f;
    t.offsetY = 30.0f;
    t.RegenMatrix();
    PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    CornerSelect* s = select();
    s->setFloatAfterSelect(false);
    outline(100, 120, 300, 260, 600, 460);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelected);
    view->redrawAll();
    ilSPMemoryImg* screen = view->viewer()->screen();
    ASSERT_NE(screen, nullptr);
    // The black dashes' box, rows bottom first as the screen's y.
    const auto* px = static_cast<const std::uint32_t*>(screen->getDataPtr());
    // The box starts inside out, the lower limits above any screen size and the upper ones at -1,
    // so the first black pixel sets all four. If none is found x1 stays -1 and the assertion stops
    // before the positions are compared.
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
    for (int y = 0; y < screen->getHeight(); ++y)
        for (int x = 0; x < screen->getWidth(); ++x)
            if (px[static_cast<std::size_t>(y) * screen->getWidth() + x] == 0xFF000000u) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    ASSERT_GE(x1, 0) << "ants drawn";
    // The expected box is the gesture's own screen box, with 2 pixels for the width of the dashes.
    // A picture mirrored in a view 480 high would put the lower edge at 480 - 260 = 220 instead of
    // 120.
    EXPECT_NEAR(x0, 100, 2);
    EXPECT_NEAR(x1, 300, 2);
    EXPECT_NEAR(y0, 120, 2) << "not mirrored";
    EXPECT_NEAR(y1, 260, 2);
}

// --- The rectangle and lasso tools and the puck operations, with the real tools registered.
class TpRectSelectTest : public TpSelectTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp, which chooses the factories by it. From here on select()
        // returns null, and rect() or lasso() give the tool.
        realTools = true;
        TpSelectTest::SetUp();
    }
    // Does not change the current tool, whereas lasso() below activates the lasso as a side
    // effect. The inherited outline() sends its gesture to the rectangle tool whichever one is
    // current.
    TpRectSelect* rect() { return dynamic_cast<TpRectSelect*>(tools->getTool(eToolRectSelect)); }
    TpLassoSelect* lasso()
    {
        tools->activateTool(static_cast<unsigned>(eToolLassoSelect));
        return dynamic_cast<TpLassoSelect*>(tools->getTool(eToolLassoSelect));
    }
    static constexpr int kSlot = PaintManager::kCurrentSlot;
    // Opaque pixels, each its own, over (0, 0, w, h) of the current layer; no undo step.
    static void paintPattern(int w, int h)
    {
        // The multiplier is odd, so multiplying by it modulo 2 to the 24th maps no two of the
        // pixel numbers used here to one colour: pixel 0 is 0xFF000000, pixel 1 is 0xFF3779B1. A
        // move by even one pixel therefore shows in a comparison, and all pixels are opaque.
        aw::Reference<ilSPMemoryImg> seed(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(seed->getDataPtr());
        for (int i = 0; i < w * h; ++i)
            p[i] = 0xFF000000u | ((static_cast<std::uint32_t>(i) * 2654435761u) & 0x00FFFFFFu);
        aw::Reference<ilSmartImage> image(new ilSmartImage(seed.get(), 0, 0, 0, -1));
        PaintCore.CopyImageToLayer(image.get());
    }
    // The current layer's own pixels in box (canvas coordinates), without its opacity.
    static std::vector<std::uint32_t> layerPixels(const ilTile& box)
    {
        // GetRawLayerImage returns the layer's position in lx and ly, and subtracting it turns
        // canvas coordinates into the layer's own: with a layer at x = 10, canvas column 100 is
        // column 90 of its image.
        int lx = 0, ly = 0;
        void* handle = PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(kSlot), kSlot);
        ilSmartImage* layer = PaintCore.GetRawLayerImage(lx, ly, handle);
        // The result starts with a marker value and is replaced only when the copy succeeds, so a
        // failed read is not taken for transparent pixels. It is no colour of paintPattern either,
        // since its alpha is not 0xFF.
        std::vector<std::uint32_t> out(static_cast<std::size_t>(box.nx) * box.ny, 0xDEADBEEFu);
        if (!layer)
            return out;
        aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(ilSize(box.nx, box.ny, 1, 4), ilUChar, ilInterleaved));
        if (copy->copyTile3D(0, 0, 0, box.nx, box.ny, 1, layer, box.x - lx, box.y - ly, 0) == ilStatusOK)
            std::memcpy(out.data(), copy->getDataPtr(), out.size() * 4);
        return out;
    }
    static int layers() { return PaintCore.GetLayerCount(kSlot); }
    // A selected (not floating) outline whose region is (x0, y0) to (x1, y1).
    void selectBox(TpSelect* s, float x0, float y0, float x1, float y1)
    {
        // The region recomputed from the points counts both ends.
        const LassoPt box[4] = {{x0, y0}, {x1 - 1, y0}, {x1 - 1, y1 - 1}, {x0, y1 - 1}};
        // Sets points, region and mode directly, which makes no undo group. For x0 = 100 and x1 =
        // 200 the points run from 100 to 199; counting both ends gives 199 - 100 + 1 = 100, the
        // same width as the region set below, so a later recomputation does not change the size.
        s->setPoints(box, 4);
        s->setRegion(ilTile(static_cast<int>(x0), static_cast<int>(y0), 0, static_cast<int>(x1 - x0),
                            static_cast<int>(y1 - y0), 1));
        s->setMode(TpSelect::eModeSelected);
    }
};

TEST_F(TpRectSelectTest, TheRectangleRunsRoundFromTheFirstCorner)
{
    TpRectSelect* s = rect();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getToolNameString().asUTF8(), std::string("SelectTool"));
    EXPECT_EQ(s->action()->stringName(), awString::CString("Select"));
    // The coordinates have fractions on purpose, so the exact points and the whole-pixel region
    // can be told apart in the checks that follow.
    s->beginSelection(100.9f, 50.2f, 100.9f, 50.2f);
    ASSERT_EQ(s->pointCount(), 4) << "the first position four times";
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(s->points()[i].x, 100.9f);
        EXPECT_FLOAT_EQ(s->points()[i].y, 50.2f);
    }
    // Dragging to the lower x shows that the order follows the gesture, not the sorted box: from
    // the first corner along x, then along y, then back along x.
    s->AddPoint(90.3f, 70.8f);
    const float expected[4][2] = {{100.9f, 50.2f}, {90.3f, 50.2f}, {90.3f, 70.8f}, {100.9f, 70.8f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(s->points()[i].x, expected[i][0], 1e-4);
        EXPECT_NEAR(s->points()[i].y, expected[i][1], 1e-4);
    }
    // The sides are 10.6 and 20.6 long and the region is 10 by 20, so fractions are cut off.
    // Rounding the ends would give 90 to 101 and 50 to 71, a box of 11 by 21.
    EXPECT_EQ(s->region().x, 90);
    EXPECT_EQ(s->region().y, 50);
    EXPECT_EQ(s->region().nx, 10);
    EXPECT_EQ(s->region().ny, 20);
    // Off the canvas the corner is clamped.
    s->AddPoint(-50.0f, 900.0f);
    EXPECT_EQ(s->points()[2].x, 0.0f);
    EXPECT_EQ(s->points()[2].y, static_cast<float>(kHeight));
}

TEST_F(TpRectSelectTest, TheLassoDropsRepeatsStopsAt16382AndSpansItsLoop)
{
    TpLassoSelect* s = lasso();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getToolNameString().asUTF8(), std::string("LassoTool"));
    EXPECT_EQ(s->action()->stringName(), awString::CString("Lasso"));
    // The loop runs along y = 100, up x = 200, back along y = 200 to x = 50 and forward to x = 100
    // on the same line, so the box of the points is 50 to 200 by 100 to 200.
    s->beginSelection(100, 100, 100, 100);
    for (int x = 101; x <= 200; x += 5)
        s->AddPoint(static_cast<float>(x), 100);
    for (int y = 105; y <= 200; y += 5)
        s->AddPoint(200, static_cast<float>(y));
    for (int x = 195; x >= 50; x -= 5)
        s->AddPoint(static_cast<float>(x), 200);
    for (int x = 55; x <= 100; x += 5)
        s->AddPoint(static_cast<float>(x), 200);
    const int n = s->pointCount();
    ASSERT_GT(n, 0);
    // The last point of the loops above is already (100, 200), so this one repeats the position
    // directly before it.
    s->AddPoint(100, 200);
    EXPECT_EQ(s->pointCount(), n) << "a repeated position adds nothing";
    EXPECT_EQ(s->region().x, 50);
    EXPECT_EQ(s->region().y, 100);
    // The lasso's region counts the pixels at both ends, so points from 50 to 200 give 151 columns
    // and an end of 201. The rectangle tool's region leaves its far edge out.
    EXPECT_EQ(s->region().x + s->region().nx, 201) << "the far edge stays";
    EXPECT_EQ(s->region().y + s->region().ny, 201);

    // The list is filled to its limit in one call instead of by gestures. The two points that
    // follow are new positions, so it is the limit that stops them, not the test for repeats.
    std::vector<LassoPt> full(TpLassoSelect::kMaxLassoPoints, LassoPt{10, 10});
    s->setPoints(full.data(), full.size());
    s->AddPoint(300, 300);
    s->AddPoint(310, 300);
    EXPECT_EQ(s->pointCount(), TpLassoSelect::kMaxLassoPoints) << "none beyond 16382";
}

TEST_F(TpRectSelectTest, ALiftedLassoSelectionShrinksToThePaintedPixels)
{
    // Only 60 x 60 pixels are painted while the loop encloses 20 to 200, so what is lifted is the
    // overlap from 20 to 60. The lift shrinks the region to that, give or take one pixel at the
    // soft edge.
    paintPattern(60, 60);
    TpLassoSelect* s = lasso();
    TpSelectActionBase* a = s->action();
    a->down(20, 20);
    for (int x = 25; x <= 200; x += 5)
        a->drag(static_cast<float>(x), 20);
    for (int y = 25; y <= 200; y += 5)
        a->drag(200, static_cast<float>(y));
    for (int x = 195; x >= 20; x -= 5)
        a->drag(static_cast<float>(x), 200);
    a->up(20, 200);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_NEAR(s->region().x, 20, 1);
    EXPECT_NEAR(s->region().y, 20, 1);
    EXPECT_NEAR(s->region().x + s->region().nx, 60, 1);
    EXPECT_NEAR(s->region().y + s->region().ny, 60, 1);
}

TEST_F(TpRectSelectTest, BakingDownAnUntouchedSelectionRestoresTheLayerExactly)
{
    paintPattern(300, 300);
    // Takes anything recorded so far out of the history, so the steps counted or undone from here
    // on belong to the selection.
    undo()->clearAllGroups();
    const ilTile all(0, 0, 0, 300, 300, 1);
    const std::vector<std::uint32_t> before = layerPixels(all);
    const int count = layers();
    TpRectSelect* s = rect();
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    ASSERT_EQ(layers(), count + 1);
    // layerPixels reads the current layer, which is now the floating one. The layer below is made
    // current for the reading, and the floating layer again before the put-down, which works on
    // the current layer.
    PaintCore.SetCurrentLayer(PaintCore.GetCurrentLayer(kSlot) - 1, kSlot, false, false);
    EXPECT_NE(layerPixels(all), before) << "the lifted pixels are cleared from the layer below";
    PaintCore.SetCurrentLayer(PaintCore.GetCurrentLayer(kSlot) + 1, kSlot, false, false);
    s->action()->down(400, 400);
    s->action()->up(400, 400);
    EXPECT_EQ(layers(), count) << "no merge: the temporary layer is gone";
    // Every byte has to match, the soft edge included. A merge of the lifted pixels could leave
    // rounding there; for an untouched float the layer's saved image is put back instead.
    EXPECT_EQ(layerPixels(all), before);
}

TEST_F(TpRectSelectTest, BakingDownAMovedSelectionMergesAtFullOpacityAndOneUndoRestores)
{
    paintPattern(300, 300);
    const int source = PaintCore.GetCurrentLayer(kSlot);
    // Half opacity brings out a merge that multiplies it into the pixels: the layer's own pixels
    // must keep their full strength while the layer goes on showing them at 0.5.
    PaintCore.SetLayerOpacity(0.5f, source, kSlot);
    undo()->clearAllGroups();
    const std::vector<std::uint32_t> before = layerPixels(ilTile(0, 0, 0, 300, 300, 1));
    const int count = layers();
    TpRectSelect* s = rect();
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    // The transform puck's move button: 10 pixels right.
    s->transformPuck().activate(150, 150);
    s->transformPuck().setHighlightArea(3);
    s->action()->down(150, 150);
    ASSERT_EQ(s->mode(), TpSelect::eModeTransforming);
    ASSERT_NE(dynamic_cast<TpXFormMoveSelection*>(s->operation()), nullptr);
    s->action()->drag(160, 150);
    // The release is far from the last drag point, yet the region stays at 110: the move ends with
    // the last drag and does not follow the release.
    s->action()->up(600, 10);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(s->region().x, 110);
    EXPECT_FLOAT_EQ(s->xform().tx(), 10.0f);
    EXPECT_EQ(lastGroupName(), "Drag");

    s->action()->down(400, 400);
    s->action()->up(400, 400);
    EXPECT_EQ(layers(), count) << "merged down";
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(PaintCore.GetCurrentLayer(kSlot), kSlot), 0.5f);
    // Inside the outline's anti-aliased edge the merged pixels are the moved ones at full
    // strength (the lift reads them through the selection mask, which may take a unit off).
    const std::vector<std::uint32_t> moved = layerPixels(ilTile(112, 102, 0, 96, 76, 1));
    int worst = 0;
    for (int y = 0; y < 76; ++y)
        for (int x = 0; x < 96; ++x) {
            const std::uint32_t m = moved[static_cast<std::size_t>(y) * 96 + x];
            const std::uint32_t b = before[static_cast<std::size_t>(y + 102) * 300 + x + 102];
            for (int c = 0; c < 32; c += 8)
                worst = std::max(worst, std::abs(static_cast<int>((m >> c) & 0xFFu) - static_cast<int>((b >> c) & 0xFFu)));
        }
    EXPECT_LE(worst, 2) << "merged at full opacity, moved by 10";

    // The press that put the float down and merged it is one step, so a single undo brings back
    // the floating layer and both opacities.
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(layers(), count + 1) << "one undo: the floating layer is back";
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(PaintCore.GetCurrentLayer(kSlot), kSlot), 0.5f);
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(source, kSlot), 0.5f);
}

TEST_F(TpRectSelectTest, AMoveStopsAtTheFarSideAndCarriesTheIdentityWithoutFloating)
{
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    selectBox(s, 0, 100, 100, 150);
    // The operation is driven directly, without the tool's action, so the return value of OnDrag
    // can be checked: true when the drag changed something, false when the region was already at
    // its stop.
    TpXFormMoveSelection move(s);
    move.setPivot();
    move.OnDown(0, 0);
    EXPECT_TRUE(move.OnDrag(5000, 0));
    // The region may leave the canvas just completely, no further: its near edge stops at x = 640
    // on one side and at minus its own width, -100, on the other.
    EXPECT_EQ(s->region().x, kWidth);
    EXPECT_FALSE(move.OnDrag(6000, 0)) << "no further";
    EXPECT_TRUE(move.OnDrag(-10000, 0));
    EXPECT_EQ(s->region().x, -100);
    // The pen has overshot to -10000 while the region stopped at -100. Coming back by 150 moves
    // the region by 150 to 50, so the distance counts from the last pen position and the overshoot
    // need not be made up first.
    EXPECT_TRUE(move.OnDrag(-10000 + 150, 0));
    EXPECT_EQ(s->region().x, 50);
    EXPECT_EQ(move.translationX(), 0.0f) << "only the outline moves";
    s->newUndoOp("Drag");
    move.generateUndoCommand(s->undoGroup());
    s->finishUndoOp();
    EXPECT_TRUE(s->xform().isIdentity());
    // A second operation takes its pivot from the region as the first one left it: 50 to 150 and
    // 100 to 150 give the centre (100, 125).
    TpXFormMoveSelection next(s);
    next.setPivot();
    EXPECT_FLOAT_EQ(next.pivotX(), 100.0f) << "about the moved centre";
    EXPECT_FLOAT_EQ(next.pivotY(), 125.0f);
}

TEST_F(TpRectSelectTest, TheScaleStepsByHalfAPercentAndStaysInItsLimits)
{
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    selectBox(s, 100, 100, 200, 200);
    TpXFormScaleSelection scale(s, TpXFormSelection::eScale);
    scale.setPivot();
    scale.OnDown(0, 0);
    scale.calcNewScale(100, 0);
    // The factor is 1.005 to the power of the pen's distance in pixels, so 100 pixels give about
    // 1.647, shown as 165 after rounding. The expected value is computed from the same float
    // constant in double, as the comparison is exact.
    EXPECT_EQ(scale.scaleX(), static_cast<float>(std::pow(static_cast<double>(1.005f), 100.0)));
    EXPECT_EQ(scale.scaleY(), scale.scaleX());
    EXPECT_EQ(scale.percentage(), 165);
    // Each call measures from the press, not from the call before: after the two extreme distances
    // the drag to 100 gives the same factor as at first. The limits are 10 and 400 percent.
    scale.calcNewScale(-3000, 0);
    EXPECT_EQ(scale.percentage(), 10);
    scale.calcNewScale(3000, 0);
    EXPECT_EQ(scale.percentage(), 400);
    EXPECT_TRUE(scale.OnDrag(100, 0));
    EXPECT_NEAR(s->region().nx, 165, 1) << "the outline follows about the centre";
    EXPECT_NEAR(s->region().x + s->region().nx * 0.5, 150.0, 1.0);

    // A 3000-pixel region stops at 6400 pixels a side.
    selectBox(s, 0, 0, 3000, 100);
    // Here the size limit takes effect before the 400 percent one: 6400 / 3000 is about 2.13,
    // while a factor of 4 would make the region 12000 pixels wide.
    TpXFormScaleSelection big(s, TpXFormSelection::eScale);
    big.setPivot();
    big.OnDown(0, 0);
    big.calcNewScale(3000, 0);
    EXPECT_FLOAT_EQ(big.scaleX(), 6400.0f / 3000.0f);

    // One axis locks after more than 2 pixels.
    selectBox(s, 100, 100, 200, 200);
    TpXFormScaleSelection axis(s, TpXFormSelection::eScaleNonProportional);
    axis.setPivot();
    axis.OnDown(0, 0);
    // The pen went 2 along x and 1 along y. Axis 1, the x axis, is taken, and the y factor stays
    // exactly 1 although the pen also moved that way.
    axis.calcNewScale(2, 1);
    EXPECT_EQ(axis.axis(), 1);
    EXPECT_EQ(axis.scaleY(), 1.0f);
}

TEST_F(TpRectSelectTest, TheRotationSnapsAndKeepsItsTotal)
{
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    selectBox(s, 100, 100, 200, 200);
    TpXFormRotateSelection rotate(s);
    rotate.setPivot();
    ASSERT_FLOAT_EQ(rotate.pivotX(), 150.0f);
    const float px = 150.0f, py = 150.0f;
    // Bearings are atan2(dx, dy): the pen-down straight above the pivot reads 0.
    rotate.setPenDown(px, py + 100.0f);
    // Puts the pen 100 pixels from the pivot at the given bearing. Since bearings count from the y
    // axis, x takes the sine and y the cosine; 57.29... is the number of degrees in a radian.
    auto at = [&](double degrees) {
        const double r = degrees / 57.29577951308232;
        rotate.calcNewAngle(px + static_cast<float>(100.0 * std::sin(r)), py + static_cast<float>(100.0 * std::cos(r)));
        return rotate.angle();
    };
    struct Case {
        float start;
        double bearing;
        float angle;
    };
    // The angle is the turn against the bearing: -30 gives 30. 89.4 and 0.5 lie close enough to a
    // quarter turn to snap to 90 and 0. With a start of 350, a turn of 20 makes 370, which wraps
    // to 10, and 10 less the start is the -340 expected.
    const Case cases[] = {{0.0f, -89.4, 90.0f}, {0.0f, -0.5, 0.0f}, {0.0f, -30.0, 30.0f}, {350.0f, -20.0, -340.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        rotate.setStartAngle(c.start);
        EXPECT_NEAR(at(c.bearing), c.angle, 1e-3);
    }
    rotate.setStartAngle(0.0f);
    (void)at(-30.0);
    // The displayed angle is the whole number with the opposite sign, so it matches the bearing
    // given to the pen.
    EXPECT_EQ(rotate.shownAngle(), -30);
    // Within 5 screen pixels of the pivot the bearing is 0.
    rotate.setPenDown(px + 3.0f, py);
    rotate.calcNewAngle(px + 100.0f, py);
    EXPECT_EQ(rotate.angle(), 270.0f) << "0 - 90, not 90 - 90";
    // An exact zero reads 360 after wrapping.
    rotate.setPenDown(px, py + 100.0f);
    // The pen moves along its own bearing towards the pivot, so the turn is exactly 0. That comes
    // out as the full circle, whereas the small turn snapped to 0 in the table above stays 0.
    rotate.calcNewAngle(px, py + 50.0f);
    EXPECT_EQ(rotate.angle(), 360.0f);
}

TEST_F(TpRectSelectTest, AResizeStretchesAboutTheEdgeAndAZeroFactorLeavesFiniteMatrices)
{
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    selectBox(s, 100, 100, 200, 200);
    TpXFormResizeSelection resize(s, TpXFormSelection::eResizeTop);
    resize.setPivot();
    resize.OnDown(150, 200);
    // The factor is the pen's distance from the fixed edge now over the distance at the press:
    // (250 - 100) / (200 - 100) = 1.5. Only the y factor changes, and the region grows away from y
    // = 100.
    EXPECT_TRUE(resize.OnDrag(150, 250));
    EXPECT_FLOAT_EQ(resize.scaleY(), 1.5f);
    EXPECT_EQ(resize.scaleX(), 1.0f);
    EXPECT_EQ(s->region().y, 100) << "about the edge at y0";
    EXPECT_NEAR(s->region().ny, 150, 1);
    // The pen reaches the fixed edge and the factor becomes 0. Such a matrix has no inverse, so
    // the inverse kept for hit tests needs a finite replacement; otherwise infinities or NaNs
    // would spread into later points.
    EXPECT_TRUE(resize.OnDrag(150, 100));
    EXPECT_EQ(resize.scaleY(), 0.0f);
    s->newUndoOp("Drag");
    resize.generateUndoCommand(s->undoGroup());
    s->finishUndoOp();
    // All six values of both matrices are checked after the command is made. The redo further down
    // applies the command again, so the inverse is checked once more there.
    for (TpXFormMatrix* m : {&s->xform(), &s->inverseXForm()})
        for (float v : {m->a(), m->b(), m->c(), m->d(), m->tx(), m->ty()})
            EXPECT_TRUE(std::isfinite(v));
    ASSERT_TRUE(undo()->undoIt());
    ASSERT_TRUE(undo()->doIt());
    for (float v : {s->inverseXForm().a(), s->inverseXForm().d()})
        EXPECT_TRUE(std::isfinite(v)) << "redo too";
}

// A translation table with one text for the size box.
class SelectSizeTexts final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override { return nullptr; }
    awString::IString localizedString(const awString::IString& key) override
    {
        // Only the size text's key is translated; any other key comes back as it is, so texts that
        // do not belong to the test are not disturbed.
        return key == awString::IString(L" Width: %5d  Height: %5d") ? translation : key;
    }
    awString::IString translation;
};

class SelectBoxPanels final : public TpPanelLink {
public:
    // Installed for exactly the lifetime of the object: the constructor sets the link and the
    // destructor clears it, so the link does not outlive the test that declares it.
    SelectBoxPanels() { sInstall(this); }
    ~SelectBoxPanels() override { sInstall(nullptr); }
    bool isToolPaneInUpperHalf(bool) override { return upperHalf; }
    // The tests change this between drags; the value box reads it through the link when it chooses
    // the end of the view to stand at.
    bool upperHalf = false;
};

TEST_F(TpRectSelectTest, TheValueBoxShowsScaleAngleAndSizeWhileThePenIsDown)
{
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    TpLSVBase* viewer = controller->getLayerStackViewer();
    ASSERT_NE(viewer, nullptr);
    const ilTile b = viewer->viewerScreenBounds();
    SelectBoxPanels panels;
    // The box's corner in the viewer, or false when it is not there.
    auto corner = [&](TpXFormSelection& op, int& x, int& y) {
        // Writes the overlay's position through x and y. The null test comes first, because an
        // operation without a text box has nothing to ask the viewer about.
        ilTile bounds;
        float opacity = 0.0f;
        int z = 0;
        return op.textBoxImage() != nullptr && viewer->getManipOverlayInformation(op.textBoxImage(), x, y, bounds, opacity, z);
    };
    int x = 0, y = 0;

    selectBox(s, 100, 100, 200, 200);
    {
        TpXFormScaleSelection scale(s, TpXFormSelection::eScale);
        scale.setPivot();
        scale.OnDown(0, 0);
        EXPECT_STREQ(scale.textBoxShown().asUTF8(), "100%");
        ASSERT_TRUE(corner(scale, x, y)) << "shown from the press";
        const int w = scale.textBoxImage()->getWidth(), h = scale.textBoxImage()->getHeight();
        // The centre of the view less one pixel, cut to a whole number, then back by half the box:
        // in a view 640 wide starting at 0 this is 319 - w / 2.
        EXPECT_EQ(x, static_cast<int>(std::trunc(b.x + b.nx * 0.5f - 1.0f)) - w / 2) << "centred";
        EXPECT_EQ(y, b.y + b.ny - 20 - 1 - h) << "21 pixels in from the edge at y + height";
        ASSERT_TRUE(scale.OnDrag(100, 0));
        EXPECT_STREQ(scale.textBoxShown().asUTF8(), "165%");
        panels.upperHalf = true;
        // One pixel further than the last drag, since only a drag that changes the scale makes the
        // operation place its box anew. That is when the changed answer about the tool pane takes
        // effect.
        ASSERT_TRUE(scale.OnDrag(101, 0));
        ASSERT_TRUE(corner(scale, x, y));
        EXPECT_EQ(y, b.y + 20 - 1) << "19 pixels in from the edge at y with the tool pane in the upper half";
        EXPECT_EQ(w, scale.textBoxImage()->getWidth()) << "sized on its sample, kept while it is moved";
        panels.upperHalf = false;
        // The pointer is kept because the operation gives up its image at the release and returns
        // null afterwards; the viewer is then asked about the image it showed before.
        ilSPMemoryImg* box = scale.textBoxImage();
        scale.OnUp(101, 0);
        EXPECT_EQ(scale.textBoxImage(), nullptr);
        EXPECT_FALSE(viewer->isAManipOverlay(box)) << "gone at the release";
        EXPECT_EQ(scale.pivotImage(), nullptr) << "a scale shows no pivot";
    }
    {
        // One axis: truncated, no half added; the move shows nothing.
        TpXFormScaleSelection axis(s, TpXFormSelection::eScaleNonProportional);
        axis.setPivot();
        axis.OnDown(0, 0);
        // Only y is dragged, so axis 2 is taken. The percentage is cut off here: a factor of 1.498
        // would show 149%, where the proportional scale, with a half added, would show 150%.
        ASSERT_TRUE(axis.OnDrag(0, 81));
        EXPECT_EQ(axis.axis(), 2);
        EXPECT_EQ(axis.textBoxShown(), awString::IString((std::to_string(axis.percentage()) + "%").c_str(), awString::eUTF8));
        EXPECT_EQ(axis.percentage(), static_cast<int>(axis.scaleY() * 100.0f));
        axis.OnUp(0, 81);
        TpXFormMoveSelection move(s);
        move.setPivot();
        move.OnDown(0, 0);
        (void)move.OnDrag(10, 0);
        EXPECT_EQ(move.textBoxImage(), nullptr);
        EXPECT_EQ(move.pivotImage(), nullptr);
    }
    {
        // The rotation: the angle, negated, and the pivot marker centred on the pivot.
        selectBox(s, 100, 100, 200, 200);
        TpXFormRotateSelection rotate(s);
        rotate.setPivot();
        // The operation takes screen points while the pivot is kept in canvas coordinates. A
        // canvas point straight above the pivot is converted, which makes the bearing of the press
        // 0.
        float sx = 150.0f, sy = 250.0f;
        PaintCore.LayerStackToScreenCoords(sx, sy, kSlot);
        rotate.OnDown(sx, sy);
        ASSERT_NE(rotate.pivotImage(), nullptr);
        EXPECT_EQ(rotate.pivotImage()->getWidth(), 16);
        EXPECT_EQ(rotate.pivotImage()->getHeight(), 16);
        ilTile bounds;
        float opacity = 0.0f;
        int z = 0;
        ASSERT_TRUE(viewer->getManipOverlayInformation(rotate.pivotImage(), x, y, bounds, opacity, z));
        float px = rotate.pivotX(), py = rotate.pivotY();
        PaintCore.LayerStackToScreenCoords(px, py, kSlot);
        // The marker is 16 x 16, so half of it is 8. The pivot is converted to the screen and
        // reduced by one pixel like the text box, which puts the middle of the marker on it.
        EXPECT_EQ(x, static_cast<int>(std::trunc(px - 1.0f)) - 8);
        EXPECT_EQ(y, static_cast<int>(std::trunc(py - 1.0f)) - 8);
        // The bearing -30 gives an angle of 30 and the text -30 with a degree sign; C2 B0 is that
        // sign in UTF-8.
        const double r = -30.0 / 57.29577951308232;
        float qx = 150.0f + static_cast<float>(100.0 * std::sin(r)), qy = 150.0f + static_cast<float>(100.0 * std::cos(r));
        PaintCore.LayerStackToScreenCoords(qx, qy, kSlot);
        ASSERT_TRUE(rotate.OnDrag(qx, qy));
        EXPECT_NEAR(rotate.angle(), 30.0f, 1e-3);
        EXPECT_STREQ(rotate.textBoxShown().asUTF8(), "-30\xC2\xB0");
        ilSPMemoryImg* marker = rotate.pivotImage();
        ilSPMemoryImg* box = rotate.textBoxImage();
        rotate.OnUp(qx, qy);
        EXPECT_EQ(rotate.pivotImage(), nullptr);
        EXPECT_EQ(rotate.textBoxImage(), nullptr);
        EXPECT_FALSE(viewer->isAManipOverlay(marker));
        EXPECT_FALSE(viewer->isAManipOverlay(box));
    }
    {
        // The resize: the region's size through the translation, whose conversions must match.
        SelectSizeTexts texts;
        // The resource manager is a global, so the former one is kept and put back after the loop,
        // before the table of texts goes out of scope.
        awResourceManager* before = awResourceManager::_theOne;
        awResourceManager::_theOne = &texts;
        struct Row {
            const wchar_t* translation;
            const char* shown; // of the region's width and height
        };
        // The translated text is used as a format for two integers, so it is accepted only with
        // the same two conversions. With %s an integer would be read as an address, %n would write
        // to memory, and a missing conversion would lose a value; in these cases the untranslated
        // text is used.
        const Row rows[] = {{L" Width: %5d  Height: %5d", " Width: %5d  Height: %5d"},
                            {L"W %5d H %5d", "W %5d H %5d"},
                            {L"W %s H %5d", " Width: %5d  Height: %5d"},
                            {L"W %5d H %5d %n", " Width: %5d  Height: %5d"},
                            {L"W %5d", " Width: %5d  Height: %5d"}};
        for (const Row& row : rows) {
            SCOPED_TRACE(awString::IString(row.translation).asUTF8());
            texts.translation = awString::IString(row.translation);
            selectBox(s, 100, 100, 200, 200);
            TpXFormResizeSelection resize(s, TpXFormSelection::eResizeTop);
            resize.setPivot();
            float sx = 150.0f, sy = 200.0f, ex = 150.0f, ey = 250.0f;
            PaintCore.LayerStackToScreenCoords(sx, sy, kSlot);
            PaintCore.LayerStackToScreenCoords(ex, ey, kSlot);
            resize.OnDown(sx, sy);
            ASSERT_TRUE(resize.OnDrag(ex, ey));
            ASSERT_NEAR(s->region().ny, 150, 1);
            char shown[64];
            // The expected text is built from the region as it is after the drag, because its
            // height may differ by one from the nominal 150.
            std::snprintf(shown, sizeof shown, row.shown, s->region().nx, s->region().ny);
            EXPECT_STREQ(resize.textBoxShown().asUTF8(), shown);
            ASSERT_TRUE(corner(resize, x, y));
            resize.OnUp(ex, ey);
            EXPECT_EQ(resize.textBoxImage(), nullptr);
        }
        awResourceManager::_theOne = before;
    }
}

TEST_F(TpRectSelectTest, APuckTurnShowsTheAngleAndThePivotUntilTheReleaseOrTheToolEnds)
{
    TpRectSelect* s = rect();
    TpLSVBase* viewer = controller->getLayerStackViewer();
    ASSERT_NE(viewer, nullptr);
    // The release is inside the selection, and the pattern is not painted: a turn can be tried on
    // a float of transparent pixels, since only the overlays matter here.
    outline(100, 100, 200, 180, 150, 140);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    s->transformPuck().activate(150, 140);
    // Area 2 is the puck's turning ring. The press then makes a rotate operation, the kind that
    // shows both a text box and a pivot marker.
    s->transformPuck().setHighlightArea(2);
    s->action()->down(150, 200);
    ASSERT_EQ(s->mode(), TpSelect::eModeTransforming);
    s->action()->drag(200, 160);
    ASSERT_NE(s->operation(), nullptr);
    // Both addresses are taken during the turn, as the operation has let go of the images once the
    // pen is up.
    ilSPMemoryImg* box = s->operation()->textBoxImage();
    ilSPMemoryImg* marker = s->operation()->pivotImage();
    ASSERT_NE(box, nullptr);
    ASSERT_NE(marker, nullptr);
    EXPECT_TRUE(viewer->isAManipOverlay(box));
    EXPECT_TRUE(viewer->isAManipOverlay(marker));
    s->action()->up(200, 160);
    EXPECT_FALSE(viewer->isAManipOverlay(box));
    EXPECT_FALSE(viewer->isAManipOverlay(marker));

    // A tool left in the middle of a turn takes both with it.
    s->transformPuck().activate(150, 140);
    s->transformPuck().setHighlightArea(2);
    s->action()->down(150, 200);
    s->action()->drag(100, 160);
    ASSERT_NE(s->operation(), nullptr);
    box = s->operation()->textBoxImage();
    marker = s->operation()->pivotImage();
    ASSERT_TRUE(viewer->isAManipOverlay(box));
    // No release comes before this change of tool, so ending the tool has to remove the overlays
    // itself. If it did not, the viewer would go on showing a box and a marker without an
    // operation behind them.
    tools->activateTool(static_cast<unsigned>(eToolLassoSelect));
    EXPECT_FALSE(viewer->isAManipOverlay(box));
    EXPECT_FALSE(viewer->isAManipOverlay(marker));
}

TEST_F(TpRectSelectTest, TheSelectionPucksMoveButtonMovesTheOutline)
{
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    outline(100, 100, 200, 180, 400, 400);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelected);
    const int x = s->region().x;
    s->selectionPuck().activate(150, 150);
    // The same area number as on the transform puck, but the selection puck works on a selected
    // outline: the mode becomes adjusting, the region moves with the pen by 20, and one undo takes
    // it back.
    s->selectionPuck().setHighlightArea(3);
    s->action()->down(150, 150);
    ASSERT_EQ(s->mode(), TpSelect::eModeAdjusting);
    s->action()->drag(170, 140);
    s->action()->up(170, 140);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelected);
    EXPECT_EQ(s->region().x, x + 20);
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(s->region().x, x);
}

// --- The edit commands and the crop tool.
class SelectTestClipboard final : public TpClipboard {
public:
    SelectTestClipboard() { install(this); }
    bool copyImgToClipboard(ilSPMemoryImg* image) override
    {
        // Counted before the refusal, so copies holds the attempts, refused ones included. A paste
        // that wrote to the clipboard would show here too.
        ++copies;
        if (refuse)
            return false;
        // The pixels are copied into an image of its own, so what the tool does to its picture
        // later does not change what the tests compare. The copy takes four bytes for each of
        // width times height pixels in one block.
        held = new ilSPMemoryImg(ilSize(image->getWidth(), image->getHeight(), 1, 4), ilUChar, ilInterleaved);
        std::memcpy(held->getDataPtr(), image->getDataPtr(),
                    static_cast<std::size_t>(image->getWidth()) * image->getHeight() * 4);
        return true;
    }
    aw::Reference<ilSPMemoryImg> getImage() override { return held; }
    bool hasImage() override { return static_cast<bool>(held); }
    aw::Reference<ilSPMemoryImg> held;
    // Makes the copy report a failure while the clipboard keeps what it held, which lets a test
    // follow a cut whose copy did not work.
    bool refuse = false;
    int copies = 0;
};

class SelectTestAlerts final : public awAlertBackend {
public:
    SelectTestAlerts() { awAlertMessage::setBackend(this); }
    ~SelectTestAlerts() override { awAlertMessage::setBackend(nullptr); }
    int run(const Request& request) override
    {
        // The title is the text the tests check. Returning at once instead of showing a dialog
        // keeps the test from waiting for an answer.
        texts.push_back(request.title.asUTF8());
        return 0;
    }
    void beep() override {}
    std::vector<std::string> texts;
};

class TpSelectEditTest : public TpRectSelectTest {
protected:
    // As members, the clipboard and the alerts are installed when the fixture object is built,
    // which is before SetUp starts the tools.
    SelectTestClipboard clipboard;
    SelectTestAlerts alerts;
    static aw::Reference<ilSPMemoryImg> picture(int w, int h, std::uint32_t pixel)
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < w * h; ++i)
            p[i] = pixel;
        return image;
    }
};

TEST_F(TpSelectEditTest, CopyOfAnUntouchedSelectionCopiesTheBytes)
{
    paintPattern(300, 300);
    const std::vector<std::uint32_t> before = layerPixels(ilTile(0, 0, 0, 300, 300, 1));
    TpRectSelect* s = rect();
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    // The selection has not been transformed, so the copy can hand out its pixels without
    // resampling. This is why the difference allowed here is 0, while a merge after a move is
    // allowed 2.
    s->onCopy();
    ASSERT_TRUE(clipboard.held);
    EXPECT_TRUE(alerts.texts.empty());
    ASSERT_EQ(clipboard.held->getWidth(), 100);
    ASSERT_EQ(clipboard.held->getHeight(), 80);
    const auto* p = static_cast<const std::uint32_t*>(clipboard.held->getDataPtr());
    // Inside the mask's soft edge the copy is exactly the layer's pixels.
    int worst = 0;
    for (int y = 2; y < 78; ++y)
        for (int x = 2; x < 98; ++x) {
            // The picture starts at the region's corner, so its pixel (x, y) is canvas pixel (x +
            // 100, y + 100). Two pixels on each side are skipped for the mask's soft edge.
            const std::uint32_t m = p[y * 100 + x], b = before[static_cast<std::size_t>(y + 100) * 300 + x + 100];
            for (int c = 0; c < 32; c += 8)
                worst = std::max(worst, std::abs(static_cast<int>((m >> c) & 0xFFu) - static_cast<int>((b >> c) & 0xFFu)));
        }
    EXPECT_EQ(worst, 0) << "the copy dims no pixel";
    EXPECT_TRUE(PaintCore.InProxy(kSlot)) << "the floating selection is in proxy mode again";
}

TEST_F(TpSelectEditTest, CopyOfATurnedSelectionCarriesTheTurn)
{
    paintPattern(300, 300);
    TpRectSelect* s = rect();
    outline(100, 100, 200, 180, 200, 180);
    // The transform is set directly to a turn of 30 degrees about the region's centre. The turned
    // 100 x 80 box needs about 127 x 119 pixels, so both sides of the copy grow.
    s->xform() = TpXFormMatrix::rotateMatrix(150, 140, 30);
    s->onCopy();
    ASSERT_TRUE(clipboard.held);
    EXPECT_GT(clipboard.held->getWidth(), 100) << "the turned box is larger";
    EXPECT_GT(clipboard.held->getHeight(), 80);
}

TEST_F(TpSelectEditTest, CopyFailuresShowTheirMessagesAndCutClearsOnlyWhatWasCopied)
{
    TpRectSelect* s = rect();
    // Transparent pixels only.
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    s->onCopy();
    ASSERT_EQ(alerts.texts.size(), 1u);
    EXPECT_EQ(alerts.texts[0], "The current selection is empty, so cannot be copied.");
    s->action()->down(400, 400);
    s->action()->up(400, 400);

    paintPattern(300, 300);
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    clipboard.refuse = true;
    const int count = layers();
    // A cut copies first and clears only when the copy succeeded. With the clipboard refusing, the
    // mode and the layer count stay; without that order the pixels would be lost.
    s->onCut();
    ASSERT_EQ(alerts.texts.size(), 2u);
    EXPECT_EQ(alerts.texts[1], "The current selection cannot be copied. Check the amount of available memory.");
    EXPECT_EQ(s->mode(), TpSelect::eModeFloating) << "nothing cleared";
    EXPECT_EQ(layers(), count);
    clipboard.refuse = false;
    s->onCut();
    EXPECT_TRUE(clipboard.held);
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
    // The count was taken while the selection floated, so one layer less means that the temporary
    // layer is gone.
    EXPECT_EQ(layers(), count - 1) << "the floating pixels are gone";
    EXPECT_EQ(lastGroupName(), "Clear");
}

TEST_F(TpSelectEditTest, CopyMergedCopiesTheBoundingRectangleOfTheComposite)
{
    paintPattern(300, 300);
    TpLassoSelect* s = lasso();
    s->setFloatAfterSelect(false);
    TpSelectActionBase* a = s->action();
    a->down(20, 20);
    a->drag(120, 30);
    a->drag(60, 90);
    a->up(60, 90);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelected);
    // The outline is a triangle, but a picture is a rectangle, so the copy takes the size of the
    // region round it. Float after select is off here, so the copy is made from a selected outline
    // and not from a lifted layer.
    const ilTile r = s->region();
    s->onDeepCopy();
    ASSERT_TRUE(clipboard.held);
    EXPECT_EQ(clipboard.held->getWidth(), r.nx);
    EXPECT_EQ(clipboard.held->getHeight(), r.ny);
}

TEST_F(TpSelectEditTest, PasteLandsMidViewFloatingAndBadPicturesAreRefused)
{
    TpRectSelect* s = rect();
    clipboard.held = picture(100, 50, 0xFF0000FFu);
    const int groups = undo()->getNumGroups(false);
    s->onPaste();
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    // A 640 x 480 view showing the 640 x 480 canvas at scale 1.
    EXPECT_EQ(s->region().x, (640 - 100) / 2);
    EXPECT_EQ(s->region().y, (480 - 50) / 2);
    EXPECT_EQ(s->region().nx, 100);
    EXPECT_EQ(lastGroupName(), "Paste");
    EXPECT_FALSE(s->transformPuck().isActive()) << "no pop";
    EXPECT_EQ(undo()->getNumGroups(false), groups + 1);
    int x = 0, y = 0;
    aw::Reference<ilSPMemoryImg> wide = picture(1001, 10, 0xFF0000FFu);
    // Asks only for the position, so nothing is pasted. For 1001 pixels on a 640 canvas it is -361
    // / 2, cut to -180: the picture hangs over on both sides.
    s->getInsertedImageOffsets(wide.get(), x, y, true);
    EXPECT_EQ(x, (640 - 1001) / 2) << "wider than the canvas: centred on it";

    s->action()->down(600, 10);
    s->action()->up(600, 10);
    struct Case {
        int w, h;
    };
    // The case 0 x 0 stands for an empty clipboard, made as a null reference, and 40000 x 1 for a
    // picture wider than a canvas may be. Both are refused before an undo group is made.
    for (const Case& c : {Case{0, 0}, Case{40000, 1}}) {
        SCOPED_TRACE(c.w);
        clipboard.held = c.w > 0 ? picture(c.w, c.h, 0xFF0000FFu) : aw::Reference<ilSPMemoryImg>();
        const int before = undo()->getNumGroups(false);
        alerts.texts.clear();
        // A null picture makes performPaste take the clipboard's. The next test gives it a picture
        // of its own instead.
        s->performPaste(nullptr);
        ASSERT_EQ(alerts.texts.size(), 1u);
        EXPECT_EQ(alerts.texts[0], "The image you are pasting from the clipboard does not have a compatible format.");
        EXPECT_EQ(undo()->getNumGroups(false), before) << "no undo group";
    }
}

// Add Image hands its picture to performPaste: it floats as a paste does, the clipboard untouched.
TEST_F(TpSelectEditTest, AGivenPictureFloatsLikeAPaste)
{
    TpRectSelect* s = rect();
    const int count = layers();
    // The picture is a temporary that lives until the end of this statement; the checks after it
    // read the floating layer, not the picture.
    s->performPaste(picture(40, 30, 0xFF00FF00u).get());
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(layers(), count + 1);
    EXPECT_EQ(s->region().nx, 40);
    EXPECT_EQ(s->region().ny, 30);
    EXPECT_EQ(lastGroupName(), "Paste");
    EXPECT_EQ(clipboard.copies, 0);
    EXPECT_EQ(layerPixels(ilTile(s->region().x, s->region().y, 0, 40, 30, 1)),
              std::vector<std::uint32_t>(40 * 30, 0xFF00FF00u))
        << "the floating layer holds the picture";
}

// The menu commands that record their own events (Paste, Select All, Crop) do nothing while a
// recording plays: a command given then would be recorded into nothing and change the replay.
namespace {
// An action whose only work is to give the three commands from inside a playback. It also notes
// whether the manager called itself playing, so the test cannot pass because the commands ran
// outside one.
class SelectPlaybackProbe final : public awAction {
public:
    explicit SelectPlaybackProbe(TpSelect* tool) : m_tool(tool) {}
    bool performAction() override
    {
        playing = awPlaybackManager::instance()->isPlaying();
        m_tool->onPaste();
        m_tool->onSelectAll();
        m_tool->onCrop();
        return true;
    }
    awString::CString stringName() const override { return "SelectPlaybackProbe"; }
    bool playing = false;

private:
    TpSelect* m_tool;
};
} // namespace

TEST_F(TpSelectEditTest, PasteSelectAllAndCropDoNothingDuringPlayback)
{
    paintPattern(300, 300);
    TpRectSelect* s = rect();
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_TRUE(s->isRegionSelected());
    clipboard.held = picture(20, 20, 0xFF0000FFu);
    // Groups, layers and the tool's recorded events are counted before the playback. Together they
    // would show a command that did its work and also one that only recorded an event.
    const int groups = undo()->getNumGroups(false), count = layers(), events = static_cast<int>(s->action()->numEvents());
    const ilTile region = s->region();
    auto* probe = new SelectPlaybackProbe(s);
    awActionList list;
    list.addAction(probe);
    awPlaybackManager* manager = awPlaybackManager::instance();
    ASSERT_EQ(manager->setActions(list), 1); // the manager owns the probe now
    awPlaybackStats stats;
    EXPECT_TRUE(manager->playback(stats));
    EXPECT_TRUE(probe->playing);
    EXPECT_EQ(undo()->getNumGroups(false), groups);
    EXPECT_EQ(layers(), count);
    EXPECT_EQ(static_cast<int>(s->action()->numEvents()), events) << "nothing recorded";
    EXPECT_EQ(s->region().nx, region.nx);
    int cx = 0, cy = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSlot);
    EXPECT_EQ(cw, kWidth) << "not cropped";
    // An empty recording again (the probe goes with the old one).
    manager->startRecording();
    manager->stopRecording();

    // Outside playback the same calls do their work.
    s->onCrop();
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSlot);
    EXPECT_EQ(cw, region.nx);
}

TEST_F(TpSelectEditTest, SelectAllFloatsTheCanvasAndPopsThePuck)
{
    paintPattern(300, 300);
    TpRectSelect* s = rect();
    s->onSelectAll();
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    // The region is the whole canvas although the pattern covers only 300 x 300 of it: select all
    // goes by the canvas, not by the painted pixels. The outline's first corner is the one at the
    // full height.
    EXPECT_EQ(s->region().nx, kWidth);
    EXPECT_EQ(s->region().ny, kHeight);
    ASSERT_EQ(s->pointCount(), 4);
    EXPECT_EQ(s->points()[0].y, static_cast<float>(kHeight));
    EXPECT_EQ(lastGroupName(), "SelectAll");
}

// What a save does to the tools before it writes (putDownForSave) leaves a pending selection or
// crop, the layers and the undo and redo history as they are: Delete then clears only inside the
// selection, and a clear or a crop undone before it is redone after it.
TEST_F(TpSelectEditTest, ASavesPutDownKeepsTheSelectionAndTheHistory)
{
    controller->setWindowRectangle(0, 0, kWidth, kHeight);
    const ilTile all(0, 0, 0, 300, 300, 1);
    const ilTile box(100, 100, 0, 100, 80, 1);
    auto canvasWidth = [] {
        int x = 0, y = 0, w = 0, h = 0;
        PaintCore.GetCanvasBounds(x, y, w, h, kSlot);
        return w;
    };
    // Everything a save must leave alone, gathered into one value. The defaulted comparison covers
    // each member, so a field added here is compared without further code.
    struct Kept {
        int mode, points, regionX, regionWidth, groups, layers, width;
        bool undo, redo, proxy;
        bool operator==(const Kept&) const = default;
    };
    auto kept = [&](TpSelect* tool) {
        return Kept{tool->mode(), tool->pointCount(), tool->region().x, tool->region().nx, undo()->getNumGroups(false),
                    layers(), canvasWidth(), undo()->undoAvailable(), undo()->doAvailable(), PaintCore.InProxy(kSlot)};
    };
    enum class Then { eDelete, eRedo };
    const struct {
        const char* name;
        bool floatAfterSelect;
        bool clearThenUndo;
        bool crop;
        // Each row describes a pending state and what is done after the save. Two rows hold a
        // redo, made by undoing a clear or a crop, as that is the part of the history a put-down
        // with its own undo step would throw away.
        Then then;
    } rows[] = {
        {"a floating selection", true, false, false, Then::eDelete},
        {"a selected outline", false, false, false, Then::eDelete},
        {"a clear undone", true, true, false, Then::eRedo},
        {"a crop undone", false, false, true, Then::eRedo},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        paintPattern(300, 300);
        undo()->clearAllGroups();
        const std::vector<std::uint32_t> before = layerPixels(all);
        TpSelect* tool = rect();
        std::vector<std::uint32_t> redone;
        if (row.crop) {
            tools->activateTool(static_cast<unsigned>(eToolCrop));
            tool = dynamic_cast<TpRectCrop*>(tools->getTool(eToolCrop));
            ASSERT_NE(tool, nullptr);
            tool->action()->down(100, 100);
            tool->action()->drag(200, 180);
            tool->action()->up(200, 180);
            // The tool's commit carries out the crop, and the undo then leaves a full canvas, a
            // live region and a redo to keep.
            tools->commitCommand();
            ASSERT_EQ(canvasWidth(), 100) << "cropped";
            ASSERT_TRUE(undo()->undoIt());
            ASSERT_TRUE(tool->isReadyToUpdate()) << "the undo brings the region back";
        } else {
            tools->activateTool(static_cast<unsigned>(eToolRectSelect));
            tool->setFloatAfterSelect(row.floatAfterSelect);
            outline(100, 100, 200, 180, 200, 180);
            ASSERT_EQ(tool->mode(), row.floatAfterSelect ? TpSelect::eModeFloating : TpSelect::eModeSelected);
            if (row.clearThenUndo) {
                tool->onClear();
                // The cleared layer is kept before the undo, so the redo after the save can be
                // compared byte for byte.
                redone = layerPixels(all);
                ASSERT_TRUE(undo()->undoIt());
                ASSERT_EQ(tool->mode(), TpSelect::eModeFloating);
            }
        }
        const Kept pending = kept(tool);

        tools->putDownForSave();
        EXPECT_TRUE(kept(tool) == pending) << "the selection, the layers and the history as they were";
        std::vector<float> outlinePoints;
        EXPECT_TRUE(tool->getSelectPts(outlinePoints)) << "the outline still shown";

        if (row.then == Then::eDelete) {
            tool->onClear();
            const std::vector<std::uint32_t> after = layerPixels(all);
            int outside = 0, uncleared = 0;
            // Outside the selection each pixel has to be unchanged; inside it the alpha has to be
            // 0. The two faults are counted apart, so a failure tells whether the clear reached
            // too far or not far enough.
            for (int y = 0; y < 300; ++y)
                for (int x = 0; x < 300; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * 300 + x;
                    const bool in = x >= box.x && x < box.x + box.nx && y >= box.y && y < box.y + box.ny;
                    // The mask's soft edge is left out; every row is compared, those of the top
                    // and bottom edges too.
                    const bool edge = x >= box.x - 1 && x <= box.x + box.nx && y >= box.y - 1 && y <= box.y + box.ny &&
                                      !(x > box.x && x < box.x + box.nx - 1 && y > box.y && y < box.y + box.ny - 1);
                    // Left out is a ring two pixels wide on the box's border: for the columns 100
                    // to 199 these are 99, 100, 199 and 200 where they pass along the box.
                    if (edge)
                        continue;
                    outside += !in && after[i] != before[i] ? 1 : 0;
                    uncleared += in && (after[i] >> 24) != 0 ? 1 : 0;
                }
            EXPECT_EQ(outside, 0) << "pixels changed outside the selection";
            EXPECT_EQ(uncleared, 0) << "pixels left inside the selection";
        } else {
            ASSERT_TRUE(undo()->doAvailable());
            ASSERT_TRUE(undo()->doIt());
            if (row.crop)
                EXPECT_EQ(canvasWidth(), 100) << "the crop redone";
            else
                EXPECT_EQ(layerPixels(all), redone) << "the clear redone";
        }
        // The next row starts with nothing selected (the crop, which leaves a smaller canvas,
        // comes last).
        tools->exitProblemModes(true);
        undo()->clearAllGroups();
    }
}

// A save while a selection floats writes the drawing as shown and leaves the selection floating
// with the history as it was: the file holds the drawing's one layer with the floating pixels in
// it, as the later put-down leaves them, untouched or moved.
TEST_F(TpSelectEditTest, ASaveWritesAFloatingSelectionAsShownAndKeepsIt)
{
    controller->setWindowRectangle(0, 0, kWidth, kHeight);
    awTest::TempFolder work;
    const ilTile all(0, 0, 0, 300, 300, 1);
    // Let go only at the end: the drawing takes the undo history with it.
    TpSketchDocument* document = TpDocumentManager::theOne()->createNewSketchDocument();
    // The float is tried untouched and moved by 10, since the put-down treats the two differently:
    // one gives the layer's saved image back, the other merges.
    for (const int move : {0, 10}) {
        SCOPED_TRACE(move);
        paintPattern(300, 300);
        undo()->clearAllGroups();
        ASSERT_EQ(layers(), 1);
        TpRectSelect* s = rect();
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
        outline(100, 100, 200, 180, 200, 180);
        ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
        if (move != 0) {
            s->transformPuck().activate(150, 150);
            s->transformPuck().setHighlightArea(3);
            s->action()->down(150, 150);
            s->action()->drag(150.0f + static_cast<float>(move), 150);
            s->action()->up(600, 10);
            ASSERT_FLOAT_EQ(s->xform().tx(), static_cast<float>(move));
        }
        // Everything from here to the save is taken down first, so the checks after it show
        // whether writing the file changed the mode, the region, the proxy or the history.
        const int groups = undo()->getNumGroups(false);
        const int mode = s->mode();
        const bool proxy = PaintCore.InProxy(kSlot);
        const ilTile region = s->region();

        const std::string file = work.path() + "/floating" + std::to_string(move) + ".tif";
        ASSERT_TRUE(document->saveAs(awString::IString(file.c_str(), awString::eUTF8)));
        EXPECT_EQ(s->mode(), mode);
        EXPECT_EQ(s->region().x, region.x);
        EXPECT_EQ(layers(), 2) << "the floating layer is still there";
        EXPECT_EQ(PaintCore.InProxy(kSlot), proxy);
        EXPECT_EQ(undo()->getNumGroups(false), groups);

        // What the put-down leaves is what the file holds.
        tools->exitProblemModes(true);
        ASSERT_EQ(layers(), 1);
        const std::vector<std::uint32_t> putDown = layerPixels(all);
        // The file is opened into a second layer stack next to the drawing. As layerPixels reads
        // the current stack, that one is made current for the reading; the drawing's is put back
        // before the second is deleted.
        const int shown = PaintCore.GetCurrentLayerStack();
        ViewerParms parms;
        const int reopened = PaintCore.AddLayerStack(parms);
        ASSERT_GE(reopened, 0);
        awString::CString type;
        bool readOnly = false;
        EXPECT_TRUE(awImageFileManager::makeMeTheOne()->openImageIntoLayerStack(
            awOS::Filename(awString::IString(file.c_str(), awString::eUTF8)), reopened, type, readOnly, nullptr,
            nullptr));
        EXPECT_EQ(PaintCore.GetLayerCount(reopened), 1) << "no layer of the floating pixels of their own";
        EXPECT_EQ(PaintCore.GetLayerFlags(PaintCore.GetLayerHandle(1, reopened), reopened),
                  PaintCore.GetLayerFlags(PaintCore.GetLayerHandle(1, shown), shown))
            << "the layer's flags, the background's among them";
        PaintCore.SetCurrentLayerStack(reopened);
        const std::vector<std::uint32_t> written = layerPixels(all);
        PaintCore.SetCurrentLayerStack(shown);
        PaintCore.DeleteLayerStack(reopened);
        int differing = 0;
        for (std::size_t i = 0; i < written.size(); ++i)
            differing += written[i] != putDown[i] ? 1 : 0;
        EXPECT_EQ(differing, 0) << "pixels the file holds otherwise than the put-down leaves them";
        undo()->clearAllGroups();
    }
    (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
}

// A save writes a copy of the stack with the floating pixels put down; a layer whose text or shape
// payload or stencil that copy would not carry has the selection put down before the write instead.
TEST_F(TpSelectEditTest, AFloatOverALayerTheSaveCannotCopyIsPutDownFirst)
{
    controller->setWindowRectangle(0, 0, kWidth, kHeight);
    // The payload 0 is the control: the same selection over a plain layer does give its floating
    // pixels to the save.
    for (const unsigned payload : {0u, unsigned(eLayerText), unsigned(eLayerShape)}) {
        SCOPED_TRACE(payload);
        paintPattern(300, 300);
        undo()->clearAllGroups();
        void* below = PaintCore.GetLayerHandle(1, kSlot);
        const unsigned flags = PaintCore.GetLayerFlags(below, kSlot);
        TpRectSelect* s = rect();
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
        outline(100, 100, 200, 180, 200, 180);
        ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
        // The flag is set only after the selection floats, so the gesture is the same in each
        // round and only the question to the tool differs. It is taken off again before the
        // put-down.
        PaintCore.SetLayerFlags(flags | payload, below, kSlot);
        TpSelectRole::FloatingPixels floating;
        EXPECT_EQ(s->getFloatingPixels(floating), payload == 0);
        PaintCore.SetLayerFlags(flags, below, kSlot);
        tools->exitProblemModes(true);
        undo()->clearAllGroups();
    }
}

// Whatever ends a selection ends its outline too: once the commit before another command or a
// clear has ended it, nothing is selected, no outline is shown and the engine holds no mask;
// an undo brings the three back together.
TEST_F(TpSelectEditTest, TheOutlineShownIsTheLiveSelection)
{
    controller->setWindowRectangle(0, 0, kWidth, kHeight);
    const struct {
        const char* name;
        bool floatAfterSelect;
        bool outlineOnly; // made selected with float after select still set
        bool clear;       // ended by Delete rather than the commit
    } rows[] = {
        {"commit of a floating selection", true, false, false},
        {"commit of an outline without float after select", false, false, false},
        {"commit of an outline with float after select", true, true, false},
        {"clear of a floating selection", true, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        paintPattern(300, 300);
        undo()->clearAllGroups();
        TpRectSelect* s = rect();
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
        // For the row with outlineOnly the outline is drawn with the flag off and the flag is set
        // two lines below, which gives a selected outline in a tool that would float the next one.
        s->setFloatAfterSelect(row.floatAfterSelect && !row.outlineOnly);
        outline(100, 100, 200, 180, 200, 180);
        s->setFloatAfterSelect(row.floatAfterSelect);
        ASSERT_TRUE(s->isRegionSelected());
        const int groups = undo()->getNumGroups(false);
        if (row.clear)
            s->onClear();
        else
            tools->exitProblemModes(true);
        std::vector<float> shown;
        int mx = 0, my = 0;
        // Starts as true, so a call that did not write it would fail the check instead of passing
        // it.
        bool maskActive = true;
        (void)PaintCore.GetSelectionMaskState(mx, my, maskActive, kSlot);
        EXPECT_FALSE(s->isRegionSelected());
        EXPECT_FALSE(s->getSelectPts(shown)) << "no outline is shown";
        EXPECT_FALSE(maskActive) << "the engine holds no mask";
        EXPECT_FALSE(s->antsRunning());

        // The end of the selection is one step whichever way it came about, so one undo has to
        // bring back both the selection and its outline.
        ASSERT_EQ(undo()->getNumGroups(false), groups + 1);
        ASSERT_TRUE(undo()->undoIt());
        EXPECT_TRUE(s->isRegionSelected());
        EXPECT_TRUE(s->getSelectPts(shown)) << "the outline comes back with the selection";
        tools->exitProblemModes(true);
        undo()->clearAllGroups();
    }
}

TEST_F(TpSelectEditTest, TheCropToolCropsByItsButtonAndOneUndoRestores)
{
    paintPattern(300, 300);
    undo()->clearAllGroups();
    controller->setWindowRectangle(0, 0, kWidth, kHeight);
    tools->activateTool(static_cast<unsigned>(eToolCrop));
    auto* crop = dynamic_cast<TpRectCrop*>(tools->getTool(eToolCrop));
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->action()->stringName(), awString::CString("Crop"));
    EXPECT_FALSE(crop->floatAfterSelect());
    TpLSVBase* viewer = controller->getLayerStackViewer();
    ASSERT_NE(crop->buttonImage(), nullptr);
    // Looks through the viewer's overlays for the image and returns its opacity, or -1 when it is
    // not in the list. This tells a hidden button, still listed with opacity 0, from a removed
    // one.
    auto opacityOf = [&](ilSPMemoryImg* image) {
        for (int i = 0; i < viewer->manipOverlayCount(); ++i) {
            ilSPMemoryImg* shown = nullptr;
            int x = 0, y = 0, z = 0;
            ilTile bounds;
            float opacity = -1.0f;
            if (viewer->getManipOverlay(i, shown, x, y, bounds, opacity, z) && shown == image)
                return opacity;
        }
        return -1.0f;
    };
    EXPECT_EQ(opacityOf(crop->buttonImage()), 0.0f) << "hidden without a region";

    crop->action()->down(100, 100);
    crop->action()->drag(200, 180);
    crop->action()->up(200, 180);
    ASSERT_TRUE(crop->isCropRegionSelected());
    EXPECT_EQ(opacityOf(crop->buttonImage()), 1.0f);
    // The button stands beside the region, a fixed gap beyond its right edge at 200.
    EXPECT_EQ(crop->buttonX(), 200 + TpRectCrop::kButtonGap);
    // Hover swaps the pictures.
    const float bx = static_cast<float>(crop->buttonX()) + 2.0f, by = static_cast<float>(crop->buttonY()) + 2.0f;
    // Both pictures stay in the viewer's list and hovering only exchanges their opacities. The
    // cursor at 10, 10 is outside the button and exchanges them back.
    crop->DoCursor(bx, by);
    EXPECT_TRUE(crop->buttonHover());
    EXPECT_EQ(opacityOf(crop->buttonImage()), 0.0f);
    EXPECT_EQ(opacityOf(crop->buttonOverImage()), 1.0f);
    crop->DoCursor(10, 10);
    EXPECT_EQ(opacityOf(crop->buttonImage()), 1.0f);
    // The border is not inside.
    EXPECT_FALSE(crop->pointInButton(static_cast<float>(crop->buttonX()), by));
    EXPECT_TRUE(crop->pointInButton(bx, by));

    const std::vector<std::uint32_t> before = layerPixels(ilTile(0, 0, 0, 300, 300, 1));
    // A press and release on the button crops to the region, 100 x 80, without floating anything.
    // The undo has to restore the size, the pixels beyond the cropped edge and the region.
    crop->action()->down(bx, by);
    crop->action()->up(bx, by);
    int cx = 0, cy = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSlot);
    EXPECT_EQ(cw, 100);
    EXPECT_EQ(ch, 80);
    EXPECT_FALSE(crop->isCropRegionSelected());
    EXPECT_EQ(opacityOf(crop->buttonImage()), 0.0f) << "hidden after the crop";
    ASSERT_TRUE(undo()->undoIt());
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSlot);
    EXPECT_EQ(cw, kWidth);
    EXPECT_EQ(ch, kHeight);
    EXPECT_EQ(layerPixels(ilTile(0, 0, 0, 300, 300, 1)), before);

    EXPECT_TRUE(crop->isCropRegionSelected()) << "the undo brings the region back";

    // Without a region a tap on the hidden button toggles float after select.
    crop->reset();
    crop->updateOverlayPosition();
    ASSERT_FALSE(crop->isCropRegionSelected());
    const float hx = static_cast<float>(crop->buttonX()) + 2.0f, hy = static_cast<float>(crop->buttonY()) + 2.0f;
    crop->action()->down(hx, hy);
    crop->action()->up(hx, hy);
    EXPECT_TRUE(crop->floatAfterSelect());
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSlot);
    EXPECT_EQ(cw, kWidth) << "no crop";
}

TEST_F(TpRectSelectTest, ChangeModeFloatsAPutsDownAndTogglesTheFlag)
{
    paintPattern(300, 300);
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    const int count = layers();
    outline(100, 100, 200, 180, 400, 400);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelected);
    // Without a float the call lifts the selected outline and sets the flag; with one it puts it
    // down and clears the flag, keeping the outline. The layer count goes up by one and back.
    s->changeMode(150, 150);
    EXPECT_EQ(s->mode(), TpSelect::eModeFloating) << "the selected outline floats";
    EXPECT_TRUE(s->floatAfterSelect());
    EXPECT_EQ(layers(), count + 1);
    EXPECT_EQ(lastGroupName(), "changeMode");
    s->changeMode(150, 150);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelected) << "put down, the outline stays";
    EXPECT_FALSE(s->floatAfterSelect());
    EXPECT_EQ(layers(), count);
    EXPECT_EQ(s->region().nx, 100);
    s->reset();
    ASSERT_EQ(s->mode(), TpSelect::eModeNone);
    s->changeMode(0, 0);
    EXPECT_TRUE(s->floatAfterSelect()) << "without a selection the flag toggles";
    s->changeMode(0, 0);
    EXPECT_FALSE(s->floatAfterSelect());
}

TEST_F(TpRectSelectTest, TheMaskAndTheSavedLayerImageMatchTheOutlineAndTheLayer)
{
    paintPattern(300, 300);
    const std::vector<std::uint32_t> before = layerPixels(ilTile(0, 0, 0, 300, 300, 1));
    TpRectSelect* s = rect();
    s->setFloatAfterSelect(false);
    outline(100, 100, 200, 180, 400, 400);
    ASSERT_EQ(s->mode(), TpSelect::eModeSelected);
    // The mask and the saved image are made by hand inside a bracket, as a lift would make them,
    // so they can be examined before any pixel has been moved.
    s->newUndoOp("Drag");
    s->initSelMaskImg();
    s->initOrigLayerImg();
    s->finishUndoOp();
    ASSERT_NE(s->selMaskImg(), nullptr);
    ASSERT_NE(s->origLayerImg(), nullptr);
    int mx = 0, my = 0;
    PaintCore.GetSelMaskOffset(mx, my, kSlot);
    // Reads the mask at a canvas point by adding the mask's offset. Values under 128 are selected,
    // the same limit as in the hit test.
    auto maskAt = [&](int x, int y) { return s->selMaskImg()->GetPageGrid().GetPixel(x + mx, y + my) & 0xFFu; };
    EXPECT_LT(maskAt(150, 140), 128u) << "inside the outline";
    EXPECT_GE(maskAt(250, 140), 128u) << "outside";
    EXPECT_GE(maskAt(150, 60), 128u);
    EXPECT_TRUE(s->pointInSelection(150, 140));
    EXPECT_FALSE(s->pointInSelection(250, 140));
    // The saved image holds the layer's pixels.
    aw::Reference<ilSPMemoryImg> saved(new ilSPMemoryImg(ilSize(300, 300, 1, 4), ilUChar, ilInterleaved));
    ASSERT_EQ(saved->copyTile3D(0, 0, 0, 300, 300, 1, s->origLayerImg(), 0, 0, 0), ilStatusOK);
    EXPECT_EQ(std::memcmp(saved->getDataPtr(), before.data(), before.size() * 4), 0);
    // No put-down follows that would end the mask in the engine, so it is cleared and switched off
    // here.
    PaintCore.ClearSelectionMask(kSlot);
    PaintCore.SetSelectionMaskActive(kSlot, false);
}

TEST_F(TpRectSelectTest, OneUndoOfAFloatOnAPartlyOpaqueLayerRestoresItsPixelsExactly)
{
    paintPattern(300, 300);
    const int source = PaintCore.GetCurrentLayer(kSlot);
    PaintCore.SetLayerOpacity(0.4f, source, kSlot);
    undo()->clearAllGroups();
    const std::vector<std::uint32_t> before = layerPixels(ilTile(0, 0, 0, 300, 300, 1));
    const int count = layers();
    TpRectSelect* s = rect();
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(PaintCore.GetCurrentLayer(kSlot), kSlot), 0.4f);
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(layers(), count);
    EXPECT_EQ(PaintCore.GetCurrentLayer(kSlot), source);
    EXPECT_FLOAT_EQ(PaintCore.GetLayerOpacity(source, kSlot), 0.4f);
    // The lift had cleared the source under a soft mask at partial opacity, so putting the lifted
    // pixels back could not give these bytes for certain; the undo has to restore the old ones.
    EXPECT_EQ(layerPixels(ilTile(0, 0, 0, 300, 300, 1)), before) << "the cleared pixels are back";
}

// --- Recordings: the three tools' gestures made with the pen through the window's controller,
// recorded, saved, loaded into a fresh document painted the same and replayed there.
class TpSelectReplayTest : public TpRectSelectTest {
protected:
    // Called twice in a replay test: once by the test framework and once from recordAndReplay,
    // which needs a fresh document painted the same way.
    void SetUp() override
    {
        TpRectSelectTest::SetUp();
        prepare();
    }
    // The drawing both runs start from: the pattern on the bottom layer, the window's rectangle.
    void prepare()
    {
        controller->setWindowRectangle(0, 0, kWidth, kHeight);
        paintPattern(300, 300);
        undo()->clearAllGroups();
    }
    // Everything the gestures leave in the drawing: the canvas, and each layer's offset, opacity and
    // pixels over the canvas.
    struct Drawing {
        // current starts at -1, and the rest is filled by drawing(). Attributes holds three values
        // for each layer in turn: the offset in x, the offset in y and the opacity.
        int x = 0, y = 0, width = 0, height = 0, current = -1;
        std::vector<float> attributes;
        std::vector<std::vector<std::uint32_t>> layers;
        bool operator==(const Drawing&) const = default;
    };
    static Drawing drawing()
    {
        Drawing d;
        PaintCore.GetCanvasBounds(d.x, d.y, d.width, d.height, kSlot);
        d.current = PaintCore.GetCurrentLayer(kSlot);
        for (int i = 0; i < layers(); ++i) {
            float ox = 0.0f, oy = 0.0f;
            PaintCore.GetCurrentLayerOffset(ox, oy, i, kSlot);
            d.attributes.insert(d.attributes.end(), {ox, oy, PaintCore.GetLayerOpacity(i, kSlot)});
            (void)PaintCore.SetCurrentLayer(i, kSlot, false, false);
            // Reading goes through the current layer's image, so each layer is made current in
            // turn and the former one is restored at the end. A failed read fills in the marker
            // value, which keeps the sizes equal and shows in the comparison.
            std::vector<std::uint32_t> pixels(static_cast<std::size_t>(d.width) * d.height, 0xDEADBEEFu);
            ilImage* layer = PaintCore.GetCurrentLayerImage(kSlot);
            if (layer == nullptr || layer->getTile3D(d.x, d.y, 0, d.width, d.height, 1, pixels.data()) != ilStatusOK)
                pixels.assign(pixels.size(), 0xDEADBEEFu);
            d.layers.push_back(std::move(pixels));
        }
        (void)PaintCore.SetCurrentLayer(d.current, kSlot, false, false);
        return d;
    }
    TpSelect* current() { return dynamic_cast<TpSelect*>(tools->currentTool()); }
    // The pen as the view reports it (screen points, y up, view scale 1).
    void hover(float x, float y) { controller->penMoveInView(pen(x, y)); }
    void press(float x, float y) { controller->penDownInView(pen(x, y)); }
    void drag(float x, float y)
    {
        controller->penDragInView(pen(x, y));
        // The tool may gather quick drags and pass them on when a timer runs out. The test fires
        // that timer itself, so each drag has reached the tool before the next event and the run
        // does not depend on the clock.
        if (EventCompressHelper* compressor = current() ? current()->compressor() : nullptr;
            compressor && compressor->timer())
            loop.fire(*compressor->timer());
    }
    void release(float x, float y) { controller->penUpInView(pen(x, y)); }
    // A press, a drag through the points and a release at the last one.
    void stroke(std::initializer_list<std::pair<float, float>> points)
    {
        // The hover comes first because it can raise or highlight a puck, which decides what the
        // press means. A list of one point makes a tap: no drag, and a release where the press
        // was.
        const auto* p = points.begin();
        hover(p->first, p->second);
        press(p->first, p->second);
        for (++p; p != points.end(); ++p)
            drag(p->first, p->second);
        release((points.end() - 1)->first, (points.end() - 1)->second);
    }
    // gesture made while recording; the drawing it left, replayed on a fresh one.
    void recordAndReplay(const std::function<void()>& gesture)
    {
        awPlaybackManager* manager = awPlaybackManager::instance();
        const Drawing start = drawing();
        // Only the gesture lies between start and stop. What the test did before, such as choosing
        // a tool, is not recorded as events.
        manager->startRecording();
        gesture();
        manager->stopRecording();
        const Drawing live = drawing();
        // Without a change a replay that did nothing would pass. A failed ASSERT inside the
        // gesture leaves only the gesture, so this check also catches one that broke off early.
        ASSERT_NE(live, start) << "the gesture changed the drawing";

        awTest::TempFolder folder;
        const awString::IString path((folder / "select.xml").c_str(), awString::eUTF8);
        ASSERT_TRUE(awActionIO::instance()->saveActionsToFile(path));
        // The whole fixture is taken down and set up again, so the replay starts from a new
        // canvas, new tools and an empty history. The recording survives only in the file, which
        // is then loaded.
        TpSelectTest::TearDown();
        SetUp();
        ASSERT_EQ(drawing(), start);
        ASSERT_TRUE(awActionIO::instance()->loadActionsFromFile(path));
        awPlaybackStats stats;
        EXPECT_TRUE(manager->playback(stats));
        const Drawing replayed = drawing();
        // Size, layers and attributes are compared before the whole drawing, so a failure says
        // which part differs before the last check speaks of the bytes.
        EXPECT_EQ(replayed.width, live.width);
        EXPECT_EQ(replayed.height, live.height);
        EXPECT_EQ(replayed.layers.size(), live.layers.size());
        EXPECT_EQ(replayed.attributes, live.attributes);
        EXPECT_TRUE(replayed == live) << "the replay left other bytes than the live run";
    }
};

// Without and with the transform puck's offset left by an earlier use: a press where the pointer
// brought the puck up lands in its middle (a scale) or, 30 pixels off it, in its ring (a turn), in
// the replay too.
class TpSelectRectReplayTest : public TpSelectReplayTest, public testing::WithParamInterface<int> {};

TEST_P(TpSelectRectReplayTest, ARecordedRectangleScaledOrTurnedAndMovedReplaysToTheSameBytes)
{
    // The offset shifts the puck's middle away from the pointer. At 0 the press lands in the
    // middle, area 1, and scales; at 30 it lands in the ring, area 2, and turns.
    const int offset = GetParam();
    // Set before the recording starts, and lost when the fixture is rebuilt. The replay can agree
    // only if the offset travels in the recorded start state.
    current()->transformPuck().setOffset(offset, 0);
    recordAndReplay([&] {
        // A rectangle floats; the transform puck comes up at the pointer; a drag from there
        // scales or turns the selection; the puck's move area (50 from its middle) drags it 30
        // right; a tap outside puts it down.
        stroke({{100, 100}, {150, 140}, {200, 180}});
        ASSERT_EQ(current()->mode(), TpSelect::eModeFloating);
        hover(150, 140);
        hover(151, 140);
        TpTransformPuck& puck = current()->transformPuck();
        ASSERT_TRUE(puck.isActive());
        // The puck comes up at the first hover position, 150, shifted by the offset; the second
        // hover, one pixel on, sets the highlighted area.
        ASSERT_EQ(puck.centerX(), 150 + offset);
        ASSERT_EQ(puck.highlightArea(), offset == 0 ? 1 : 2);
        stroke({{151, 140}, {151, 170}, {140, 190}});
        const LayerStackTransform t = current()->xform().asLayerStackTransform();
        if (offset == 0)
            EXPECT_GT(t.scaleX, 1.1f) << "scaled";
        else
            EXPECT_NE(t.rotation, 0.0f) << "turned";
        hover(160, 140);
        hover(161, 140);
        ASSERT_TRUE(puck.isActive());
        const float cx = static_cast<float>(puck.centerX()), cy = static_cast<float>(puck.centerY());
        // The move area is 50 pixels left of the middle. The stroke runs from cx - 50 to cx - 20,
        // so the selection has to move by 30, on top of whatever the scale or the turn left in the
        // matrix.
        hover(cx - 50, cy);
        ASSERT_EQ(puck.highlightArea(), 3);
        const float tx = current()->xform().tx();
        stroke({{cx - 50, cy}, {cx - 35, cy}, {cx - 20, cy}});
        EXPECT_FLOAT_EQ(current()->xform().tx() - tx, 30.0f);
        hover(500, 400);
        // A single point away from the puck is a tap outside, which puts the selection down and so
        // merges it within the recording.
        stroke({{500, 400}});
        EXPECT_EQ(current()->mode(), TpSelect::eModeNone);
    });
}

INSTANTIATE_TEST_SUITE_P(PuckOffset, TpSelectRectReplayTest, testing::Values(0, 30));

TEST_F(TpSelectReplayTest, ARecordedLassoMovedReplaysToTheSameBytes)
{
    recordAndReplay([&] {
        tools->activateTool(static_cast<unsigned>(eToolLassoSelect));
        // A loop round part of the pattern, lifted; moved 40 down by the puck; left by changing tools.
        stroke({{60, 60}, {120, 50}, {200, 70}, {230, 150}, {180, 230}, {90, 210}, {50, 140}, {60, 60}});
        // The points run round a closed loop inside the pattern, so the lift has pixels to move; a
        // loop over unpainted canvas would leave nothing for the comparison.
        ASSERT_EQ(current()->mode(), TpSelect::eModeFloating);
        hover(130, 130);
        hover(131, 130);
        ASSERT_TRUE(current()->transformPuck().isActive());
        const int cx = current()->transformPuck().centerX(), cy = current()->transformPuck().centerY();
        // This time the move area below the middle is used. Screen y counts up, so the stroke from
        // cy - 50 to cy - 90 moves the selection 40 down.
        hover(static_cast<float>(cx), static_cast<float>(cy - 50));
        ASSERT_EQ(current()->transformPuck().highlightArea(), 3);
        stroke({{static_cast<float>(cx), static_cast<float>(cy - 50)}, {static_cast<float>(cx), static_cast<float>(cy - 70)},
                {static_cast<float>(cx), static_cast<float>(cy - 90)}});
        // The change of tool is part of the recording, because it is what puts the selection down
        // and writes its pixels.
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
    });
}

// The crop tool picked during the recording, and picked before it (its use began unrecorded): a
// dragged rectangle stays an outline and a tap on the button crops, in the replay too.
class TpSelectCropReplayTest : public TpSelectReplayTest, public testing::WithParamInterface<bool> {};

TEST_P(TpSelectCropReplayTest, ARecordedCropReplaysToTheSameBytes)
{
    // When the crop tool is picked before the recording, its activation is not among the events,
    // so the replay has to learn from elsewhere which tool and state the gestures belong to.
    const bool pickedBefore = GetParam();
    if (pickedBefore)
        tools->activateTool(static_cast<unsigned>(eToolCrop));
    recordAndReplay([&] {
        if (!pickedBefore)
            tools->activateTool(static_cast<unsigned>(eToolCrop));
        auto* crop = dynamic_cast<TpRectCrop*>(tools->getTool(eToolCrop));
        ASSERT_NE(crop, nullptr);
        stroke({{100, 100}, {150, 150}, {220, 200}});
        ASSERT_TRUE(crop->isCropRegionSelected());
        // Three pixels inside the button's corner, as the border itself does not count as the
        // button.
        const float bx = static_cast<float>(crop->buttonX()) + 3.0f, by = static_cast<float>(crop->buttonY()) + 3.0f;
        hover(bx, by);
        stroke({{bx, by}});
    });
    // By now the document is the replayed one. The dragged box from 100, 100 to 220, 200 leaves a
    // canvas of 120 x 100.
    int cx = 0, cy = 0, cw = 0, ch = 0;
    PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSlot);
    EXPECT_EQ(cw, 120);
    EXPECT_EQ(ch, 100);
}

INSTANTIATE_TEST_SUITE_P(PickedDuringOrBefore, TpSelectCropReplayTest, testing::Bool());

// A recording is outside input: the start state of a run is taken only when its float-after-select
// key is a number, and offsets beyond the pucks' reach are held to it (twice the base radius).
TEST_F(TpRectSelectTest, ARecordedStartStateIsReadOnlyWhenWellFormedAndHeldToThePucksReach)
{
    struct Case {
        const char* what;
        bool numberKey;
        int offset;
        bool floatAfter;
        int transformX, selectionY;
    };
    // The farthest offset a puck accepts, worked out from the display factor and the base radius
    // instead of a fixed number, so the test holds on any display scale.
    const int reach = 2 * TpPuck::displayFactor() * rect()->transformPuck().baseRadius();
    const Case cases[] = {
        {"well formed", true, 25, false, 25, -25},
        {"offsets beyond reach", true, 100000, false, reach, -reach},
        {"the key as text", false, 25, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpRectSelect* s = rect();
        s->setFloatAfterSelect(true);
        s->transformPuck().setOffset(0, 0);
        s->selectionPuck().setOffset(0, 0);
        auto* properties = new awDictionary;
        // The dictionary is reference counted. The test keeps its own reference while the action
        // is created from it and gives it back afterwards.
        properties->retain();
        if (c.numberKey)
            properties->setValueForKey(L"floatAfterSelect", new awNumberValue(false));
        else
            properties->setValueForKey(L"floatAfterSelect", new awStringValue(awString::IString(L"no")));
        properties->setValueForKey(L"transformPuckOffsetX", new awNumberValue(c.offset));
        properties->setValueForKey(L"selectionPuckOffsetY", new awNumberValue(-c.offset));
        // Built through the function that makes actions from a recording, so the test takes the
        // path of a loaded file, not that of a live gesture.
        std::unique_ptr<awAction> action(TpSelectAction::createInstance(properties, {}));
        properties->release();
        ASSERT_NE(action, nullptr);
        // In the third case performAction still returns true but takes nothing: the flag stays as
        // it was set above and both offsets stay 0, although the offset keys themselves are
        // numbers.
        EXPECT_TRUE(action->performAction());
        EXPECT_EQ(s->floatAfterSelect(), c.floatAfter);
        EXPECT_EQ(s->transformPuck().offsetX(), c.transformX);
        EXPECT_EQ(s->selectionPuck().offsetY(), c.selectionY);
    }
}

// --- Undo and redo of every selection step give back exactly what was shown.

namespace {
// What the drawing shows of a selection: every layer's own pixels at its offset, the floating
// layer's transform and proxy, the outline and the mode. Two equal states look the same and a
// put-down of either writes the same.
struct ShownSelection {
    // Pixels holds one block per layer from the bottom up, offsets two values per layer, and
    // points the outline as the viewer draws it, which is in screen coordinates.
    int layers = 0;
    std::vector<std::vector<std::uint32_t>> pixels;
    std::vector<float> offsets;
    int mode = 0;
    std::vector<float> points;
    int region[4] = {0, 0, 0, 0};
    float xform[6] = {0, 0, 0, 0, 0, 0};
    bool proxy = false;
    bool operator==(const ShownSelection& o) const
    {
        // The floats are compared exactly: an undo has to put stored values back, and a recomputed
        // transform that is off by a rounding step counts as a difference.
        return layers == o.layers && pixels == o.pixels && offsets == o.offsets && mode == o.mode &&
               points == o.points && std::equal(region, region + 4, o.region) &&
               std::equal(xform, xform + 6, o.xform) && proxy == o.proxy;
    }
};

std::string differenceOf(const ShownSelection& a, const ShownSelection& b)
{
    std::string out;
    if (a.layers != b.layers)
        out += " layers " + std::to_string(a.layers) + "/" + std::to_string(b.layers);
    // Only the layers and pixels both states have are compared, as the counts may differ. The
    // layer number printed is one higher than the index, to match the engine's numbering from the
    // bottom.
    for (std::size_t n = 0; n < std::min(a.pixels.size(), b.pixels.size()); ++n) {
        int differing = 0;
        for (std::size_t i = 0; i < a.pixels[n].size() && i < b.pixels[n].size(); ++i)
            differing += a.pixels[n][i] != b.pixels[n][i] ? 1 : 0;
        if (differing != 0)
            out += " layer " + std::to_string(n + 1) + ": " + std::to_string(differing) + " pixels";
    }
    if (a.offsets != b.offsets)
        out += " offsets";
    if (a.mode != b.mode)
        out += " mode " + std::to_string(a.mode) + "/" + std::to_string(b.mode);
    if (a.points != b.points)
        out += " outline";
    if (!std::equal(a.region, a.region + 4, b.region))
        out += " region x " + std::to_string(a.region[0]) + "/" + std::to_string(b.region[0]);
    if (!std::equal(a.xform, a.xform + 6, b.xform))
        out += " transform";
    if (a.proxy != b.proxy)
        out += " proxy";
    // The text begins with a space because the failure messages end in "in" and put it straight
    // after.
    return out.empty() ? " none" : out;
}
} // namespace

class TpSelectUndoTest : public TpSelectEditTest {
protected:
    void SetUp() override
    {
        TpSelectEditTest::SetUp();
        controller->setWindowRectangle(0, 0, kWidth, kHeight);
    }
    TpSelect* current() { return dynamic_cast<TpSelect*>(tools->currentTool()); }
    // Layer n's own pixels in box (canvas coordinates) at its offset.
    static std::vector<std::uint32_t> pixelsOf(int n, const ilTile& box)
    {
        // Reads a layer by its number through its handle, so unlike layerPixels it does not depend
        // on the current layer and leaves it unchanged. Number 1 is the bottom layer.
        int lx = 0, ly = 0;
        ilSmartImage* layer = PaintCore.GetRawLayerImage(lx, ly, PaintCore.GetLayerHandle(n, kSlot));
        std::vector<std::uint32_t> out(static_cast<std::size_t>(box.nx) * box.ny, 0xDEADBEEFu);
        aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(ilSize(box.nx, box.ny, 1, 4), ilUChar, ilInterleaved));
        if (layer && copy->copyTile3D(0, 0, 0, box.nx, box.ny, 1, layer, box.x - lx, box.y - ly, 0) == ilStatusOK)
            std::memcpy(out.data(), copy->getDataPtr(), out.size() * 4);
        return out;
    }
    ShownSelection shown()
    {
        ShownSelection s;
        s.layers = layers();
        // Larger than the 300 x 300 pattern, so pixels that a move or a turn carries beyond it are
        // compared as well.
        const ilTile box(0, 0, 0, 400, 340, 1);
        for (int n = 1; n <= s.layers; ++n) {
            s.pixels.push_back(pixelsOf(n, box));
            float x = 0.0f, y = 0.0f;
            PaintCore.GetCurrentLayerOffset(x, y, n, kSlot);
            s.offsets.push_back(x);
            s.offsets.push_back(y);
        }
        if (TpSelect* tool = current()) {
            s.mode = tool->mode();
            (void)tool->getSelectPts(s.points);
            const ilTile r = tool->region();
            s.region[0] = r.x, s.region[1] = r.y, s.region[2] = r.nx, s.region[3] = r.ny;
            const TpXFormMatrix& m = tool->xform();
            const float values[6] = {m.a(), m.b(), m.c(), m.d(), m.tx(), m.ty()};
            std::copy(values, values + 6, s.xform);
        }
        s.proxy = PaintCore.InProxy(kSlot);
        return s;
    }
    // A floating selection that is only moved shows its pixels where its outline is: the
    // floating layer's content, at its offset and the move the proxy adds, on the region.
    void expectFloatOnTheOutline(const char* when)
    {
        TpSelect* tool = current();
        if (tool == nullptr || tool->mode() != TpSelect::eModeFloating)
            return;
        const TpXFormMatrix& m = tool->xform();
        // With a scale or a turn the layer's content and the region need not share a box until the
        // transform is applied, so only pure moves are checked.
        if (!(m.a() == 1.0f && m.b() == 0.0f && m.c() == 0.0f && m.d() == 1.0f))
            return;
        int lx = 0, ly = 0;
        ilSmartImage* raw =
            PaintCore.GetRawLayerImage(lx, ly, PaintCore.GetLayerHandle(PaintCore.GetCurrentLayer(kSlot), kSlot));
        ASSERT_NE(raw, nullptr) << when;
        // Makes the image give up its empty border, so its bounds are the box of its content and
        // can be compared with the region.
        raw->ForceShrinkAttempt(false);
        const ilTile b = raw->getBounds();
        // The proxy shows the layer with the move added to its offset.
        const float moveX = PaintCore.InProxy(kSlot) ? 0.0f : m.tx();
        const float moveY = PaintCore.InProxy(kSlot) ? 0.0f : m.ty();
        EXPECT_NEAR(static_cast<float>(b.x + lx) + moveX, static_cast<float>(tool->region().x), 1.0f)
            << when << ": the floating pixels lie off the outline";
        EXPECT_NEAR(static_cast<float>(b.y + ly) + moveY, static_cast<float>(tool->region().y), 1.0f)
            << when << ": the floating pixels lie off the outline";
    }

    // The steps, with the rectangle (lasso false) or the lasso; floats false: a selected outline.
    void make(bool lasso, bool floats = true)
    {
        TpSelect* tool = nullptr;
        if (lasso) {
            tool = this->lasso();
        } else {
            tools->activateTool(static_cast<unsigned>(eToolRectSelect));
            tool = rect();
        }
        tool->setFloatAfterSelect(floats);
        TpSelectActionBase* a = tool->action();
        if (!lasso) {
            a->down(100, 100);
            a->drag(200, 180);
            a->up(200, 180);
        } else {
            a->down(100, 100);
            for (int x = 105; x <= 200; x += 5)
                a->drag(static_cast<float>(x), 100);
            // The lasso draws a triangle. Sixteen steps of -3.125 and 5 lead from (200, 100) to
            // its tip at (150, 180), and sixteen of -3.125 and -5 back to (100, 100). These steps
            // are exact in binary, so both runs give the same points.
            for (int i = 1; i <= 16; ++i)
                a->drag(200.0f - 3.125f * static_cast<float>(i), 100.0f + 5.0f * static_cast<float>(i));
            for (int i = 1; i <= 16; ++i)
                a->drag(150.0f - 3.125f * static_cast<float>(i), 180.0f - 5.0f * static_cast<float>(i));
            a->up(100, 100);
        }
        ASSERT_EQ(tool->mode(), floats ? TpSelect::eModeFloating : TpSelect::eModeSelected);
    }
    // A drag of the transform puck's area (1 scale, 2 turn, 3 move) from the region's middle.
    void puck(int area, float dx, float dy)
    {
        TpSelect* tool = current();
        ASSERT_NE(tool, nullptr);
        ASSERT_EQ(tool->mode(), TpSelect::eModeFloating);
        const ilTile r = tool->region();
        // The middle is taken from the region at the time of the call, so several pucks can follow
        // one another and each starts from where the last one left the selection.
        const float x = static_cast<float>(r.x + r.nx / 2), y = static_cast<float>(r.y + r.ny / 2);
        tool->transformPuck().activate(static_cast<int>(x), static_cast<int>(y));
        tool->transformPuck().setHighlightArea(area);
        tool->action()->down(x, y);
        ASSERT_EQ(tool->mode(), TpSelect::eModeTransforming);
        // The drag goes through a point halfway, so an operation that adds up steps has two to
        // add. The release lies far off, which ends the drag without bringing the puck up again.
        tool->action()->drag(x + dx * 0.5f, y + dy * 0.5f);
        tool->action()->drag(x + dx, y + dy);
        tool->action()->up(600, 10);
        ASSERT_EQ(tool->mode(), TpSelect::eModeFloating);
        ASSERT_FALSE(tool->xform().isIdentity());
    }
};

TEST_F(TpSelectUndoTest, EveryStepUndoesAndRedoesToExactlyWhatWasShown)
{
    struct Step {
        const char* name;
        std::function<void(bool lasso)> setUp;
        // setUp brings the drawing to the state before the step, and step is the work under test.
        // makesAStep is false only for the copy, which may change neither the history nor what is
        // shown.
        std::function<void()> step;
        bool makesAStep;
    };
    auto none = [](bool) {};
    auto made = [this](bool lasso) { make(lasso); };
    auto moved = [this](bool lasso) {
        make(lasso);
        puck(3, 30, 20);
    };
    auto turned = [this](bool lasso) {
        make(lasso);
        puck(2, 60, -40);
    };
    auto commit = [this] { tools->exitProblemModes(true); };
    const Step steps[] = {
        {"make", none, [] {}, true},
        {"move", made, [this] { puck(3, 30, 20); }, true},
        {"move again", moved, [this] { puck(3, -12, 9); }, true},
        {"scale", made, [this] { puck(1, 40, 0); }, true},
        {"turn", made, [this] { puck(2, 60, -40); }, true},
        {"put down untouched (commit)", made, commit, true},
        {"put down moved (commit: another tool, Deselect, Return)", moved, commit, true},
        {"put down moved (a pen-down outside)", moved,
         [this] {
             current()->action()->down(400, 400);
             current()->action()->up(400, 400);
         },
         true},
        {"put down turned", turned, commit, true},
        {"delete", moved, [this] { current()->onClear(); }, true},
        {"cut", moved, [this] { current()->onCut(); }, true},
        {"copy", moved, [this] { current()->onCopy(); }, false},
        {"paste over a moved float",
         moved,
         [this] {
             current()->onCopy();
             current()->onPaste();
         },
         true},
        {"crop", moved, [this] { current()->onCrop(); }, true},
        {"make an outline (no float)", [this](bool lasso) { make(lasso, false); }, [] {}, true},
        {"delete through an outline", [this](bool lasso) { make(lasso, false); },
         [this] { current()->onClear(); }, true},
        {"put down an outline (the tool's commit)", [this](bool lasso) { make(lasso, false); },
         [this] { current()->BakeDown(); }, true},
        {"crop to an outline", [this](bool lasso) { make(lasso, false); }, [this] { current()->onCrop(); }, true},
    };
    // Each step is run in four orders. The last one replaces the undone step by a new one, which
    // would bring out any state that the undo restored for display but not for further work.
    enum class Order { eUndo, eRedo, eUndoRedoUndo, eUndoThenNewStep };
    const struct {
        const char* name;
        Order order;
    } orders[] = {{"undo", Order::eUndo},
                  {"undo, redo", Order::eRedo},
                  {"undo, redo, undo", Order::eUndoRedoUndo},
                  {"undo, a new step, its undo", Order::eUndoThenNewStep}};
    for (const bool lasso : {false, true})
        for (const Step& step : steps)
            for (const auto& order : orders) {
                SCOPED_TRACE(testing::Message() << (lasso ? "lasso: " : "rectangle: ") << step.name << ", "
                                                << order.name);
                tools->activateTool(static_cast<unsigned>(eToolRectSelect));
                paintPattern(300, 300);
                undo()->clearAllGroups();
                ASSERT_EQ(layers(), 1);
                // The two steps whose names begin with "make" have no work in the table, because
                // the gesture depends on the tool. They are run by name further down, and here
                // only the lasso is made current, so the state before belongs to the same tool.
                if (std::string(step.name).rfind("make", 0) == 0) {
                    if (lasso)
                        (void)this->lasso();
                } else {
                    step.setUp(lasso);
                }
                const ShownSelection before = shown();
                const int groups = undo()->getNumGroups(false);
                if (std::string(step.name) == "make")
                    make(lasso);
                else if (std::string(step.name) == "make an outline (no float)")
                    make(lasso, false);
                else
                    step.step();
                const ShownSelection after = shown();
                expectFloatOnTheOutline("after the step");
                // For a copy the work ends here: the group count and the shown state have to be
                // the same, and there is nothing to undo.
                if (!step.makesAStep) {
                    EXPECT_EQ(undo()->getNumGroups(false), groups) << "no undo step";
                    EXPECT_TRUE(after == before) << differenceOf(after, before);
                    tools->exitProblemModes(true);
                    undo()->clearAllGroups();
                    continue;
                }
                // A step without an effect would make all the comparisons below pass for nothing.
                ASSERT_FALSE(after == before) << "the step changed nothing";

                ASSERT_TRUE(undo()->undoIt());
                // From here on the reference is before for an undo and after for a redo, both
                // taken once, so a small drift over repeated undo and redo would also show.
                ShownSelection now = shown();
                EXPECT_TRUE(now == before) << "the undo differs from before the step in" << differenceOf(now, before);
                expectFloatOnTheOutline("after the undo");
                switch (order.order) {
                case Order::eUndo: break;
                case Order::eRedo:
                case Order::eUndoRedoUndo:
                    ASSERT_TRUE(undo()->doIt());
                    now = shown();
                    EXPECT_TRUE(now == after) << "the redo differs from after the step in" << differenceOf(now, after);
                    expectFloatOnTheOutline("after the redo");
                    if (order.order == Order::eUndoRedoUndo) {
                        ASSERT_TRUE(undo()->undoIt());
                        now = shown();
                        EXPECT_TRUE(now == before)
                            << "the second undo differs from before the step in" << differenceOf(now, before);
                    }
                    break;
                case Order::eUndoThenNewStep: {
                    // A move of what floats, or a new selection; then what is seen is what a
                    // put-down writes, and undoing both gives the state before the step back.
                    if (current() != nullptr && current()->mode() == TpSelect::eModeFloating)
                        puck(3, 7, 5);
                    else
                        make(lasso);
                    expectFloatOnTheOutline("after the new step");
                    // Moved only (an untouched float's put-down gives the layer's saved image
                    // back instead).
                    const bool onlyMoved = current() != nullptr && !current()->xform().isIdentity() &&
                                           current()->xform().a() == 1.0f && current()->xform().b() == 0.0f &&
                                           current()->xform().d() == 1.0f;
                    if (onlyMoved) {
                        const ShownSelection floating = shown();
                        // The shown pixels lie at the layer's offset, so the matrix's move is
                        // added only when the float is not in proxy mode.
                        const int moveX = floating.proxy ? 0 : static_cast<int>(std::lround(floating.xform[4]));
                        const int moveY = floating.proxy ? 0 : static_cast<int>(std::lround(floating.xform[5]));
                        tools->exitProblemModes(true);
                        ASSERT_EQ(layers(), floating.layers - 1) << "put down";
                        // The floating layer at its offset and move, over the layer below, is
                        // what the put-down leaves in that layer (a unit of rounding apart on
                        // the soft edge).
                        const std::vector<std::uint32_t>& below = floating.pixels[floating.layers - 2];
                        const std::vector<std::uint32_t>& lifted = floating.pixels[floating.layers - 1];
                        const std::vector<std::uint32_t> putDown =
                            pixelsOf(floating.layers - 1, ilTile(0, 0, 0, 400, 340, 1));
                        int misplaced = 0;
                        for (int y = 0; y < 340; ++y)
                            for (int x = 0; x < 400; ++x) {
                                const std::size_t i = static_cast<std::size_t>(y) * 400 + x;
                                // Looks up the floating pixel that the move brings to this place;
                                // outside the compared box it counts as transparent, so the layer
                                // below has to show unchanged.
                                const int fx = x - moveX, fy = y - moveY;
                                const std::uint32_t f = fx >= 0 && fx < 400 && fy >= 0 && fy < 340
                                                            ? lifted[static_cast<std::size_t>(fy) * 400 + fx]
                                                            : 0u;
                                const int alpha = static_cast<int>(f >> 24);
                                int worst = 0;
                                for (int c = 0; c < 32; c += 8) {
                                    const int top = static_cast<int>((f >> c) & 0xFFu);
                                    const int bottom = static_cast<int>((below[i] >> c) & 0xFFu);
                                    // Colours are premultiplied, so the merge is the top value
                                    // plus what its alpha lets through. With alpha 128, top 100
                                    // and bottom 200 this is 100 + 200 * 127 / 255 = 199; alpha
                                    // 255 gives the top alone and 0 the bottom alone.
                                    const int expected = top + bottom * (255 - alpha) / 255;
                                    worst = std::max(worst, std::abs(expected - static_cast<int>((putDown[i] >> c) & 0xFFu)));
                                }
                                misplaced += worst > 2 ? 1 : 0;
                            }
                        EXPECT_EQ(misplaced, 0) << "pixels the put-down wrote otherwise than they were shown";
                        ASSERT_TRUE(undo()->undoIt());
                        now = shown();
                        EXPECT_TRUE(now == floating) << "the undo of the put-down differs in" << differenceOf(now, floating);
                        expectFloatOnTheOutline("after the put-down's undo");
                    }
                    // Undoes the new step itself; the put-down after it, if there was one, has
                    // been undone above.
                    ASSERT_TRUE(undo()->undoIt());
                    now = shown();
                    EXPECT_TRUE(now == before) << "the new step's undo differs in" << differenceOf(now, before);
                    break;
                }
                }
                // Back to the pattern alone: every step undone, which also brings a cropped
                // canvas back.
                while (undo()->undoAvailable())
                    ASSERT_TRUE(undo()->undoIt());
                tools->exitProblemModes(true);
                undo()->clearAllGroups();
                int cx = 0, cy = 0, cw = 0, ch = 0;
                PaintCore.GetCanvasBounds(cx, cy, cw, ch, kSlot);
                // Shows that a crop has been undone before the next round paints its pattern,
                // since the canvas and the document are shared by all the rounds.
                ASSERT_EQ(cw, kWidth);
            }
}

// A save of any kind between a step and its undo changes neither the history nor what the next
// undo or redo does: with a moved float (written as shown), a turned or scaled one and one over a
// text layer (put down for the write and taken back after it), and a move undone before the save.
TEST_F(TpSelectUndoTest, ASaveChangesNeitherTheHistoryNorTheNextUndoOrRedo)
{
    awTest::TempFolder work;
    // Let go only at the end: the drawing takes the undo history with it.
    TpSketchDocument* document = TpDocumentManager::theOne()->createNewSketchDocument();
    // The rows cover the ways a save can treat a float: a moved one can be written as shown, while
    // a scaled or turned one, or one over a text layer, is put down for the write and taken back.
    // The last two leave a redo pending.
    const struct {
        const char* name;
        int area;
        float dx, dy;
        bool overText;
        bool undoneBeforeTheSave;
    } rows[] = {
        {"moved", 3, 30, 20, false, false},
        {"turned", 2, 60, -40, false, false},
        {"scaled", 1, 40, 0, false, false},
        {"moved over a text layer", 3, 30, 20, true, false},
        {"a move undone before the save", 3, 30, 20, false, true},
        {"a turn undone before the save", 2, 60, -40, false, true},
    };
    enum Kind { eSave, eSaveAs, eSaveCopy };
    int files = 0;
    for (const bool lasso : {false, true})
        for (const auto& row : rows)
            for (const Kind kind : {eSave, eSaveAs, eSaveCopy}) {
                SCOPED_TRACE(testing::Message() << (lasso ? "lasso, " : "rectangle, ") << row.name << ", "
                                                << (kind == eSave ? "Save" : kind == eSaveAs ? "Save As" : "Save a Copy"));
                const std::string file = work.path() + "/drawing" + std::to_string(++files) + ".tif";
                const awString::IString path(file.c_str(), awString::eUTF8);
                tools->activateTool(static_cast<unsigned>(eToolRectSelect));
                paintPattern(300, 300);
                // A plain save needs a file to write to, so the drawing gets one before the
                // history is cleared and the selection made.
                if (kind == eSave) {
                    ASSERT_TRUE(document->saveAs(path)) << "the drawing has its file";
                }
                undo()->clearAllGroups();
                void* bottom = PaintCore.GetLayerHandle(1, kSlot);
                const unsigned flags = PaintCore.GetLayerFlags(bottom, kSlot);
                make(lasso);
                // Set after the selection floats and before the state is taken, so only the save
                // meets the text layer. The flags are restored at the end of the round.
                if (row.overText)
                    PaintCore.SetLayerFlags(flags | unsigned(eLayerText), bottom, kSlot);
                const ShownSelection before = shown();
                puck(row.area, row.dx, row.dy);
                const ShownSelection after = shown();
                if (row.undoneBeforeTheSave) {
                    ASSERT_TRUE(undo()->undoIt());
                }
                // Equal to after, or to before when the move has been undone. Taking it anew lets
                // one comparison serve both kinds of row.
                const ShownSelection pending = shown();
                const int groups = undo()->getNumGroups(false);
                const bool undoable = undo()->undoAvailable(), redoable = undo()->doAvailable();
                // Needed for the copy, which writes a separate file and leaves the drawing's own
                // mark alone; the other two saves clear it.
                const bool editedBefore = document->isDirty();

                const bool saved = kind == eSave ? document->save() : kind == eSaveAs ? document->saveAs(path)
                                                                                      : document->saveCopyTo(path);
                ASSERT_TRUE(saved);
                // The drawing is unedited exactly while it is what its file holds; a copy leaves
                // the mark as it was.
                const bool editedSaved = kind == eSaveCopy && editedBefore;
                EXPECT_EQ(document->isDirty(), editedSaved) << "after the save";
                ShownSelection now = shown();
                EXPECT_TRUE(now == pending) << "the save changed what is shown in" << differenceOf(now, pending);
                EXPECT_EQ(undo()->getNumGroups(false), groups);
                EXPECT_EQ(undo()->undoAvailable(), undoable);
                EXPECT_EQ(undo()->doAvailable(), redoable);
                // A pending redo has to survive the save. Whichever way the history is walked from
                // the saved position, the drawing then differs from its file and counts as edited.
                if (row.undoneBeforeTheSave) {
                    ASSERT_TRUE(undo()->doIt());
                    now = shown();
                    EXPECT_TRUE(now == after) << "the redo after the save differs in" << differenceOf(now, after);
                    EXPECT_TRUE(document->isDirty()) << "after the redo past the save";
                } else {
                    ASSERT_TRUE(undo()->undoIt());
                    now = shown();
                    EXPECT_TRUE(now == before) << "the undo after the save differs in" << differenceOf(now, before);
                    EXPECT_TRUE(document->isDirty()) << "after the undo past the save";
                    ASSERT_TRUE(undo()->doIt());
                    now = shown();
                    EXPECT_TRUE(now == after) << "its redo differs in" << differenceOf(now, after);
                    // Going back to the saved position in the history makes the drawing unedited
                    // again, so the mark follows the position and is not simply set by each undo
                    // or redo.
                    EXPECT_EQ(document->isDirty(), editedSaved) << "after the redo back to the save";
                }
                PaintCore.SetLayerFlags(flags, bottom, kSlot);
                tools->exitProblemModes(true);
                undo()->clearAllGroups();
            }
    (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
}

// After a floating selection is put down, whatever was done to it and however it was put down,
// and after that put-down's undo and redo, the view shows exactly the drawing: nothing of the
// float is left where it was shown before it was scaled or turned, nor where the transform's
// steps placed it on the way.
TEST_F(TpSelectUndoTest, AfterEveryPutDownItsUndoAndRedoTheViewShowsTheDrawing)
{
    const struct {
        const char* name;
        // The numbers of one drag share an array of floats, so the area is cast back to an integer
        // where the puck is called. Several drags in a row leave one combined transform.
        std::vector<std::array<float, 3>> drags; // puck area, dx, dy
    } transforms[] = {
        {"moved", {{3, 30, 20}}},
        {"scaled", {{1, 60, 0}}},
        {"turned", {{2, 60, -40}}},
        {"scaled, then turned", {{1, 60, 0}, {2, 60, -40}}},
    };
    const struct {
        const char* name;
        // Each way reaches the put-down along a different path: by leaving the tool, by the tools'
        // commit, by a press outside, and through the link used by commands outside the tools.
        std::function<void()> putDown;
    } ways[] = {
        {"another tool", [this] { tools->activateTool(static_cast<unsigned>(eToolBrush)); }},
        {"Return (the tools' commit)", [this] { tools->exitProblemModes(true); }},
        {"a pen-down outside", [this] {
             current()->action()->down(600, 440);
             current()->action()->up(600, 440);
         }},
        {"a menu command (the put-down of the tools)", [] { TpToolLink::sExitProblemModes(true); }},
    };
    for (const bool lasso : {false, true})
        for (const auto& transform : transforms)
            for (const auto& way : ways) {
                SCOPED_TRACE(testing::Message() << (lasso ? "lasso, " : "rectangle, ") << transform.name << ", put down by "
                                                << way.name);
                tools->activateTool(static_cast<unsigned>(eToolRectSelect));
                paintPattern(300, 300);
                undo()->clearAllGroups();
                // The baseline: the view agrees with the drawing before anything floats, so any
                // difference counted later comes from the selection.
                ASSERT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0) << "before the selection";
                make(lasso);
                for (const auto& [area, dx, dy] : transform.drags)
                    puck(static_cast<int>(area), dx, dy);
                // The float is part of the drawing here, so its proxy too has to cover exactly the
                // places the old position left.
                EXPECT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0) << "while it floats";
                way.putDown();
                // With the brush current the cast in current() gives null, and 0 is used in place
                // of a mode; the put-down itself is then shown by the view check that follows.
                ASSERT_NE(current() != nullptr ? current()->mode() : 0, TpSelect::eModeFloating) << "put down";
                EXPECT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0) << "after the put-down";
                ASSERT_TRUE(undo()->undoIt());
                EXPECT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0) << "after its undo";
                ASSERT_TRUE(undo()->doIt());
                EXPECT_EQ(CanvasTestSupport::pixelsOffTheDrawing(*view), 0) << "after its redo";
                // Returns the layer to the plain pattern, whatever number of drags the row made,
                // before the next round paints and clears the history.
                while (undo()->undoAvailable())
                    ASSERT_TRUE(undo()->undoIt());
                tools->exitProblemModes(true);
                undo()->clearAllGroups();
            }
}
