// The warp manipulator on a memory canvas over the real engine and a document's undo manager: the
// handles placed on a 256 by 256 layer and hit in order; corner, edge, bias, move and turn drags;
// the buttons pressed and released on or off themselves; commit into one "WarpLayer" command,
// undone and redone; cancel; undo while the warp is open; the Shift axis lock; no undo manager;
// missing pictures; a grip move past the largest layer refused.

#include "WarpManip.h"

#include "PuckTestSupport.h"
#include "ToolsTestSupport.h"

#include "TpCoords.h"
#include "TpCropCommand.h"
#include "TpDocumentManager.h"
#include "TpFlipCommand.h"
#include "TpLSVBase.h"
#include "TpPaintCoreCommand.h"
#include "TpRotateCommand.h"
#include "TpScaleCanvasCommand.h"
#include "TpSketchDocument.h"
#include "TpWarpCommand.h"
#include "TpWarpCommandState.h"
#include "WarpEngine.h"

#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "awUndoGroup.h"
#include "awUndoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A new document whose undo manager takes the engine's records, as start-up arranges.
class WarpManipDocument {
public:
    // The setup runs only when no undo database exists yet. The destructor flushes that database
    // but does not tear it down, so a later test can find it already in place.
    WarpManipDocument()
    {
        if (PntUndoDB() == nullptr)
            (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
        m_document = TpDocumentManager::theOne()->createNewSketchDocument();
    }
    // The document is released first, then the records still in the paint undo list are flushed,
    // so the next test does not start with them.
    ~WarpManipDocument()
    {
        (void)TpDocumentManager::theOne()->releaseSketchDocument(m_document);
        PaintUndoList()->FlushUndoDatabase();
    }

private:
    TpSketchDocument* m_document = nullptr;
};

class WarpManipTest : public ToolCanvasFixture {
protected:
    // The painted square spans x 100 to 356 and y 60 to 316, with its centre at (228, 188). Most
    // coordinates in the tests are offsets from these.
    static constexpr int kX = 100, kY = 60, kSide = 256;
    // Everything a warp in these tests may touch.
    static constexpr int kWorldX = 0, kWorldY = 0, kWorldW = 560, kWorldH = 440;

    // The order matters: the pictures and the undo manager must exist before a warp opens, and the
    // layer must be painted before its bytes are kept as the reference in original.
    void SetUp() override
    {
        makeCanvas(640, 480);
        setView(0, 0);
        controller->setWindowRectangle(0, 0, 640, 480);
        pictures = std::make_unique<PuckPictures>();
        document = std::make_unique<WarpManipDocument>();
        paintLayer();
        original = layerBytes();
        manip = std::make_unique<WarpManip>(nullptr, nullptr);
        // The handler only records what was asked for and does not close the warp. A test that
        // clicks OK or cancel therefore has to call exit itself afterwards.
        manip->terminateHandler = [this](bool bake, bool deferred) {
            terminations.push_back(bake);
            EXPECT_TRUE(deferred);
        };
    }
    // Takes things down in the reverse of the order they were made, so the manipulator goes while
    // the document and pictures still exist. Tests that already reset the document or pictures are
    // fine, since resetting an empty pointer does nothing.
    void TearDown() override
    {
        manip.reset();
        document.reset();
        pictures.reset();
        ToolCanvasFixture::TearDown();
    }

    // Fills the square with an opaque pattern whose neighbouring pixels differ, so even a small
    // shift changes the bytes. The products wrap at 256: column 40 gives 280, stored as 24.
    static void paintLayer()
    {
        std::vector<unsigned char> bytes(std::size_t(kSide) * kSide * 4u);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                unsigned char* p = &bytes[(std::size_t(j) * kSide + i) * 4u];
                p[0] = static_cast<unsigned char>(i * 7), p[1] = static_cast<unsigned char>(j * 13);
                p[2] = static_cast<unsigned char>((i ^ j) & 0xff), p[3] = 255;
            }
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->setTile3D(kX, kY, 0, kSide, kSide, 1, bytes.data()), ilStatusOK);
    }
    // The current layer as the stack shows it over the world rectangle.
    static std::vector<unsigned char> layerBytes()
    {
        // The read is shifted by the layer's offset, so the result depends on what the stack shows
        // and not on where the pixels are stored. With an offset of (7, -5), world (0, 0) is read
        // at layer (-7, 5).
        int ox = 0, oy = 0;
        PaintCore.GetCurrentLayerOffset(ox, oy, -2, PaintManager::kCurrentSlot);
        std::vector<unsigned char> bytes(std::size_t(kWorldW) * kWorldH * 4u);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        // A missing image or failed read gives an empty vector, which differs in size from a good
        // read and so fails a comparison with one.
        if (image == nullptr || image->getTile3D(kWorldX - ox, kWorldY - oy, 0, kWorldW, kWorldH, 1, bytes.data()) != ilStatusOK)
            return {};
        return bytes;
    }
    // The largest difference of any one byte. A size mismatch gives 256, one more than two bytes
    // can differ by, so it fails whatever tolerance the caller uses.
    static int maxDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        if (a.size() != b.size())
            return 256;
        int worst = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }

    // How many bytes differ (all of them when the sizes do).
    static std::size_t bytesOff(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        if (a.size() != b.size())
            return std::max(a.size(), b.size());
        std::size_t off = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            off += a[i] != b[i];
        return off;
    }

    // A failed ASSERT in this and the other void helpers leaves only the helper; the test that
    // called it carries on.
    void open() { ASSERT_TRUE(manip->init()); }
    // Reads the handle's current place, so a test can find a grip or button again after drags have
    // moved it.
    awLinear::PointFlt gripAt(int id)
    {
        ButtonManipInfo& h = manip->getButtonManipInfo(id);
        return awLinear::PointFlt(h.x, h.y, 0.0f);
    }
    // Screen pixels: the view is the identity.
    void drag(float x0, float y0, float x1, float y1)
    {
        // The move is made in two steps, by way of the midpoint. A test that expects the full
        // distance thus also checks that the steps add up to the total and are not counted twice.
        ASSERT_TRUE(manip->onManipDown(x0, y0, true));
        ASSERT_TRUE(manip->onManipDrag((x0 + x1) / 2, (y0 + y1) / 2));
        ASSERT_TRUE(manip->onManipDrag(x1, y1));
        ASSERT_TRUE(manip->onManipUp(x1, y1));
    }
    // A press and release on one spot with no drag between, which is how the buttons are worked.
    void click(float x, float y)
    {
        ASSERT_TRUE(manip->onManipDown(x, y, true));
        ASSERT_TRUE(manip->onManipUp(x, y));
    }
    awLinear::PointFlt okAt() { return gripAt(WarpManip::eOK); }
    awLinear::PointFlt cancelAt() { return gripAt(WarpManip::eCancel); }
    awUndo::Manager* undo() { return awUndo::getInstalledManager(); }
    // Gives 0 when no undo manager is installed, so the same check serves the tests that run
    // without one.
    int groups() { return undo() ? undo()->getNumGroups(false) : 0; }

    std::unique_ptr<PuckPictures> pictures;
    std::unique_ptr<WarpManipDocument> document;
    std::unique_ptr<WarpManip> manip;
    std::vector<unsigned char> original;
    // One entry for each time the handler is called: true for OK, false for cancel.
    std::vector<bool> terminations;
};

TEST_F(WarpManipTest, OpeningPlacesTheGripsOnTheContentAndTheButtonsBesideIt)
{
    open();
    // Grips 0 to 3 run down the left side and then down the right: 0 and 1 are the left corners, 2
    // and 3 the right ones. Grip 4 is the bias in the middle. OK (6) and cancel (7) sit 60 pixels
    // outside the right and left sides at mid height, at x 416 and x 40.
    const struct {
        int id;
        float x, y;
    } places[] = {
        {0, kX, kY}, {1, kX, kY + kSide}, {2, kX + kSide, kY}, {3, kX + kSide, kY + kSide},
        {4, kX + kSide / 2, kY + kSide / 2},
        {6, kX + kSide + 60, kY + kSide / 2}, {7, kX - 60, kY + kSide / 2},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.id);
        const awLinear::PointFlt at = gripAt(p.id);
        EXPECT_NEAR(at.x, p.x, 1.0f);
        EXPECT_NEAR(at.y, p.y, 1.0f);
        EXPECT_NE(manip->getButtonManipInfo(p.id).overlayId, 0u) << "shown";
    }
    EXPECT_GT(manip->getButtonManipInfo(7).zPosition, manip->outline().outlineZPosition);
    EXPECT_EQ(layerBytes(), original) << "opening changes nothing";
    // Closing with OK when nothing was dragged must write no pixels and leave no undo group, and
    // the handles must be gone afterwards.
    manip->exit(true);
    EXPECT_EQ(layerBytes(), original) << "a warp never changed leaves the layer alone";
    EXPECT_EQ(groups(), 0);
    EXPECT_FALSE(manip->hasHandle(0));
}

TEST_F(WarpManipTest, HitTestsFollowTheHandleOrderThenEdgesThenInside)
{
    open();
    // The pictures are 140 pixels square: half size 70, the box -72 .. +74 around the centre.
    const float half = float(PuckPictures::kSide / 2);
    // The overlap cases check out by hand. Grip 4 at (228, 188) covers 156 to 302 by 116 to 262,
    // and grip 2 at (356, 60) covers 284 to 430 by -12 to 134, so (302, 116) lies in both and the
    // answer shows which is tested first.
    const struct {
        float x, y;
        bool hit;
        int id;
    } cases[] = {
        {kX, kY, true, 0},
        {kX - half - 2, kY - half - 2, true, 0},
        {kX + kSide, kY + kSide, true, 3},
        {kX + kSide + half + 4, kY + kSide + half + 4, true, 3},
        {kX + kSide / 2, kY + kSide / 2, true, 4},
        // Grip 4's box overlaps grip 2's: 4 is tested first.
        {kX + kSide / 2 + half + 4, kY + kSide / 2 - half - 2, true, 4},
        {kX + kSide + 60, kY + kSide / 2, true, 6},
        // The OK box overlaps grip 3's, cancel's grip 0's: the buttons are tested first.
        {kX + kSide + 60 - half - 2, kY + kSide / 2 + half + 4, true, 6},
        {kX - 60 + half + 4, kY + kSide / 2 - half - 2, true, 7},
        // Just past a box: the edge under it, or the inside, or the outside.
        {kX - half - 3, kY + 20, false, WarpManip::eOutside},
        {kX + kSide / 2, kY + 5, true, WarpManip::eEdge02},
        {kX + kSide / 2, kY + 30, false, WarpManip::eInside},
        {kX + kSide + 60 + half + 5, kY + kSide / 2, false, WarpManip::eOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Starting from -1 shows that hitTest writes the id even when it returns false: the inside
        // and the outside are reported that way, not as hits.
        int id = -1;
        EXPECT_EQ(manip->hitTest(c.x, c.y, id), c.hit);
        EXPECT_EQ(id, c.id);
    }
    manip->exit(false);
}

TEST_F(WarpManipTest, WithoutPicturesOnlyTheEdgesAndTheInsideAreHit)
{
    // Without pictures no handle can be hit; the edges and the inside still answer.
    pictures.reset();
    open();
    int id = -1;
    // The four edge points lie 5 and 3 pixels inside the outline, then 9 pixels outside it, so an
    // edge answers on both of its sides.
    EXPECT_TRUE(manip->hitTest(kX + 5, kY + kSide / 2, id));
    EXPECT_EQ(id, WarpManip::eEdge01);
    EXPECT_TRUE(manip->hitTest(kX + kSide / 2, kY + kSide - 3, id));
    EXPECT_EQ(id, WarpManip::eEdge31);
    EXPECT_TRUE(manip->hitTest(kX + kSide + 9, kY + 40, id));
    EXPECT_EQ(id, WarpManip::eEdge23);
    EXPECT_TRUE(manip->hitTest(kX + 40, kY - 9, id));
    EXPECT_EQ(id, WarpManip::eEdge02);
    EXPECT_FALSE(manip->hitTest(kX + 100, kY + 100, id));
    EXPECT_EQ(id, WarpManip::eInside);
    EXPECT_FALSE(manip->hitTest(kX, kY, id)) << "a corner is no edge and no grip without its picture";
    // Hovering and dragging with no pictures crash nothing.
    manip->updateManip(WarpManip::eGrip00, WarpManip::eRolledOver);
    // Starts 5 pixels inside the left edge. The grips move by the drag's length, 20, and do not
    // jump to the pointer: grip 0 ends at x 120, not 125.
    drag(kX + 5, kY + kSide / 2, kX + 25, kY + kSide / 2);
    EXPECT_NEAR(gripAt(0).x, kX + 20, 0.01f);
    manip->exit(false);
    EXPECT_EQ(layerBytes(), original);
}

TEST_F(WarpManipTest, AnEdgeDragMovesBothItsGripsAndAMoveDragMovesAll)
{
    open();
    // The press is 3 pixels above the top edge and clear of the corner boxes, which end at x 174
    // and begin again at x 284.
    drag(kX + kSide / 2, kY - 3, kX + kSide / 2 + 7, kY - 23); // edge 13, grips 0 and 2
    EXPECT_NEAR(gripAt(0).x, kX + 7, 0.01f);
    EXPECT_NEAR(gripAt(0).y, kY - 20, 0.01f);
    EXPECT_NEAR(gripAt(2).x, kX + kSide + 7, 0.01f);
    EXPECT_NEAR(gripAt(2).y, kY - 20, 0.01f);
    EXPECT_NEAR(gripAt(1).y, kY + kSide, 0.01f) << "the other side stays";
    // Taken after the edge drag and before the move, so the checks below measure the move alone.
    const awLinear::PointFlt g3 = gripAt(3);
    // Inside, away from every handle: the whole quad moves.
    drag(kX + kSide / 2, kY + 30, kX + kSide / 2 + 10, kY + 60);
    EXPECT_NEAR(gripAt(3).x, g3.x + 10, 0.01f);
    EXPECT_NEAR(gripAt(3).y, g3.y + 30, 0.01f);
    EXPECT_NE(layerBytes(), original) << "the layer shows the warp live";
    manip->exit(false);
    EXPECT_EQ(layerBytes(), original) << "cancel restores the layer byte for byte";
    EXPECT_EQ(groups(), 0) << "no step of a cancelled warp is left";
}

TEST_F(WarpManipTest, TurningOnTheViewCentreOrInPlaceChangesNothing)
{
    open();
    // The view's centre is (320, 240). A step onto it, or one in place, turns nothing.
    ASSERT_TRUE(manip->onManipDown(600, 20, true));
    ASSERT_EQ(manip->currentId(), WarpManip::eOutside);
    const awLinear::PointFlt g0 = gripAt(0);
    ASSERT_TRUE(manip->onManipDrag(600, 20));
    // At the centre itself the pointer has no direction from the centre, so no angle can be worked
    // out; the grips must stay where they are.
    ASSERT_TRUE(manip->onManipDrag(320, 240));
    EXPECT_NEAR(gripAt(0).x, g0.x, 1e-3f);
    EXPECT_NEAR(gripAt(0).y, g0.y, 1e-3f);
    ASSERT_TRUE(manip->onManipUp(320, 240));
    EXPECT_EQ(layerBytes(), original);
    // A quarter turn about (320, 240): clockwise on screen (y down) from right to below.
    ASSERT_TRUE(manip->onManipDown(620, 240, true));
    ASSERT_EQ(manip->currentId(), WarpManip::eOutside);
    // The pointer goes from (300, 0) to (0, 300) relative to the centre. Grip 0 at (100, 60) is
    // (-220, -180) from the centre, turns to (180, -220), and lands on (500, 20).
    ASSERT_TRUE(manip->onManipDrag(320, 540));
    ASSERT_TRUE(manip->onManipUp(320, 540));
    // (x, y) - c = (dx, dy) turns to (-dy, dx).
    EXPECT_NEAR(gripAt(0).x, 320 - (kY - 240), 0.05f);
    EXPECT_NEAR(gripAt(0).y, 240 + (kX - 320), 0.05f);
    manip->exit(false);
}

TEST_F(WarpManipTest, TwoDragsAndOKMakeOneCommandThatUndoesAndRedoes)
{
    open();
    drag(kX, kY, kX + 30, kY + 20);
    drag(kX + kSide, kY + kSide, kX + kSide - 40, kY + kSide + 10);
    // While the warp is open both drags gather in a single preview group, one command for each
    // drag.
    ASSERT_EQ(groups(), 1);
    awUndo::Group* group = undo()->getGroup(-1);
    ASSERT_NE(group, nullptr);
    EXPECT_STREQ(group->getName(), "WarpLayer");
    EXPECT_TRUE(group->isPreview());
    EXPECT_EQ(group->getNumCommands(), 2);
    EXPECT_EQ(group->commandUndoRedoStep(), 1);

    const awLinear::PointFlt ok = okAt();
    click(ok.x, ok.y);
    // The click has only reported the request so far; the commit is made by the exit that follows.
    ASSERT_EQ(terminations, std::vector<bool>{true});
    manip->exit(true);
    const std::vector<unsigned char> committed = layerBytes();
    EXPECT_NE(committed, original);
    ASSERT_EQ(groups(), 1);
    group = undo()->getGroup(-1);
    EXPECT_FALSE(group->isPreview());
    // The warp command, then the paint record of the layer's images before and after.
    ASSERT_EQ(group->getNumCommands(), 2);
    auto* command = dynamic_cast<TpWarpCommand*>(group->getCommand(0));
    ASSERT_NE(command, nullptr);
    EXPECT_NE(dynamic_cast<TpPaintCoreCommand*>(group->getCommand(1)), nullptr);
    // The command spans both drags.
    EXPECT_NEAR(command->after()->boundaryPoint(1).x, kX + 30, 0.01f);
    EXPECT_NEAR(command->after()->boundaryPoint(3).x, kX + kSide - 40, 0.01f);
    // The before state is that of the opening, with the corner at x 100. Had only the last drag
    // been kept, it would already stand at 130.
    EXPECT_NEAR(command->before()->boundaryPoint(1).x, kX, 0.01f);

    // One undo and one redo give the layer's bytes back.
    ASSERT_TRUE(undo()->undoIt());
    // The warp is closed by now, so the undo and redo below have to work without an open
    // manipulator.
    EXPECT_FALSE(manip->isReady());
    EXPECT_EQ(layerBytes(), original);
    ASSERT_TRUE(undo()->doIt());
    EXPECT_EQ(layerBytes(), committed);
}

TEST_F(WarpManipTest, AWarpWithAMovedBiasRedoesToTheCommittedBytes)
{
    open();
    drag(kX, kY, kX + 30, kY + 20);
    drag(kX + kSide / 2, kY + kSide / 2, kX + kSide / 2 + 40, kY + kSide / 2 - 25);
    // Makes sure the bias really moved, since the test would otherwise repeat the plain corner
    // case.
    ASSERT_GT(manip->biasU(), 0.6f);
    drag(kX + kSide, kY + kSide, kX + kSide - 40, kY + kSide + 10);
    const awLinear::PointFlt ok = okAt();
    click(ok.x, ok.y);
    manip->exit(true);
    const std::vector<unsigned char> committed = layerBytes();
    ASSERT_EQ(groups(), 1);
    auto* command = dynamic_cast<TpWarpCommand*>(undo()->getGroup(-1)->getCommand(0));
    ASSERT_NE(command, nullptr);
    // The states are applied straight to the closed manipulator. Going back to the before state
    // may leave a byte off by 1, but the after state must give the committed bytes exactly.
    manip->update(*command->before());
    EXPECT_LE(maxDifference(layerBytes(), original), 1);
    manip->update(*command->after());
    EXPECT_EQ(maxDifference(layerBytes(), committed), 0);
}

TEST_F(WarpManipTest, PressedOnOKAndReleasedElsewhereDoesNothing)
{
    open();
    drag(kX, kY, kX + 30, kY + 20);
    const awLinear::PointFlt ok = okAt();
    ASSERT_TRUE(manip->onManipDown(ok.x, ok.y, true));
    EXPECT_EQ(manip->currentId(), WarpManip::eOK);
    EXPECT_EQ(manip->getButtonManipInfo(WarpManip::eOK).state, WarpManip::ePressed);
    ASSERT_TRUE(manip->onManipDrag(ok.x + 200, ok.y));
    // The button pressed at the start stays the current one through the drag, but OK acts only
    // when the release is on it as well. Here the release is 200 pixels right and 150 down, so the
    // warp stays open with its preview group.
    ASSERT_TRUE(manip->onManipUp(ok.x + 200, ok.y + 150));
    EXPECT_TRUE(terminations.empty());
    EXPECT_EQ(manip->getButtonManipInfo(WarpManip::eOK).state, WarpManip::eRolledOver);
    EXPECT_TRUE(manip->isOpen());
    EXPECT_TRUE(undo()->getGroup(-1)->isPreview());

    const awLinear::PointFlt cancel = cancelAt();
    // The same warp must still be usable after the abandoned press, so cancel is clicked to close
    // it and drop the group.
    click(cancel.x, cancel.y);
    ASSERT_EQ(terminations, std::vector<bool>{false});
    manip->exit(false);
    EXPECT_EQ(layerBytes(), original);
    EXPECT_EQ(groups(), 0);
}

TEST_F(WarpManipTest, UndoWhileOpenShowsTheEarlierStateAndKeepsTheGrips)
{
    open();
    drag(kX, kY, kX + 30, kY + 20);
    const std::vector<unsigned char> afterFirst = layerBytes();
    drag(kX + kSide, kY, kX + kSide + 50, kY - 10);
    awUndo::Group* group = undo()->getGroup(-1);
    ASSERT_EQ(group->getNumCommands(), 2);
    auto* second = dynamic_cast<TpWarpCommand*>(group->getCommand(1));
    // The second drag's before state is handed over directly. It holds the first drag's result, so
    // grip 2 goes back to x 356 while grip 0 keeps its 130.
    manip->update(*second->before());
    EXPECT_TRUE(manip->isOpen());
    EXPECT_NEAR(gripAt(2).x, kX + kSide, 0.01f);
    EXPECT_NEAR(gripAt(0).x, kX + 30, 0.01f);
    EXPECT_EQ(layerBytes(), afterFirst);
    EXPECT_NE(manip->getButtonManipInfo(2).overlayId, 0u);
    manip->exit(false);
    // Cancel goes back to the layer as it was at opening, not to the step shown last.
    EXPECT_EQ(layerBytes(), original);
}

TEST_F(WarpManipTest, ShiftLocksADragToOneAxis)
{
    open();
    // Each case gives the handle, the pointer's movement, the expected lock (0 none, 1 horizontal,
    // 2 vertical) and the movement left after locking.
    const struct {
        int id;
        float x, y;
        int lock;
        float ex, ey;
    } cases[] = {
        {WarpManip::eGrip00, 0.6f, 0.9f, 0, 0.6f, 0.9f}, // below a pixel both ways: undecided
        {WarpManip::eGrip00, 5.0f, 5.0f, 1, 5.0f, 0.0f}, // equal lengths: horizontal
        {WarpManip::eGrip00, 3.0f, 8.0f, 2, 0.0f, 8.0f},
        {WarpManip::eEdge01, 8.0f, 3.0f, 1, 8.0f, 0.0f},
        {WarpManip::eInside, 1.0f, 9.0f, 2, 0.0f, 9.0f},
        {WarpManip::eOutside, 1.0f, 9.0f, 0, 1.0f, 9.0f}, // never a turn
        {WarpManip::eOK, 1.0f, 9.0f, 0, 1.0f, 9.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // The handle is set by hand, and the press passes false so that this choice is kept. A hit
        // test at (200, 200) would find the bias grip, whose box covers 156 to 302 by 116 to 262.
        manip->updateManip(c.id, WarpManip::ePressed);
        ASSERT_TRUE(manip->onManipDown(200, 200, false));
        float x = 200 + c.x, y = 200 + c.y;
        // The coordinates are changed in place: with a horizontal lock the y goes back to that of
        // the press, so (205, 205) becomes (205, 200).
        manip->updateMousePosition(true, x, y);
        EXPECT_EQ(manip->axisLock(), c.lock);
        EXPECT_FLOAT_EQ(x, 200 + c.ex);
        EXPECT_FLOAT_EQ(y, 200 + c.ey);
        float fx = 200 + c.x, fy = 200 + c.y;
        manip->updateMousePosition(false, fx, fy);
        EXPECT_FLOAT_EQ(fx, 200 + c.x) << "no constraint without Shift";
        ASSERT_TRUE(manip->onManipUp(200, 200));
    }
    // A locked grip drag stays on its line.
    const awLinear::PointFlt ok0 = gripAt(0);
    ASSERT_TRUE(manip->onManipDown(kX, kY, true));
    // The first step, (10, 2), fixes the lock as horizontal. The second strays 6 pixels the other
    // way, yet the grip ends exactly 20 to the right with its y unchanged.
    for (auto [dx, dy] : {std::pair{10.0f, 2.0f}, std::pair{20.0f, -6.0f}}) {
        float x = kX + dx, y = kY + dy;
        manip->updateMousePosition(true, x, y);
        ASSERT_TRUE(manip->onManipDrag(x, y));
    }
    ASSERT_TRUE(manip->onManipUp(kX + 20, kY));
    EXPECT_NEAR(gripAt(0).x, ok0.x + 20, 0.01f);
    EXPECT_NEAR(gripAt(0).y, ok0.y, 0.01f);
    manip->exit(false);
}

TEST_F(WarpManipTest, WithoutAnUndoManagerAWarpCommits)
{
    // Releasing the document takes the installed undo manager with it, as the next line confirms.
    // The warp then has to commit with no group to record into.
    document.reset();
    ASSERT_EQ(undo(), nullptr);
    open();
    drag(kX, kY, kX + 30, kY + 20);
    drag(kX + kSide, kY, kX + kSide + 10, kY + 20);
    const awLinear::PointFlt ok = okAt();
    click(ok.x, ok.y);
    ASSERT_EQ(terminations, std::vector<bool>{true});
    manip->exit(true);
    EXPECT_NE(layerBytes(), original);
    EXPECT_EQ(manip->openGroup(), nullptr);
}

TEST_F(WarpManipTest, WithUndoSwitchedOffAWarpCommits)
{
    ASSERT_NE(undo(), nullptr);
    // Unlike the test above, a manager is installed here but hands out no group, so the drags and
    // the commit must cope with having none.
    undo()->setUndoGroupLimit(-1); // the manager makes no groups
    open();
    drag(kX, kY, kX + 30, kY + 20);
    drag(kX + kSide, kY, kX + kSide + 10, kY + 20);
    EXPECT_EQ(groups(), 0);
    // Commits by calling exit directly, without a click on OK.
    manip->exit(true);
    EXPECT_NE(layerBytes(), original);
    EXPECT_EQ(groups(), 0);
}

TEST_F(WarpManipTest, MovesTheEngineCannotTakeAreRefused)
{
    open();
    // The bias grip off the mesh: refused, the bias kept, nothing rendered.
    drag(kX + kSide / 2, kY + kSide / 2, kX + kSide + 200, kY + kSide / 2);
    // The drag ended at x 556, 200 pixels past the right side. The helper still expects each
    // pointer event to be accepted, so a refused move shows only in the unchanged bias, layer and
    // undo list.
    EXPECT_FLOAT_EQ(manip->biasU(), 0.5f);
    EXPECT_FLOAT_EQ(manip->biasV(), 0.5f);
    EXPECT_EQ(layerBytes(), original);
    EXPECT_EQ(groups(), 0);
    // A corner thrown past the largest layer: refused.
    ASSERT_TRUE(manip->onManipDown(kX, kY, true));
    // Calls the warp step directly, between a press and a release, because its own result is what
    // tells of the refusal.
    EXPECT_FALSE(manip->warp_interact(WarpManip::eGrip00, 3.0e6f, 3.0e6f));
    ASSERT_TRUE(manip->onManipUp(kX, kY));
    EXPECT_NEAR(gripAt(0).x, kX, 0.01f);
    // A bias move on the mesh is taken.
    drag(kX + kSide / 2, kY + kSide / 2, kX + kSide / 2 + 40, kY + kSide / 2);
    // From the middle, 40 of 256 pixels is about 0.16 of the width, which takes the bias from 0.5
    // past 0.6.
    EXPECT_GT(manip->biasU(), 0.6f);
    EXPECT_NEAR(gripAt(4).x, kX + kSide / 2 + 40, 1.0f);
    manip->exit(false);
    EXPECT_EQ(layerBytes(), original);
}

TEST_F(WarpManipTest, ALayerWithoutContentOpensNoHandles)
{
    ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    // All four channels are zero, alpha included, so the layer is left fully transparent.
    std::vector<unsigned char> clear(std::size_t(kSide) * kSide * 4u, 0);
    ASSERT_EQ(image->setTile3D(kX, kY, 0, kSide, kSide, 1, clear.data()), ilStatusOK);
    // After init fails, each pointer event must be turned down, and a later exit, even one asking
    // to commit, must do no harm.
    EXPECT_FALSE(manip->init());
    EXPECT_FALSE(manip->isOpen());
    EXPECT_FALSE(manip->onManipDown(10, 10, true));
    EXPECT_FALSE(manip->onManipDrag(20, 20));
    EXPECT_FALSE(manip->onManipUp(20, 20));
    manip->exit(true);
    EXPECT_FALSE(manip->isReady());
}

TEST_F(WarpManipTest, AViewChangeRedrawsTheHandlesWhereTheViewNowShowsThem)
{
    open();
    // The same overlay id is used before and after the view change, so the handle's picture must
    // be moved under its id and not replaced by a new one.
    const unsigned id = manip->getButtonManipInfo(WarpManip::eGrip00).overlayId;
    ilSPMemoryImg* image = nullptr;
    int x0 = 0, y0 = 0, z = 0;
    ilTile bounds;
    float opacity = 0.0f;
    ASSERT_TRUE(manip->viewer()->getManipOverlayInformation(id, &image, x0, y0, bounds, opacity, z));
    setView(30, 20);
    // Setting the view does not by itself stand for the notice; this call tells the listeners, and
    // the manipulator redraws in answer.
    controller->sendViewChanged();
    int x1 = 0, y1 = 0;
    ASSERT_TRUE(manip->viewer()->getManipOverlayInformation(id, &image, x1, y1, bounds, opacity, z));
    float sx = kX, sy = kY;
    TpCoords::convertToScreenCoords(sx, sy);
    // The overlay's position is its top left corner, half a picture (70 pixels) up and left of the
    // handle. The screen point is cut to a whole number before the half is taken off, and the test
    // follows that order.
    EXPECT_EQ(x1, static_cast<int>(sx) - PuckPictures::kSide / 2);
    EXPECT_EQ(y1, static_cast<int>(sy) - PuckPictures::kSide / 2);
    EXPECT_NE(std::make_pair(x0, y0), std::make_pair(x1, y1)) << "the view moved";
    // The edges answer in the new view too.
    int hit = -1;
    float ix = kX + kSide / 2, iy = kY + 30;
    TpCoords::convertToScreenCoords(ix, iy);
    // Hit tests take screen points, so the world point inside the quad is converted first.
    EXPECT_FALSE(manip->hitTest(ix, iy, hit));
    EXPECT_EQ(hit, WarpManip::eInside);
    manip->exit(false);
}

// Every geometric edit gives back, on undo, the very bytes the layer had before it and, on redo,
// the very bytes it made; a new edit after an undo starts from those bytes, so cycles of edit and
// undo cannot drift. The layer is a soft ring (anti-aliased edges, partial alpha) with an offset.
TEST_F(WarpManipTest, EveryGeometricEditUndoesAndRedoesByteForByte)
{
    ASSERT_TRUE(paintSoftRing(PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot), kX, kY, kSide));
    // A moved layer: the first warp moves the offset into the layer's pixels.
    LayerStackTransform identity;
    identity.RegenMatrix();
    PaintCore.SetCurrentLayerOffset(identity, 7, -5, -2, PaintManager::kCurrentSlot, false, false);
    int ox = 0, oy = 0;
    PaintCore.GetCurrentLayerOffset(ox, oy, -2, PaintManager::kCurrentSlot);
    ASSERT_EQ(std::make_pair(ox, oy), std::make_pair(7, -5));

    const auto warp = [this](const std::vector<std::array<float, 4>>& drags) {
        // The list of drags is copied into the returned function, because that function is stored
        // in the table and runs long after the caller's list is gone.
        return [this, drags] {
            if (!manip->init())
                return false;
            for (const auto& d : drags)
                drag(d[0], d[1], d[2], d[3]);
            // OK is looked up after the drags and not before, so that the click lands where the
            // button is by then.
            const awLinear::PointFlt ok = okAt();
            click(ok.x, ok.y);
            manip->exit(true);
            return true;
        };
    };
    const float x1 = kX + kSide, y1 = kY + kSide, cx = kX + kSide / 2, cy = kY + kSide / 2;
    const struct {
        const char* name;
        std::function<bool()> apply;
    } edits[] = {
        {"warp: a corner dragged", warp({{kX, kY, kX + 37, kY + 21}})},
        {"warp: an edge, then the bias", warp({{cx, kY, cx + 13, kY - 17}, {cx, cy, cx + 29, cy - 11}})},
        {"warp: the whole quad moved", warp({{cx + 20, cy + 40, cx + 33, cy + 47}})},
        {"warp: turned about the view's centre", warp({{x1 + 60, y1 + 10, x1 + 40, y1 + 45}})},
        {"turn canvas right", [] { return TpRotateCommand::performCommand(true); }},
        {"scale canvas",
         [] {
             // Multiplying before dividing keeps the whole-number arithmetic from giving zero: 640
             // by 480 becomes 426 by 360, while 2 / 3 on its own would be 0.
             const ilTile old = TpCropCommand::sCanvasTile();
             return TpScaleCanvasCommand::performCommand(old, 100.0f, TpUnits::ePixelsPerInch,
                                                         ilTile(old.x, old.y, 0, old.nx * 2 / 3, old.ny * 3 / 4, 1),
                                                         100.0f, TpUnits::ePixelsPerInch, nullptr);
         }},
        {"flip layer", [] { return TpFlipCommand::performCommand(false, true); }},
        {"flip canvas", [] { return TpFlipCommand::performCommand(true, false); }},
        {"crop",
         [] {
             return TpCropCommand::performCommand(TpCropCommand::sCanvasTile(), ilTile(50, 40, 0, 300, 250, 1), false,
                                                  nullptr);
         }},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Taken once for all three cycles. Each cycle ends undone, so the next edit, and the next
        // entry in the table, must start from exactly these bytes.
        const std::vector<unsigned char> before = layerBytes();
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(testing::Message() << "cycle " << cycle);
            ASSERT_TRUE(edit.apply());
            const std::vector<unsigned char> after = layerBytes();
            // An edit that changed nothing would pass all the checks below, so it has to be ruled
            // out first.
            ASSERT_NE(after, before);
            // The second round shows that undoing and redoing leaves the stored images fit to be
            // used again.
            for (int round = 0; round < 2; ++round) {
                ASSERT_TRUE(undo()->undoIt());
                EXPECT_EQ(bytesOff(layerBytes(), before), 0u);
                ASSERT_TRUE(undo()->doIt());
                EXPECT_EQ(bytesOff(layerBytes(), after), 0u);
            }
            ASSERT_TRUE(undo()->undoIt());
            EXPECT_EQ(bytesOff(layerBytes(), before), 0u);
        }
    }
}

// An undo reached while a warp is open replaces the layer's images under it; a warp closed with no
// change then leaves the layer as that undo made it, committed or cancelled.
TEST_F(WarpManipTest, AnUndoWhileAnUnchangedWarpIsOpenStands)
{
    for (const bool bake : {true, false}) {
        SCOPED_TRACE(bake ? "OK" : "cancel");
        ASSERT_TRUE(TpFlipCommand::performCommand(false, true));
        const std::vector<unsigned char> flipped = layerBytes();
        ASSERT_NE(flipped, original);
        open();
        // The open warp has made no change and so has no group of its own; the newest step is
        // still the flip, and that is what gets undone.
        ASSERT_TRUE(undo()->undoIt());
        EXPECT_EQ(layerBytes(), original);
        manip->exit(bake);
        EXPECT_EQ(layerBytes(), original);
        // The redo must still be there: closing the unchanged warp may not add a step, as that
        // would take the undone flip's place.
        ASSERT_TRUE(undo()->doIt());
        EXPECT_EQ(layerBytes(), flipped);
        // Undoes the flip again so that the second pass, with cancel, starts from the original
        // layer.
        ASSERT_TRUE(undo()->undoIt());
    }
}
