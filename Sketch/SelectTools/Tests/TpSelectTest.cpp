// The selection tool base on a 640 x 480 memory canvas with the real engine and undo manager,
// driven through its select action by a small subclass whose outline is the four corners of the
// box from the press to the pen and which lifts that box of the current layer.

#include "ViewToolsTestSupport.h"

#include "TpSelect.h"
#include "TpXFormSelection.h"

#include "TpCoords.h"
#include "TpLSVBase.h"
#include "TpSelectAction.h"
#include "TpSelectCommand.h"
#include "TpSelectState.h"

#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "TpPaintCoreCommand.h"
#include "awUndoCommand.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {
// The concrete tool under test. The clipboard, select-all and crop hooks do nothing, so what a
// test observes comes from the base class, the outline built in AddPoint, the lifted image and the
// cleared counter.
class CornerSelect final : public TpSelect {
public:
    using TpSelect::TpSelect;
    int getToolName() const override { return eToolRectSelect; }
    awString::IString getToolNameString() const override { return awString::IString(L"CornerSelect"); }
    TpSelectActionBase* createAction() override { return new TpSelectAction(true); }
    void AddPoint(float sx, float sy) override
    {
        // The pen is converted first and clipped second, because the clip limits are canvas limits
        // in layer stack coordinates. A pen outside the canvas therefore gives a corner on its
        // border.
        float lx = sx, ly = sy;
        TpCoords::convertToLayerStackCoords(lx, ly);
        clipCoords(lx, ly);
        // The first point is stored alone and leaves the region as it was, so a pen-down gives a
        // point count of 1, which several tests check. The anchor read further down is not set
        // here.
        if (m_pointCount == 0) {
            m_points[0] = LassoPt{lx, ly};
            m_pointCount = 1;
            return;
        }
        // The corners run round the box from the anchor and replace the whole outline on each
        // call, so the count stays at four however long the drag lasts.
        const LassoPt corners[4] = {{m_anchorX, m_anchorY}, {lx, m_anchorY}, {lx, ly}, {m_anchorX, ly}};
        setPoints(corners, 4);
        // Taking the smaller and larger coordinate first keeps the width and height from going
        // negative, whichever way the pen moves. Adding 0.5 before the floor rounds to the nearest
        // pixel: an anchor at 200 and a pen at 100.4 give x0 = 100, x1 = 200 and a width of 100.
        const int x0 = static_cast<int>(std::floor(std::min(m_anchorX, lx) + 0.5f));
        const int y0 = static_cast<int>(std::floor(std::min(m_anchorY, ly) + 0.5f));
        const int x1 = static_cast<int>(std::floor(std::max(m_anchorX, lx) + 0.5f));
        const int y1 = static_cast<int>(std::floor(std::max(m_anchorY, ly) + 0.5f));
        // The right and bottom edges are exclusive, so a pen still at its anchor gives a region of
        // zero size.
        m_region = ilTile(x0, y0, 0, x1 - x0, y1 - y0, 1);
    }
    void getMoveSelectionImage(aw::Reference<ilSmartImage>& image, int& x, int& y) override
    {
        // The current layer's image is wrapped with a zero offset and is not cut to the region
        // here.
        image = new ilSmartImage(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot), 0, 0, 0, 0);
        x = 0;
        y = 0;
    }
    // Only counts the call and erases nothing, so a test can check how often the base asks for the
    // source pixels to be removed.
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
    int cleared = 0;
};

awTool* makeCornerSelect(const TpSketchToolManager::FactoryArgs& args) { return new CornerSelect(args.manager); }
} // namespace

// Each test gets a fresh canvas, a newly installed undo manager unless withUndo is false, and the
// corner tool already active with its action made. Tests then drive the action or set the tool's
// state directly.
class TpSelectTest : public ViewToolsFixture {
protected:
    void SetUp() override
    {
        makeCanvas(kWidth, kHeight);
        // The remembered outline box is static and would carry over from the test before. The
        // Display test needs it forgotten, since it expects the first redraw to be a full one.
        TpSelect::sForgetOutlineBox();
        // The paint undo database is set up only when there is none yet. It is reused by later
        // tests, and TearDown empties its list so that no records pass from one test to the next.
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        if (withUndo)
            awUndo::installManager(awUndo::newManager());
        TpActionCatalogue::sRegisterAll();
        TpEventFactory::sInstall();
        TpHUD::sInstall(&hud);
        TpCanvasWindow::sInstall(&window);
        hotkeytools::registerHotkeyTools();
        TpPanZoomTool::sRegister();
        // The factory has to be registered before the tool is activated, since activation is what
        // makes the manager create the CornerSelect.
        TpSketchToolManager::sRegisterTool(eToolRectSelect, &makeCornerSelect);
        tools = TpSketchToolManager::instance();
        tools->activateTool(static_cast<unsigned>(eToolRectSelect));
        ASSERT_NE(select(), nullptr);
        ASSERT_NE(select()->action(), nullptr);
    }
    void TearDown() override
    {
        // The tools are stopped while the undo manager is still installed. The paint records are
        // flushed after that, before the base fixture takes its own part down.
        stopTools();
        awUndo::installManager(nullptr);
        PaintUndoList()->FlushUndoDatabase();
        ViewToolsFixture::TearDown();
    }
    CornerSelect* select() { return dynamic_cast<CornerSelect*>(tools->getTool(eToolRectSelect)); }
    // A gesture through the select action, screen points.
    void outline(float x0, float y0, float x1, float y1, float upX, float upY)
    {
        // The release point is separate from the last drag point, so a test can lift the pen away
        // from the box: a release at 400, 400 lies well outside an outline from 100, 100 to 200,
        // 180.
        select()->action()->down(x0, y0);
        select()->action()->drag(x1, y1);
        select()->action()->up(upX, upY);
    }
    static awUndo::Manager* undo() { return awUndo::getInstalledManager(); }
    static std::string lastGroupName()
    {
        // Index -1 asks for the latest group. A missing manager, group or name gives an empty
        // string, so a comparison fails cleanly instead of reading through null.
        awUndo::Group* g = undo() ? undo()->getGroup(-1) : nullptr;
        return g && g->getName() ? g->getName() : "";
    }
    static bool groupHasSelect(awUndo::Group* g)
    {
        // A null group ends the loop at once and gives false. Commands without a name are skipped
        // before the string comparison.
        for (int i = 0; g && i < g->getNumCommands(); ++i)
            if (g->getCommand(i)->getName() && std::strcmp(g->getCommand(i)->getName(), "Select") == 0)
                return true;
        return false;
    }
    // Read during SetUp, so a derived fixture has to change it before calling the base SetUp.
    bool withUndo = true;
};

TEST_F(TpSelectTest, HitTests)
{
    CornerSelect* s = select();
    // Origin 100 with width 50 covers columns 100 to 149, so 149 is a hit and 150 is a miss.
    s->setRegion(ilTile(100, 100, 0, 50, 40, 1));
    s->setMode(TpSelect::eModeSelected);
    EXPECT_TRUE(s->pointInSelection(149.0f, 120.0f)) << "the last column";
    EXPECT_FALSE(s->pointInSelection(150.0f, 120.0f));
    // The margin that inSelection grants round the region shrinks as the view is magnified: 64
    // pixels at level 1 and 64 / 2 = 32 at level 2. On the left side the last hit is thus at 36,
    // then at 68.
    window.level = 1.0f;
    EXPECT_TRUE(s->inSelection(100.0f - 64.0f, 120.0f));
    EXPECT_FALSE(s->inSelection(100.0f - 65.0f, 120.0f));
    window.level = 2.0f;
    EXPECT_TRUE(s->inSelection(100.0f - 32.0f, 120.0f));
    EXPECT_FALSE(s->inSelection(100.0f - 33.0f, 120.0f));
    window.level = 1.0f;

    // A one-channel mask: 127 is selected, 128 not, read through the inverse of a move by (5, -3).
    aw::Reference<ilSPMemoryImg> seed(new ilSPMemoryImg(ilSize(64, 64, 1, 1), ilUChar, ilInterleaved));
    auto* bytes = static_cast<unsigned char*>(seed->getDataPtr());
    // Everything starts unselected at 255. Two neighbours in row 30 then straddle the threshold,
    // column 20 with 127 and column 21 with 128.
    std::memset(bytes, 255, 64 * 64);
    bytes[30 * 64 + 20] = 127;
    bytes[30 * 64 + 21] = 128;
    aw::Reference<ilSmartImage> mask(new ilSmartImage(seed.get(), 0, 0, 0, 0));
    s->setMask(mask.get());
    // The inverse takes a point x, y to x - 5, y + 3 before the mask is read. So 25, 27 reads 20,
    // 30 (127, selected), 26, 27 reads 21, 30 (128, not selected), and 20, 30 reads 15, 33 (255,
    // not selected).
    s->inverseXForm() = TpXFormMatrix(1, 0, -5, 0, 1, 3);
    int ox = 0, oy = 0, mx = 0, my = 0;
    // The mask offset is taken off the tested points so that they reach the same mask pixels
    // whatever the offset is.
    PaintCore.GetSelMaskOffset(mx, my, PaintManager::kCurrentSlot);
    (void)ox, (void)oy;
    // Confirms that the wrapped image has the seeded byte at column 20, row 30, so a failure below
    // points to the hit test and not to the setup.
    ASSERT_EQ(mask->GetPageGrid().GetPixel(20, 30) & 0xFFu, 127u);
    EXPECT_TRUE(s->pointInSelection(25.0f - mx, 27.0f - my));
    EXPECT_FALSE(s->pointInSelection(26.0f - mx, 27.0f - my));
    EXPECT_FALSE(s->pointInSelection(20.0f - mx, 30.0f - my)) << "the unmoved place";
    s->setMask(nullptr);

    // Too small: an 8 x 8 screen box, not 9 x 8 (the view is 1:1).
    const LassoPt box8[4] = {{10, 10}, {18, 10}, {18, 18}, {10, 18}};
    s->setPoints(box8, 4);
    // A region of 8 by 8 counts as too small, while 9 by 8 does not: one side above 8 is enough to
    // keep it.
    s->setRegion(ilTile(10, 10, 0, 8, 8, 1));
    EXPECT_TRUE(s->selectionIsTooSmall());
    s->setRegion(ilTile(10, 10, 0, 9, 8, 1));
    EXPECT_FALSE(s->selectionIsTooSmall()) << "four points keep the stored region";

    float x = -5.0f, y = 2000.0f;
    // Each coordinate is clamped on its own to the 640 x 480 canvas. The far edge itself is
    // allowed, so 2000 becomes 480 and not 479.
    TpSelect::clipCoords(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 480.0f);
}

TEST_F(TpSelectTest, FloatAfterSelectFloatsAndAnUndoOfDragRestoresExactly)
{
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

    // Copied before the undo, because the redo has to bring back this very region while the undo
    // in between resets the tool.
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
    s->setFloatAfterSelect(false);
    outline(100, 100, 200, 180, 400, 400);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelected);
    EXPECT_TRUE(s->xform().isIdentity());
    EXPECT_TRUE(s->antsRunning());
    EXPECT_EQ(s->getPuck(), &s->selectionPuck());

    // A pen-down with the puck hidden ends the outline and starts another.
    ASSERT_FALSE(s->selectionPuck().isActive());
    // The old four points have to be gone: a count of 1 shows that this press began a new outline
    // instead of adding to the finished one.
    select()->action()->down(300, 300);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelecting);
    EXPECT_EQ(s->pointCount(), 1);
}

TEST_F(TpSelectTest, ATooSmallOutlineIsDroppedButRecorded)
{
    CornerSelect* s = select();
    // The sides are 5 pixels long, below the limit of 8 that HitTests checks.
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
    // Counted while the outline's bracket is still open, so the one extra group expected below is
    // that bracket being closed.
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
    PaintCore.SetLayerOpacity(0.4f, source, PaintManager::kCurrentSlot);
    outline(100, 100, 200, 180, 200, 180);
    ASSERT_EQ(s->mode(), TpSelect::eModeFloating);
    // Floating makes the temporary layer current, so the source had to be noted beforehand. Both
    // layers must then show 0.4: the lifted pixels keep their look and the source is left as it
    // was.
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
    // The width is 0 but the height is 40, so a check of the height alone would not catch this
    // region. The call stands between newUndoOp and finishUndoOp, as a float during a gesture
    // would.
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
    // Compared after performEndUpdation, which would otherwise be free to reset the region along
    // with the outline.
    const ilTile kept = s->region();
    s->preserveState();
    EXPECT_TRUE(s->preserving());
    // The command in between: it ends the outline (the region survives while preserving).
    awUndo::Group* command = undo()->newGroup("Other", false);
    ASSERT_NE(command, nullptr);
    new TpSelectCommand(command, "Select", s->getSelectState(), s);
    s->performEndUpdation();
    EXPECT_EQ(s->region().nx, kept.nx) << "preserving keeps the region";
    EXPECT_TRUE(s->restoreState());
    EXPECT_EQ(s->mode(), TpSelect::eModeSelected);
    EXPECT_FALSE(s->preserving());
    EXPECT_EQ(s->preservedGroupId(), -1);
    EXPECT_EQ(lastGroupName(), "Restore");
    ASSERT_TRUE(undo()->undoIt());
    EXPECT_EQ(undo()->getCurrentGroup(), command) << "one undo undoes the command and the restore";

    // Without a group id: nothing, and the preserved state is kept.
    undo()->clearAllGroups();
    // With all groups cleared there is none to tie the preserved state to, so the id stays -1 and
    // restoreState refuses. Only clearState then ends the preserving, without changing anything
    // back.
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
    // Set to zero because activating the tool in SetUp may already have caused repaints.
    repainter->fullRepaints = 0;
    const LassoPt one[1] = {{10, 10}};
    s->setPoints(one, 1);
    float* pts = nullptr;
    // Starts at a value other than 0 to show that a refused call resets the count as well as the
    // pointer. One point does not make an outline.
    int n = 7;
    EXPECT_FALSE(s->getSelectPts(pts, n));
    EXPECT_EQ(pts, nullptr);
    EXPECT_EQ(n, 0);
    s->generateRedraw(false);
    EXPECT_EQ(repainter->fullRepaints, 1) << "the first redraws all";
    const LassoPt box[4] = {{0, 0}, {20, 0}, {20, 10}, {0, 10}};
    s->setPoints(box, 4);
    s->generateRedraw(false);
    EXPECT_EQ(repainter->fullRepaints, 1) << "later ones redraw the swept boxes only";

    // An outline on the canvas border is drawn one pixel inside it.
    ASSERT_TRUE(s->getSelectPts(pts, n));
    // A successful getSelectPts hands over an array that the caller must release with delete[].
    std::unique_ptr<float[]> owned(pts);
    float x = 0, y = 0;
    TpCoords::convertToScreenCoords(x, y);
    const ilTile screen = PaintCore.GetCanvasScrnBounds(PaintManager::kCurrentSlot);
    // The shift is checked only if layer stack x = 0 falls exactly on the left edge of the canvas
    // on screen; point 0 of the box then moves from x to x + 1.
    if (x == static_cast<float>(screen.x)) {
        EXPECT_EQ(pts[0], x + 1.0f);
    }
}

// Runs the same fixture with no undo manager installed, so the tool has to work without any group
// to record into.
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
    CornerSelect* s = select();
    outline(100, 100, 200, 180, 200, 180);
    EXPECT_EQ(s->mode(), TpSelect::eModeFloating);
    EXPECT_EQ(s->undoGroup(), nullptr);
    // A press away from the floating pixels puts them down and begins a new outline. The release
    // at the same spot leaves that outline without size, so it is dropped and the mode returns to
    // none.
    select()->action()->down(400, 400);
    EXPECT_EQ(s->mode(), TpSelect::eModeSelecting);
    select()->action()->up(400, 400);
    EXPECT_EQ(s->mode(), TpSelect::eModeNone);
}

TEST_F(TpSelectTest, AfterThePenDownWhileSelectingNoGroupReceivesPaintRecords)
{
    select()->action()->down(100, 100);
    select()->action()->drag(200, 200);
    // The receiving group is static state shared with painting. If it stayed set after the gesture
    // broke off, later strokes would be recorded into the selection's group.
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
    // The snapshot belongs to the caller and is taken before the drag, as the reference for what
    // the undo has to bring back.
    std::unique_ptr<TpSelectState> before(s->getSelectState());
    // A puck drag (a base operation: nothing moves) that ends outside.
    s->selectionPuck().activate(150, 150);
    s->selectionPuck().setHighlightArea(3);
    select()->action()->down(150, 150);
    EXPECT_EQ(s->mode(), TpSelect::eModeAdjusting);
    // The base operation's OnDrag changes nothing, so the points are moved directly to give the
    // undo and redo something to restore.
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
    // The comparison is exact on purpose: the stored points have to come back, whereas moving them
    // back by -5 and 3 could leave rounding errors.
    for (int i = 0; i < n; ++i) {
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
    // The fractions tell truncation from rounding. From a start at 10, x becomes 10.6 and gives
    // 10, where rounding would give 11; y becomes 9.4 and gives 9.
    s->OffsetSelectionPoints(0.6f, -0.6f);
    EXPECT_EQ(s->region().x, static_cast<int>(ax + 0.6f));
    EXPECT_EQ(s->region().y, static_cast<int>(ay - 0.6f));
    select()->action()->up(10, 10);
}

TEST_F(TpSelectTest, CommitOfAMoveChangesOnlyTheOffset)
{
    CornerSelect* s = select();
    const int layer = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    LayerStackTransform identity;
    identity.RegenMatrix();
    // The layer starts from an offset other than zero, so a commit that replaced the offset
    // instead of adding to it would show. The start value is read back and not assumed to be 20.
    PaintCore.SetCurrentLayerOffset(identity, 20.0f, 20.0f, layer, PaintManager::kCurrentSlot, false, true);
    float x0 = 0, y0 = 0;
    PaintCore.GetCurrentLayerOffset(x0, y0, layer, PaintManager::kCurrentSlot);
    // A pure move by 5, -3 is placed straight into the transform, with no gesture and no floating
    // layer involved.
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
    const std::uint8_t fill[4] = {1, 2, 3, 4};
    // The fill differs from every source pixel, so finding it in a corner shows that the corner
    // was filled and not covered by the image.
    ASSERT_EQ(source->setFill(ilPixel(ilUChar, 4, fill)), ilStatusOK);
    LayerStackTransform t;
    // Turned by 30 degrees, a square of side 40 needs about 40 * (0.866 + 0.5) = 54.6 pixels each
    // way. The output must therefore grow, and its corners lie outside the turned square.
    t.rotation = 30.0f;
    t.offsetX = 77.0f;
    // The matrix is built from the fields, so this has to follow the changes to rotation and
    // offset.
    t.RegenMatrix();
    aw::Reference<ilSPMemoryImg> out = TpSelect::getXformedImage(source.get(), t, eFilterBilinear, eFilterBicubic);
    ASSERT_TRUE(out);
    EXPECT_GT(out->getWidth(), 40);
    EXPECT_GT(out->getHeight(), 40);
    const auto* q = static_cast<const std::uint8_t*>(out->getDataPtr());
    EXPECT_EQ(std::memcmp(q, fill, 4), 0) << "the first corner holds the fill";
    // Byte offset of the last pixel with four bytes each and rows packed without padding: 55 x 55
    // would give (3025 - 1) * 4 = 12096.
    const std::size_t last = (static_cast<std::size_t>(out->getWidth()) * out->getHeight() - 1) * 4;
    EXPECT_EQ(std::memcmp(q + last, fill, 4), 0) << "the last corner holds the fill";
}

TEST_F(TpSelectTest, TheAntsTickSkipsDragsAndOtherTools)
{
    CornerSelect* s = select();
    s->setRegion(ilTile(100, 100, 0, 50, 40, 1));
    // Modes 3 and 5 are the two puck drags, of the outline and of the floating pixels. The pattern
    // is read before and after the tick, and must stay the same while a drag is under way.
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
    // The count is compared with itself and not with a fixed number, since other overlays may be
    // in the list. Leaving the tool must take away exactly one.
    const int shown = viewer->manipOverlayCount();
    EXPECT_GE(shown, 1);
    tools->activateTool(static_cast<unsigned>(eToolBrush));
    EXPECT_EQ(viewer->manipOverlayCount(), shown - 1);
}

TEST_F(TpSelectTest, ARefusedGroupMakesNoCommand)
{
    CornerSelect* s = select();
    // With this limit the manager hands out no group, which the probe confirms first. The tool
    // must then float and put down as usual, with its own bracket and the paint receiver both
    // staying null.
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
