// The warp quad's grips, buttons and outline on a memory canvas over the real engine: a grip's
// overlay added at its first update, its picture swapped in place, moved, hidden; no overlay for
// a missing picture; the outline's edge and interior tests; its painting in an off-screen stack
// that leaves the drawing, the current stack and the undo history alone; no repaint for the same
// points; nothing painted into the drawing when every stack slot is taken.

#include "ButtonManipInfo.h"
#include "ilSPMemoryImg.h"
#include "RectBoundaryManipInfo.h"

#include "ToolsTestSupport.h"

#include "TpDocumentManager.h"
#include "TpLSVBase.h"
#include "TpPaintCoreCommand.h"
#include "TpSketchDocument.h"

#include "PaintManager.h"
#include "PntUndoList.h"
#include "PntUndoOper.h"
#include "awUndoManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class WarpManipInfoTest : public ToolCanvasFixture {
protected:
    void SetUp() override
    {
        makeCanvas(400, 300);
        setView(0, 0);
        controller->setWindowRectangle(0, 0, 400, 300);
        viewer = controller->getLayerStackViewer();
        ASSERT_NE(viewer, nullptr);
        for (int state = 0; state < 3; ++state)
            row[state] = picture(state == 0 ? 10 : 12);
    }
    static aw::Reference<ilSPMemoryImg> picture(int side)
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(side, side, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < side * side; ++i)
            p[i] = 0xff2040a0u;
        return image;
    }
    struct Shown {
        ilSPMemoryImg* image = nullptr;
        int x = 0, y = 0, z = 0;
        float opacity = -1.0f;
    };
    Shown shown(unsigned id)
    {
        Shown s;
        ilTile bounds;
        EXPECT_TRUE(viewer->getManipOverlayInformation(id, &s.image, s.x, s.y, bounds, s.opacity, s.z));
        return s;
    }
    static RectBoundaryManipInfo square(TpLSVBase* viewer)
    {
        RectBoundaryManipInfo outline;
        outline.viewer = viewer;
        outline.setPoints({100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0});
        return outline;
    }

    TpLSVBase* viewer = nullptr;
    aw::Reference<ilSPMemoryImg> row[3];
};

TEST_F(WarpManipInfoTest, AGripIsAddedSwappedInPlaceMovedAndHidden)
{
    ButtonManipInfo grip;
    grip.viewer = viewer;
    grip.images = row;
    grip.x = 50.7f, grip.y = 40.2f;
    grip.zPosition = 3;
    grip.update(false);
    ASSERT_NE(grip.overlayId, 0u);
    Shown s = shown(grip.overlayId);
    EXPECT_EQ(s.image, row[0].get());
    EXPECT_EQ(s.x, 50 - 5) << "centred on the truncated position";
    EXPECT_EQ(s.y, 40 - 5);
    EXPECT_EQ(s.z, 3);
    EXPECT_EQ(s.opacity, 1.0f);
    EXPECT_FALSE(grip.dirty);

    const unsigned id = grip.overlayId;
    grip.state = ButtonManipInfo::eRolledOver;
    grip.dirty = true;
    grip.update(false);
    EXPECT_EQ(grip.overlayId, id) << "the same overlay";
    s = shown(id);
    EXPECT_EQ(s.image, row[1].get());
    EXPECT_EQ(s.x, 50 - 6) << "placed again for the new size";

    grip.x = 80.0f;
    grip.moved = grip.dirty = true;
    grip.visible = false;
    grip.update(false);
    s = shown(id);
    EXPECT_EQ(s.x, 80 - 6);
    EXPECT_EQ(s.opacity, 0.0f);
    EXPECT_GE(grip.dirtyRegion.nx, 80 - 50 + 12) << "before and after";

    // Nothing changed: no update without force.
    grip.x = 120.0f;
    grip.update(false);
    EXPECT_EQ(shown(id).x, 80 - 6);
}

TEST_F(WarpManipInfoTest, AGripWithoutAPictureShowsNothing)
{
    aw::Reference<ilSPMemoryImg> missing[3];
    ButtonManipInfo grip;
    grip.viewer = viewer;
    grip.images = missing;
    grip.update(true);
    EXPECT_EQ(grip.overlayId, 0u);
    EXPECT_FALSE(grip.shownImage);
    ButtonManipInfo none;
    none.viewer = viewer;
    none.update(true);
    EXPECT_EQ(none.overlayId, 0u);
}

TEST_F(WarpManipInfoTest, EdgesAreHitWithinTenPixelsStrictlyInsideTheirSpan)
{
    RectBoundaryManipInfo outline = square(viewer);
    struct Row {
        float x, y;
        bool hit;
        int edge;
    };
    const Row rows[] = {
        {150, 110, true, RectBoundaryManipInfo::eEdge01},  // 10 px from y = 100
        {150, 90, true, RectBoundaryManipInfo::eEdge01},   // 10 px outside
        {150, 89, false, 0},                               // 11 px
        {210, 150, true, RectBoundaryManipInfo::eEdge12},
        {150, 195, true, RectBoundaryManipInfo::eEdge23},
        {95, 150, true, RectBoundaryManipInfo::eEdge30},
        {150, 150, false, 0},
        {100, 95, false, 0},                               // projection 0 on edge 10, 1 on edge 11
        {300, 100, false, 0},                              // on the line, past the span
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << ", " << r.y);
        int edge = 0;
        EXPECT_EQ(outline.hitTest(r.x, r.y, edge), r.hit);
        if (r.hit) {
            EXPECT_EQ(edge, r.edge);
        }
    }
    // A degenerate edge is never hit: p1 on p0.
    outline.setPoints({100, 100, 0}, {100, 100, 0}, {200, 200, 0}, {100, 200, 0});
    int edge = 0;
    EXPECT_FALSE(outline.hitTest(100, 100, edge) && edge == RectBoundaryManipInfo::eEdge01);
}

TEST_F(WarpManipInfoTest, InsideIsStrictAndFollowsTheQuad)
{
    RectBoundaryManipInfo outline = square(viewer);
    EXPECT_TRUE(outline.inside(150, 150));
    EXPECT_TRUE(outline.inside(101, 199));
    EXPECT_FALSE(outline.inside(100, 150)) << "on the bounding box";
    EXPECT_FALSE(outline.inside(150, 200));
    EXPECT_FALSE(outline.inside(250, 150));
    // A diamond: the box's corners are outside.
    outline.setPoints({150, 100, 0}, {200, 150, 0}, {150, 200, 0}, {100, 150, 0});
    EXPECT_TRUE(outline.inside(150, 150));
    EXPECT_FALSE(outline.inside(105, 105));
    EXPECT_TRUE(outline.inside(120, 150));
}

TEST_F(WarpManipInfoTest, TheOutlineIsPaintedOffscreenAndLeavesTheDrawingAlone)
{
    if (PntUndoDB() == nullptr)
        (void)SetupPntUndoList(&TpPaintCoreCommand::addUndoOperCallback);
    TpSketchDocument* document = TpDocumentManager::theOne()->createNewSketchDocument();
    const int stack = PaintCore.GetCurrentLayerStack();
    const int layers = PaintCore.GetLayerCount(stack);
    const int layer = PaintCore.GetCurrentLayer(stack);
    const int groups = awUndo::getInstalledManager()->getNumGroups(false);

    RectBoundaryManipInfo outline = square(viewer);
    outline.update(false);
    ASSERT_TRUE(outline.outlineImage);
    EXPECT_EQ(outline.paintCount, 1);
    EXPECT_NE(outline.outlineOverlayId, 0u);
    EXPECT_GE(outline.offscreenStack, 0);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), stack);
    EXPECT_EQ(PaintCore.GetLayerCount(stack), layers);
    EXPECT_EQ(PaintCore.GetCurrentLayer(stack), layer);
    EXPECT_EQ(awUndo::getInstalledManager()->getNumGroups(false), groups);
    // The edge y = 100 is painted, the middle is not.
    const int w = outline.outlineImage->getWidth();
    const auto* p = static_cast<const std::uint8_t*>(outline.outlineImage->getDataPtr());
    auto alpha = [&](int x, int y) { return p[(static_cast<std::size_t>(y) * w + x) * 4 + 3]; };
    int painted = 0;
    for (int y = 97; y <= 103; ++y)
        painted += alpha(150, y) > 0;
    EXPECT_GT(painted, 0);
    EXPECT_EQ(alpha(150, 150), 0);

    // The same points again: no repaint; a rolled-over edge: one.
    outline.setPoints({100, 100, 0}, {200, 100, 0}, {200, 200, 0}, {100, 200, 0});
    outline.update(false);
    EXPECT_EQ(outline.paintCount, 1);
    outline.edgeStates[0] = 1;
    outline.dirty = true;
    outline.update(false);
    EXPECT_EQ(outline.paintCount, 2);

    // The centre marker: the view's middle, above the outline, shown only while asked.
    outline.centreImage = picture(9);
    outline.centreShown = true;
    outline.update(true);
    ASSERT_NE(outline.centreOverlayId, 0u);
    Shown centre = shown(outline.centreOverlayId);
    EXPECT_EQ(centre.x, 200 - 4);
    EXPECT_EQ(centre.y, 150 - 4);
    EXPECT_EQ(centre.z, shown(outline.outlineOverlayId).z + 17);
    EXPECT_EQ(centre.opacity, 1.0f);
    outline.centreShown = false;
    outline.update(true);
    EXPECT_EQ(shown(outline.centreOverlayId).opacity, 0.0f);

    outline.remove(true);
    EXPECT_EQ(outline.offscreenStack, -1);
    EXPECT_EQ(outline.centreOverlayId, 0u);
    EXPECT_EQ(outline.outlineOverlayId, 0u);
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), stack);
    EXPECT_EQ(awUndo::getInstalledManager()->getNumGroups(false), groups);
    (void)TpDocumentManager::theOne()->releaseSketchDocument(document);
    PaintUndoList()->FlushUndoDatabase();
}

// A repaint composites only around the old and the new strokes: after every change the outline's
// picture holds the very bytes that compositing the whole off-screen stack gives, through moves
// small and large, turns (slanted edges span large boxes), highlighted edges, a corner far off
// the view, and a quad shrunk to a point.
TEST_F(WarpManipInfoTest, ARepaintHoldsTheBytesOfAWholeComposite)
{
    struct Step {
        float x[4], y[4];
        int edgeStates[4];
    };
    const Step steps[] = {
        {{100, 200, 200, 100}, {100, 100, 200, 200}, {0, 0, 0, 0}},
        {{103, 203, 197, 100}, {98, 101, 205, 199}, {0, 0, 0, 0}},
        {{20, 380, 300, 60}, {40, 10, 290, 250}, {0, 0, 0, 0}},
        {{200, 350, 200, 50}, {20, 150, 280, 150}, {1, 0, 2, 0}},
        {{200, 350, 200, 50}, {20, 150, 280, 150}, {0, 2, 0, 1}},
        {{150, 5000, 180, 160}, {150, 160, 4000, 190}, {0, 0, 0, 0}},
        {{120, 120, 120, 120}, {80, 80, 80, 80}, {0, 0, 0, 0}},
        {{300, 390, 390, 300}, {200, 200, 290, 290}, {0, 0, 0, 0}},
    };
    const auto place = [](RectBoundaryManipInfo& outline, const Step& step) {
        using awLinear::PointFlt;
        outline.setPoints(PointFlt(step.x[0], step.y[0], 0.0f), PointFlt(step.x[1], step.y[1], 0.0f),
                          PointFlt(step.x[2], step.y[2], 0.0f), PointFlt(step.x[3], step.y[3], 0.0f));
        for (int e = 0; e < 4; ++e)
            outline.edgeStates[e] = step.edgeStates[e];
        outline.dirty = true;
    };
    const auto bytes = [](const RectBoundaryManipInfo& outline) {
        const auto* p = static_cast<const std::uint8_t*>(outline.outlineImage->getDataPtr());
        return std::vector<std::uint8_t>(p, p + std::size_t(outline.outlineImage->getWidth()) *
                                                    std::size_t(outline.outlineImage->getHeight()) * 4);
    };
    RectBoundaryManipInfo outline;
    outline.viewer = viewer;
    std::vector<std::uint8_t> last;
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << step++);
        place(outline, s);
        outline.update(false);
        ASSERT_TRUE(outline.outlineImage);
        const std::vector<std::uint8_t> shown = bytes(outline);
        EXPECT_NE(shown, last) << "the outline did not change";
        last = shown;

        const int current = PaintCore.GetCurrentLayerStack();
        PaintCore.SetCurrentLayerStack(outline.offscreenStack);
        PaintCore.DamageRegion(ilTile(0, 0, 0, outline.outlineImage->getWidth(), outline.outlineImage->getHeight(), 1),
                               outline.offscreenStack);
        PaintCore.UpdateImagePlaneBits(true, true);
        PaintCore.SetCurrentLayerStack(current);
        EXPECT_TRUE(bytes(outline) == shown) << "a whole composite differs";
    }
    outline.remove(false);
}

// On a display of two pixels a point the window's rectangle comes in pixels (400 by 300 points,
// 800 by 600 pixels): the outline's picture covers all of it, its edges lie at the quad's pixels
// also beyond the first 400 by 300 (a picture sized in points would show a quarter of a large
// quad), and the centre marker sits at the middle of the pixels.
class WarpManipInfoScale2Test : public WarpManipInfoTest {
protected:
    void SetUp() override
    {
        makeCanvas(400, 300, 2.0f);
        setView(0, 0);
        controller->setWindowRectangle(0, 0, 800, 600);
        viewer = controller->getLayerStackViewer();
        ASSERT_NE(viewer, nullptr);
    }
};

TEST_F(WarpManipInfoScale2Test, TheOutlineCoversTheWindowInPixels)
{
    ASSERT_EQ(view->widthInPixel(), 800);
    RectBoundaryManipInfo outline;
    outline.viewer = viewer;
    outline.setPoints({100, 100, 0}, {700, 100, 0}, {700, 500, 0}, {100, 500, 0});
    outline.centreImage = picture(9);
    outline.centreShown = true;
    outline.update(false);
    ASSERT_TRUE(outline.outlineImage);
    EXPECT_EQ(outline.outlineImage->getWidth(), 800);
    EXPECT_EQ(outline.outlineImage->getHeight(), 600);
    const int w = outline.outlineImage->getWidth();
    const auto* p = static_cast<const std::uint8_t*>(outline.outlineImage->getDataPtr());
    auto alpha = [&](int x, int y) { return p[(static_cast<std::size_t>(y) * w + x) * 4 + 3]; };
    // Each edge is painted where it lies, the far ones beyond the points' extent included.
    const struct {
        int x, y, dx, dy;
    } edges[] = {{400, 100, 0, 1}, {700, 300, 1, 0}, {400, 500, 0, 1}, {100, 300, 1, 0}, {650, 500, 0, 1}};
    for (const auto& e : edges) {
        SCOPED_TRACE(testing::Message() << e.x << ", " << e.y);
        int painted = 0;
        for (int d = -3; d <= 3; ++d)
            painted += alpha(e.x + d * e.dx, e.y + d * e.dy) > 0;
        EXPECT_GT(painted, 0);
    }
    EXPECT_EQ(alpha(400, 300), 0);
    EXPECT_EQ(alpha(600, 400), 0);
    // The overlay spans the quad's pixels; the centre marker the pixels' middle.
    EXPECT_EQ(outline.boundary(true), ilTile(100, 100, 0, 600, 400, 1));
    ASSERT_NE(outline.centreOverlayId, 0u);
    const Shown centre = shown(outline.centreOverlayId);
    EXPECT_EQ(centre.x, 400 - 4);
    EXPECT_EQ(centre.y, 300 - 4);
    outline.remove(false);
}

TEST_F(WarpManipInfoTest, WithEveryStackSlotTakenNoOutlineIsPaintedIntoTheDrawing)
{
    const int stack = PaintCore.GetCurrentLayerStack();
    const int layers = PaintCore.GetLayerCount(stack);
    std::vector<int> taken;
    const bool suspended = PaintCore.SuspendUndo(true);
    // Each filler stack gets a one-pixel frame buffer: a default viewer would allocate and clear
    // a full-size one for every one of the hundreds of slots.
    const auto fillerParms = [] {
        ViewerParms parms;
        parms.viewerImage = aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(1, 1, 1, 4), ilUChar, ilInterleaved));
        return parms;
    };
    for (int slot = PaintCore.AddLayerStack(fillerParms()); slot >= 0; slot = PaintCore.AddLayerStack(fillerParms()))
        taken.push_back(slot);
    PaintCore.SetCurrentLayerStack(stack);
    RectBoundaryManipInfo outline = square(viewer);
    outline.update(false);
    EXPECT_FALSE(outline.outlineImage);
    EXPECT_EQ(outline.offscreenStack, -1);
    EXPECT_EQ(PaintCore.GetLayerCount(stack), layers) << "no layer added to the drawing";
    EXPECT_EQ(PaintCore.GetCurrentLayerStack(), stack);
    for (int slot : taken)
        PaintCore.DeleteLayerStack(slot);
    PaintCore.SetCurrentLayerStack(stack);
    PaintCore.SuspendUndo(suspended);
}
