// The paint manager's layer, selection and canvas operations: the records they leave, undo back
// to the same pixels, the merge-below lookup, the view transform's whole offsets, and a canvas
// saved and rebuilt through layer images and attributes.

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "LayerIterator.h"
#include "LayerOpsTestSupport.h"
#include "awUtilAsyncTaskProgress.h"
#include "ilSPMemoryImg.h"

#include <functional>

using namespace LayerOpsTestSupport;
using LayerStackTestSupport::addEmptyLayer;
using LayerStackTestSupport::addLayer;
using LayerTestSupport::paint;
using LayerTestSupport::pixel;

namespace {

// Gives addLayer a plain function that paints by image pixel. A layer's offset is added
// afterwards, so pattern pixel (0, 0) of the layer at (5, 7) shows at canvas (5, 7).
std::uint32_t opsPattern(int x, int y) { return LayerTestSupport::patternValue(x, y); }

// The composite's pixel at canvas (x, y) of a canvas width wide.
std::uint32_t opsAt(const std::vector<std::uint32_t>& pixels, int width, int x, int y)
{
    // Rows lie one after another: at width 64, (53, 20) is element 20 * 64 + 53 = 1333. The cast
    // comes first, so the product is formed in size_t. Nothing checks the range, so x and y must
    // lie on the canvas and width must be the canvas's own.
    return pixels[static_cast<std::size_t>(y) * width + x];
}

// The handle that stands for no layer. It ends the iterator's walk, it is what a failed AddLayer
// is compared with, and the merge-below lookup gives it when there is nothing to merge into.
void* opsNone() { return Layer::sHandleFromId(-1); }

} // namespace

// The tests work on the canvas newCanvas made last, which is also the current one; threeLayers
// needs that canvas to exist already. In the calls below, slot -2 and handle id -2 mean the
// current canvas and its current layer, while slots such as 123 and 300 are used as empty ones.
class PaintManagerLayers : public PaintCoreFixture {
protected:
    // Three layers: a pattern at (5, 7), a half-covering red square, a blue bar on top; the
    // middle one current.
    void threeLayers()
    {
        // On the canvas the pattern covers x 5 to 34 and y 7 to 26, and the square 10 to 29 both
        // ways, so they overlap. The bar, at y 30 to 33, touches neither. Space stays free to the
        // right and below, and several later cases paint there so that their change shows.
        LayerStack* s = current();
        addLayer(s, ilTile(0, 0, 0, 30, 20, 1), opsPattern, false, 5, 7);
        addLayer(s, ilTile(10, 10, 0, 20, 20, 1), [](int, int) { return 0xFF0000FFu; });
        addLayer(s, ilTile(0, 30, 0, 64, 4, 1), [](int, int) { return 0x80800000u; });
        // Indexes count from 1 at the bottom, so 2 is the red square. It has a layer below it to
        // merge into and one above it to move past.
        s->SetCurrentLayer(2, false, false);
    }
};

// Goes through the manager's getters for each layer, then feeds the values to its setters on a
// second canvas. An attribute lost on the way shows as a different composite, provided it affects
// the picture; the name is therefore checked by itself, and so is the mask.
TEST_F(PaintManagerLayers, CanvasRebuiltFromItsLayerImagesAndAttributesComposesTheSame)
{
    // The slot is kept because the second newCanvas further down makes its own canvas current.
    const int source = newCanvas(64, 48);
    // The background belongs to the canvas and not to a layer, so the walk over the layers does
    // not carry it; the rebuilt canvas is given the same colour again.
    PaintCore.SetBackgroundColor(PaintColor(0.2f, 0.4f, 0.6f, 1.0f), source, false);
    LayerStack* s = current();
    Layer* a = addLayer(s, ilTile(0, 0, 0, 30, 20, 1), opsPattern, false, 5, 7);
    a->SetLayerName("Ground");
    // Added above "Ground", so it takes index 2. The red and green layer becomes 3 and the white
    // one 4.
    addLayer(
        s, ilTile(2, 2, 0, 10, 10, 1), [](int, int) { return 200u; }, true); // a mask on it
    // Columns 10 to 19 are opaque red and columns 20 to 39 a partly transparent green, so the
    // multiply mode is tried with full and with partial coverage.
    Layer* b = addLayer(s, ilTile(10, 10, 0, 30, 30, 1), [](int x, int) { return x < 20 ? 0xFF0000FFu : 0x60006000u; });
    b->SetLayerBlendMode(kPSDMultiply);
    b->SetLayerColorLabel(eLabelRed);
    Layer* c = addLayer(s, ilTile(0, 0, 0, 64, 48, 1), [](int, int) { return 0xFFFFFFFFu; });
    // The hidden layer is opaque white over the whole canvas. If its visibility were lost in the
    // rebuild, white would cover everything and the composites could not match.
    s->SetLayerActive(4, false, 1);
    (void)c;
    // Taken while the first canvas is still current, since composite() takes no slot.
    const std::vector<std::uint32_t> want = composite();

    // What one layer needs to be rebuilt. The image is held by reference, so it stays alive until
    // the second canvas has taken it, and the name is copied into a string of its own.
    struct Saved {
        aw::Reference<ilSmartImage> image;
        int x = 0, y = 0;
        std::string name;
        bool mask = false, visible = true;
        PSDBlendMode blend = kPSDNormal;
        LayerColorLabel label = eLabelNone;
        unsigned flags = 0;
    };
    std::vector<Saved> saved;
    LayerIterator it;
    // The slot has to be set before Reset, which prepares the walk for that canvas. The count
    // includes the mask, hence 4 for three image layers.
    it.m_stackSlot = source;
    it.Reset();
    ASSERT_EQ(it.m_count, 4);
    int slot = 0, index = 0;
    // Next writes the slot and index of the layer it returns. The walk runs from the bottom up,
    // which lets the second loop stack the layers simply by adding them in the same order.
    for (void* h = it.Next(slot, index); h != opsNone(); h = it.Next(slot, index)) {
        Saved one;
        // Writes the layer's offset into x and y beside the image it returns. The image alone
        // would not say where on the canvas it belongs.
        one.image = PaintCore.GetLayerImage(one.x, one.y, h, false, false, false);
        ASSERT_NE(one.image.get(), nullptr);
        one.name = PaintCore.GetLayerName(index, slot);
        one.mask = current()->isLayerMask(index);
        one.visible = PaintCore.isLayerActive(index, slot);
        one.blend = PaintCore.GetLayerBlendMode(h, slot);
        one.label = PaintCore.GetLayerColorLabel(index, slot);
        one.flags = PaintCore.GetLayerFlags(h, slot);
        saved.push_back(one);
    }
    // The first one saved is "Ground", the bottom layer, with the offset it was made with.
    EXPECT_EQ(saved[0].x, 5);
    EXPECT_EQ(saved[0].y, 7);

    const int rebuilt = newCanvas(64, 48);
    PaintCore.SetBackgroundColor(PaintColor(0.2f, 0.4f, 0.6f, 1.0f), rebuilt, false);
    for (const Saved& one : saved) {
        // The mask flag and the offset go in with the image; the other attributes are set
        // afterwards on the layer this returns.
        void* h = PaintCore.AddLayer(one.image.get(), nullptr, one.mask, false, true, rebuilt, false, one.x, one.y, -2,
                                     true, false, false);
        ASSERT_NE(h, opsNone());
        // A new layer lands on top, so its index equals the count just after adding: 1 for the
        // first, 4 for the last. Name, label and visibility are set by this index, flags and blend
        // mode by the handle.
        const int at = PaintCore.GetLayerCount(rebuilt);
        PaintCore.SetLayerName(one.name.c_str(), at, rebuilt);
        PaintCore.SetLayerFlags(one.flags, h, rebuilt);
        PaintCore.SetLayerBlendMode(one.blend, h, rebuilt);
        PaintCore.SetLayerColorLabel(one.label, at, rebuilt);
        PaintCore.SetLayerActive(one.visible, at, rebuilt, 1);
    }
    EXPECT_STREQ(PaintCore.GetLayerName(1, rebuilt), "Ground");
    EXPECT_TRUE(current()->isLayerMask(2));
    EXPECT_EQ(composite(), want);
}

// Runs each operation on a fresh three-layer canvas and checks three things: that it changed
// something, which kind of record is newest, and that undoing gives back the same pixels and
// number of layers.
TEST_F(PaintManagerLayers, UndoBringsBackTheSamePixels)
{
    // The record field is the name expected of the newest record only, as an operation may leave
    // more than one. Where changesPicture is false, the layer count must differ from the starting
    // 3 instead.
    const struct {
        const char* name;
        std::function<void()> op;
        const char* record;
        bool changesPicture = true; // (merges keep the picture and change the layers)
    } cases[] = {
        {"merge below", [] { PaintCore.MergeLayerWithBelow(Layer::sHandleFromId(-2)); }, "SidCombo", false},
        {"merge all", [] { PaintCore.MergeAllLayers(-2); }, "SidCombo", false},
        {"flip", [] { PaintCore.FlipCanvas(true, true, -2); }, "SidLayerStack"},
        {"rotate", [] { PaintCore.SimpleRotateLayerStack(true, -2, nullptr); }, "SidLayerStack"},
        {"adjust",
         [] {
             ColorAdjustParm invert;
             invert.SetAdjustType(ColorAdjustParm::eInvert);
             aw::Reference<ImageAnalysisData> analysis;
             PaintCore.ColorAdjust(Layer::sHandleFromId(-2), -2, &invert, analysis);
         },
         "SidStroke"},
        {"crop", [] { PaintCore.CropLayer(ilTile(12, 12, 0, 5, 5, 1), Layer::sHandleFromId(-2), true); }, "SidStroke"},
        {"flip layer", [] { PaintCore.FlipImageLayer(true, false, true, Layer::sHandleFromId(-2)); }, "SidStroke"},
        {"transform",
         [] {
             // The array holds stack indexes and the 1 before it is its length. Index 2 is the red
             // square, which is also the current layer.
             LayerStackTransform t;
             t.scaleX = t.scaleY = 0.5f;
             t.RegenMatrix();
             int layers[] = {2};
             PaintCore.XFormImageLayers(t, 1, layers, FilterMethod(1), FilterMethod(1), -2, true);
         },
         "SidStroke"},
        {"delete", [] { PaintCore.DeleteCurrentLayer(-2); }, "SidLayerStack"},
        {"duplicate and move",
         [] {
             // Two steps in one case. Both are taken back by undoSince, which goes by the number
             // of records before the case and not by a fixed number of undos.
             PaintCore.DuplicateCurrentLayer(false, -2);
             PaintCore.MoveCurrentLayer(1);
         },
         "SidLayerStack", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A canvas for each case, so nothing left by one operation can reach the next.
        newCanvas(64, 64);
        threeLayers();
        const std::vector<std::uint32_t> before = composite();
        // Counted after the layers are in place, so that only records of the operation itself are
        // undone below.
        const int records0 = records();
        const int layers0 = current()->GetLayerCount();
        c.op();
        // A merge must leave the picture alone, so comparing composites would prove nothing there;
        // the number of layers shows that something happened.
        if (c.changesPicture)
            EXPECT_NE(composite(), before);
        else
            EXPECT_NE(current()->GetLayerCount(), layers0);
        // Only more than before is asked, not exactly one more, because of cases made of several
        // steps.
        EXPECT_GT(records(), records0);
        EXPECT_EQ(newestName(), c.record);
        undoSince(records0);
        EXPECT_EQ(composite(), before);
        EXPECT_EQ(current()->GetLayerCount(), layers0);
    }
}

// Merges while a selection mask is active but open over the whole canvas. The mask must neither
// keep the upper layer out of the result nor be switched off by the merge or its undo.
TEST_F(PaintManagerLayers, MergeBelowKeepsTheSelectionActiveAndUndoes)
{
    newCanvas(64, 64);
    threeLayers();
    LayerStack* s = current();
    // Fills the mask with 255. Subtracting a 255 image of the full 64 x 64 canvas then opens it
    // everywhere, and the mask still counts as active.
    PaintCore.FillSelectionMask(-2);
    aw::Reference<ilSmartImage> open = LayerTestSupport::image(1);
    paint(open.get(), ilTile(0, 0, 0, 64, 64, 1), 255u);
    s->SubtractFromSelection(open.get(), 0.0f, 0.0f);
    const std::vector<std::uint32_t> before = composite();
    // The merged result goes into the lower layer, which keeps its handle, so the handle taken
    // here still finds it after the merge.
    void* bottom = s->GetLayerHandle(1);
    PaintCore.MergeLayerWithBelow(Layer::sHandleFromId(-2));
    s = current();
    EXPECT_EQ(s->GetLayerCount(), 2);
    EXPECT_TRUE(s->GetSelectionMaskLayer()->IsMaskActive());
    // The lower layer holds the merged result: red at (15, 15) (canvas), where only the upper had it.
    Layer* merged = s->GetLayerFromHandle(bottom);
    ASSERT_NE(merged, nullptr);
    // GetImage is in the layer's own pixels, so its offset (5, 7) is taken off: canvas (15, 15) is
    // image pixel (10, 8).
    EXPECT_EQ(pixel(merged->GetImage(), 15 - 5, 15 - 7), 0xFF0000FFu);
    EXPECT_EQ(newestName(), "SidCombo");
    undoNewest();
    EXPECT_EQ(composite(), before);
    EXPECT_EQ(current()->GetLayerCount(), 3);
    // The undo has to bring back the mask's active state as well as the layers.
    EXPECT_TRUE(current()->GetSelectionMaskLayer()->IsMaskActive());
}

// Follows one green pixel at (10, 20) on a 64 x 64 canvas, where the last row and column are 63.
// Each step is undone before the next, so each one starts from that same place.
TEST_F(PaintManagerLayers, FlipAndQuarterTurnMoveContentAboutTheCanvasCentre)
{
    newCanvas(64, 64);
    LayerStack* s = current();
    addLayer(s, ilTile(10, 20, 0, 1, 1, 1), [](int, int) { return 0xFF00FF00u; });
    // Only the first flag is set, so x is mirrored and y kept: 63 - 10 = 53, still in row 20.
    PaintCore.FlipCanvas(true, false, -2);
    std::vector<std::uint32_t> pixels = composite();
    EXPECT_EQ(opsAt(pixels, 64, 53, 20), 0xFF00FF00u);
    undoNewest();
    awUtil::AsyncTaskProgress progress;
    // With true, (x, y) goes to (y, 63 - x): (10, 20) lands on (20, 53).
    PaintCore.SimpleRotateLayerStack(true, -2, &progress);
    pixels = composite();
    EXPECT_EQ(opsAt(pixels, 64, 20, 53), 0xFF00FF00u);
    // The rotation itself leaves the progress at 0.98, not at 1.
    EXPECT_FLOAT_EQ(progress.get(), 0.98f);
    EXPECT_TRUE(progress.started());
    undoNewest();
    // With false, the turn goes the other way and (x, y) goes to (63 - y, x), so the pixel lands
    // on (43, 10). A null progress is accepted.
    PaintCore.SimpleRotateLayerStack(false, -2, nullptr);
    pixels = composite();
    EXPECT_EQ(opsAt(pixels, 64, 63 - 20, 10), 0xFF00FF00u);
}

// Keeps one running count of records through all the steps, so the order matters: a step put in
// between shifts every number after it.
TEST_F(PaintManagerLayers, RecordsLeftByTheLayerOperations)
{
    newCanvas(64, 64);
    LayerStack* s = current();
    addLayer(s, ilTile(0, 0, 0, 8, 8, 1), opsPattern);
    // One layer: deleting clears it, with a stroke record.
    PaintCore.DeleteCurrentLayer(-2);
    // The count is 1, so making the canvas and adding the layer through the stack directly left no
    // records.
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(newestName(), "SidStroke");
    // The last layer is emptied and not removed, so the canvas still has one.
    EXPECT_EQ(current()->GetLayerCount(), 1);
    EXPECT_EQ(pixel(current()->GetLayerFromIndex(1)->GetImage(), 1, 1), 0u);

    // Nothing selected: no clear, no record; a fill and a clear leave one each.
    EXPECT_FALSE(PaintCore.ClearSelectionMask(-2));
    EXPECT_EQ(records(), 1);
    PaintCore.FillSelectionMask(-2);
    EXPECT_TRUE(PaintCore.ClearSelectionMask(-2));
    // The one from the delete, one from the fill and one from the clear that had something to
    // clear.
    EXPECT_EQ(records(), 3);
    EXPECT_TRUE(PaintCore.ClearSelectionMask(123)); // an empty slot

    // AddLayer records only when asked, and offsets only when given.
    void* h = PaintCore.AddLayer(nullptr, nullptr, false, false, false, -2, false, 0, 0, -2, true, false, false);
    EXPECT_NE(h, opsNone());
    EXPECT_EQ(records(), 3);
    // The fifth argument asks for the record; it is the only flag that differs from the call
    // before. The offset (4, -6) is read back below from the current layer, which is the one just
    // added.
    h = PaintCore.AddLayer(nullptr, nullptr, false, false, true, -2, false, 4, -6, -2, true, false, false);
    EXPECT_EQ(records(), 4);
    EXPECT_EQ(newestName(), "SidLayerStack");
    int x = 0, y = 0;
    PaintCore.GetCurrentLayerOffset(x, y, -2, -2);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, -6);

    // While undo is suspended nothing is recorded.
    EXPECT_FALSE(PaintCore.SuspendUndo(true));
    // All four of these are operations that can leave a record, so the unchanged count of 4 below
    // covers each of them. SuspendUndo returns the state before the call: false the first time,
    // true when it is lifted.
    PaintCore.MergeAllLayers(-2);
    PaintCore.FillSelectionMask(-2);
    PaintCore.FlipCanvas(true, false, -2);
    PaintCore.AddLayer(nullptr, nullptr, false, false, true, -2, false, 0, 0, -2, true, false, false);
    EXPECT_TRUE(PaintCore.SuspendUndo(false));
    EXPECT_EQ(records(), 4);

    // Copying an image into the layer records the layer first.
    aw::Reference<ilSmartImage> image = LayerTestSupport::image(4);
    // Covers pixels 3 and 4 both ways, so (3, 3) is inside. The target is the empty layer added
    // during the suspension, and that is why undo must give 0 there.
    paint(image.get(), ilTile(3, 3, 0, 2, 2, 1), 0xFF112233u);
    PaintCore.CopyImageToLayer(image.get());
    EXPECT_EQ(records(), 5);
    EXPECT_EQ(pixel(current()->GetCurrentLayerPtr()->GetImage(), 3, 3), 0xFF112233u);
    undoNewest();
    EXPECT_EQ(pixel(current()->GetCurrentLayerPtr()->GetImage(), 3, 3), 0u);
}

// An image layer looks for the next image layer down and passes over masks, so B (4) finds A (1).
// A mask looks only within its own run: M2 (3) finds M1 (2), and M1 finds nothing, since an image
// layer lies beneath it.
TEST_F(PaintManagerLayers, MergeBelowLookupWalksImageLayersOrTheMaskRun)
{
    newCanvas(32, 32);
    LayerStack* s = current();
    addEmptyLayer(s);       // A 1
    addEmptyLayer(s, true); // M1 2
    addEmptyLayer(s, true); // M2 3
    addEmptyLayer(s);       // B 4
    addEmptyLayer(s);       // C 5
    const struct {
        int index, below;
    } cases[] = {{5, 4}, {4, 1}, {1, -1}, {3, 2}, {2, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Starts as a handle that is neither a layer's nor the one for no layer, so the expected
        // answer can only come from the call writing it, even when nothing is found.
        void* below = Layer::sHandleFromId(12345);
        PaintCore.GetLayerHandleForMergeBelow(s->GetLayerHandle(c.index), below);
        EXPECT_EQ(below, c.below == -1 ? opsNone() : s->GetLayerHandle(c.below));
    }
    // Null differs from the handle for no layer, so here too the call has to write its answer.
    void* below = nullptr;
    PaintCore.GetLayerHandleForMergeBelow(opsNone(), below);
    EXPECT_EQ(below, opsNone());
    // Merging the bottom layer changes nothing and records nothing.
    PaintCore.MergeLayerWithBelow(s->GetLayerHandle(1));
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(current()->GetLayerCount(), 5);
}

TEST_F(PaintManagerLayers, ViewTransformOffsetsBecomeWholeAndEmptySlotsAnswerEmpty)
{
    newCanvas(32, 32);
    const struct {
        float x, y, wantX, wantY;
    } cases[] = {{10.5f, -10.5f, 11.0f, -11.0f}, {2.4f, -2.6f, 2.0f, -3.0f}, {-0.5f, 0.49f, -1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        LayerStackTransform t;
        t.offsetX = c.x;
        t.offsetY = c.y;
        t.scaleX = 2.0f;
        PaintCore.SetLayerStackTransform(t, -2);
        const LayerStackTransform* stored = PaintCore.GetLayerStackTransform(-2);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->offsetX, c.wantX);
        EXPECT_EQ(stored->offsetY, c.wantY);
        EXPECT_EQ(stored->scaleX, 2.0f);
    }
    // Each getter has its own answer for a slot without a canvas: null for the transform and the
    // background, -1 for the opacity.
    EXPECT_EQ(PaintCore.GetLayerStackTransform(300), nullptr);
    EXPECT_EQ(PaintCore.GetLayerOpacity(1, 300), -1.0f);
    EXPECT_EQ(PaintCore.GetBackgroundColor(300), nullptr);
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetLayerBounds(x, y, w, h, false, 1, 300, false);
    EXPECT_EQ(w, 0);
    PaintCore.SetLayerStackMetadata("kept", -2);
    EXPECT_STREQ(PaintCore.GetLayerStackMetadata(-2), "kept");
    // Null removes the text, and the getter then returns null and not an empty string.
    PaintCore.SetLayerStackMetadata(nullptr, -2);
    EXPECT_EQ(PaintCore.GetLayerStackMetadata(-2), nullptr);
}

// A pickup takes pixels of the canvas into the brush parameters, which belong to the manager and
// not to the canvas.
TEST_F(PaintManagerLayers, PickupsBecomeTheBrushShapeAndTexture)
{
    newCanvas(64, 64);
    addLayer(current(), ilTile(0, 0, 0, 64, 64, 1), opsPattern);
    EXPECT_TRUE(PaintCore.PickupShape(20.0f, 20.0f, 10.0f, 0.0f, 1.0f, -2));
    ASSERT_NE(PaintCore.GetBrushParameters()->GetBrushShape(), nullptr);
    // The third argument, 10, counts to both sides of the point, so the shape is 20 wide.
    EXPECT_EQ(PaintCore.GetBrushParameters()->GetBrushShape()->getLevel(0)->getWidth(), 20);
    EXPECT_TRUE(PaintCore.PickupTexture(20.0f, 20.0f, 10.0f, 0.0f, 1.0f, -2));
    EXPECT_NE(PaintCore.GetBrushParameters()->GetBrushTexture(), nullptr);
    EXPECT_FALSE(PaintCore.PickupShape(20.0f, 20.0f, 10.0f, 0.0f, 1.0f, 300));
    // Here the size is the full width, and its fraction is dropped: 31.9 gives 31, not 32.
    EXPECT_EQ(PaintCore.PickupImage(20.0f, 20.0f, 31.9f, 0.0f, 0.0f, -2)->getWidth(), 31);
    // The manager outlives this test, so default parameters are put back to keep the picked-up
    // shape and texture out of later ones.
    BrushParameters none;
    PaintCore.SetBrushParameters(none, true);
}

TEST_F(PaintManagerLayers, TextLayersLassoAndDeletingEverything)
{
    newCanvas(64, 64);
    addLayer(current(), ilTile(0, 0, 0, 8, 8, 1), opsPattern);
    // The same object must come back from GetLayerTextObject below; the manager hands out the
    // object it was given, not a copy.
    aw::Reference<LayerTextObj> text(new LayerTextObj());
    void* h = PaintCore.AddTextLayer(text.get(), 6, 4, 0);
    ASSERT_NE(h, opsNone());
    EXPECT_EQ(newestName(), "SidLayerStack");
    // Adding the text layer makes it current, so its index is found this way.
    const int index = current()->GetCurrentLayer();
    EXPECT_EQ(current()->GetLayerHandle(index), h);
    EXPECT_TRUE(PaintCore.isTextLayer(index, -2));
    EXPECT_FALSE(PaintCore.isLayerEdited(index, -2));
    EXPECT_EQ(PaintCore.GetLayerTextObject(h), text.get());
    float x = 0.0f, y = 0.0f;
    PaintCore.GetCurrentLayerOffset(x, y, index, -2);
    EXPECT_EQ(x, 6.0f);
    EXPECT_EQ(y, 4.0f);

    // A lasso records the selection first; undo puts the mask back.
    PaintCore.FillSelectionMask(-2);
    const int before = records();
    // Four corners as x, y pairs. The count passed with them is 4 points, not 8 floats.
    const float square[] = {10.0f, 10.0f, 30.0f, 10.0f, 30.0f, 30.0f, 10.0f, 30.0f};
    EXPECT_EQ(PaintCore.LassoSelection(square, 4, -2), 1);
    EXPECT_EQ(records(), before + 1);
    ilImage* mask = current()->GetSelectionMaskLayer()->GetImage();
    // Inside the lasso the mask is 0, while the fill before it left 255, so 0 marks the selected
    // pixels.
    EXPECT_EQ(pixel(mask, 20, 20), 0u);
    undoNewest();
    // The mask's image is fetched again, since the pointer from before the undo may no longer be
    // the layer's image.
    EXPECT_EQ(pixel(current()->GetSelectionMaskLayer()->GetImage(), 20, 20), 255u);

    // Deleting every layer switches a processed-image brush off for good.
    PaintCore.SetBlurBrush(true, false);
    ASSERT_TRUE(PaintCore.m_blurBrush);
    // Moved away from zero first, so the zeros read back after the delete show a real reset. ox
    // and oy start at 1 for the same reason.
    PaintCore.SetLayerStackOffset(3, 4, -2);
    PaintCore.DeleteAllLayers(-2);
    EXPECT_FALSE(PaintCore.m_blurBrush);
    EXPECT_FALSE(PaintCore.m_sharpenBrush);
    int ox = 1, oy = 1;
    PaintCore.GetLayerStackOffset(ox, oy, -2);
    EXPECT_EQ(ox, 0);
    EXPECT_EQ(oy, 0);
}

namespace {

// A layer's thumbnail as the layer pane gets it (its stored image at scale 2), its bytes.
std::vector<std::uint8_t> thumbnailBytes(Layer* layer)
{
    aw::Reference<ilSPMemoryImg> image = PaintCore.getLayerThumbnailImage(layer->GetLayerHandle(), -2, 2.0f);
    EXPECT_NE(image.get(), nullptr);
    // EXPECT_NE reports a missing image but does not stop the function, so this keeps the null
    // from being read.
    if (!image)
        return {};
    const auto* bytes = static_cast<const std::uint8_t*>(image->getDataPtr());
    // Copies width * height * channels bytes, reading the image as rows without padding and one
    // byte per channel. The copy stays valid after the image is released.
    return std::vector<std::uint8_t>(bytes, bytes + std::size_t(image->getWidth()) * image->getHeight() *
                                                         image->getNumChans());
}

// A brush preview's dab of radius 4 at (30, 30) on the current layer (its proxy runs until the
// next screen update ends).
void previewDab()
{
    BrushParameters brush;
    brush.color[3] = 1.0f;
    // Minimum and maximum are equal for radius and opacity, which leaves them no range to vary in.
    brush.minRadius = brush.maxRadius = 4.0f;
    brush.minOpacity = brush.maxOpacity = 1.0f;
    PaintCore.SetBrushParameters(brush, true);
    PaintCore.BrushPreviewPoint(30.0f, 30.0f, 4.0f, 1.0f, 1.0f, 0.0f);
}

// Each layer's thumbnail drawn afresh from its own pixels, bottom up.
std::vector<std::vector<std::uint8_t>> freshThumbnails(LayerStack* stack)
{
    // Marking a layer dirty makes the next request draw its thumbnail again. This replaces the
    // stored thumbnails, so a caller who wants to know what the pane would have shown must read
    // them before calling it.
    std::vector<std::vector<std::uint8_t>> all;
    for (int i = 1; i <= stack->GetLayerCount(); ++i) {
        Layer* layer = stack->GetLayerFromIndex(i);
        layer->SetThumbnailDirty();
        all.push_back(thumbnailBytes(layer));
    }
    return all;
}

} // namespace

// After every change of a layer's pixels, and its undo and redo, each layer's thumbnail as the
// pane gets it is the layer's pixels reduced afresh, and a notice to the pane is on its way.
TEST_F(PaintManagerLayers, ThumbnailsFollowEveryChangeOfTheirLayersAndItsUndoAndRedo)
{
    const float square[] = {8.0f, 8.0f, 24.0f, 8.0f, 24.0f, 24.0f, 8.0f, 24.0f};
    // The mask is filled first, so that only the inside of the square, 8 to 24 both ways, is open
    // afterwards. The ASSERT leaves just this lambda, not the test.
    auto lasso = [&square] {
        PaintCore.FillSelectionMask(-2);
        ASSERT_EQ(PaintCore.LassoSelection(square, 4, -2), 1);
    };
    const struct {
        const char* name;
        std::function<void()> op;
    } cases[] = {
        {"a stroke",
         [] {
             BrushParameters brush;
             brush.color[2] = brush.color[3] = 1.0f;
             brush.minRadius = brush.maxRadius = 3.0f;
             brush.minOpacity = brush.maxOpacity = 1.0f;
             PaintCore.SetBrushParameters(brush, true);
             StrokeParameters stroke;
             stroke.largestRadius = 3.0f;
             stroke.largestOpacity = 1.0f;
             PaintCore.SetStrokeParameters(stroke);
             PaintCore.BeginBrushStroke();
             ASSERT_TRUE(PaintCore.InBrushStroke());
             // Eight points from x = 5 to 5 + 6 * 7 = 47 at y = 50, below everything already on
             // the canvas, so the stroke is sure to show.
             for (int i = 0; i < 8; ++i)
                 PaintCore.AddStrokePoint(5.0f + 6.0f * i, 50.0f, 3.0f, 1.0f, 1.0f, 0.0f, false, false);
             PaintCore.EndBrushStroke();
         }},
        {"Delete in a lasso selection",
         [&lasso] {
             lasso();
             PaintCore.ClearCurrentLayer(-2);
         }},
        // As the selection tools float a selection's pixels into a layer of their own (the hole
        // left below) and Delete or Cut drops that layer.
        {"Delete or Cut of floated pixels",
         [&lasso] {
             // Lifts the selected pixels with their offset, puts them in a layer of their own,
             // empties the selection in the layer below and drops the floating layer. What is left
             // is the hole, spread over several records that undo and redo must take in order.
             lasso();
             int x = 0, y = 0;
             aw::Reference<ilSmartImage> lifted =
                 PaintCore.GetLayerImage(x, y, Layer::sHandleFromId(-2), false, true, false);
             ASSERT_NE(lifted.get(), nullptr);
             // Remembered before AddLayer, which makes the floating layer current.
             const int below = PaintCore.GetCurrentLayer(-2);
             ASSERT_NE(PaintCore.AddLayer(lifted.get(), nullptr, false, false, true, -2, false, x, y, -2, true, false,
                                          false),
                       opsNone());
             const int floating = PaintCore.GetCurrentLayer(-2);
             (void)PaintCore.SetCurrentLayer(below, -2, false, false);
             // Acts on the current layer, so it needs the switch to the lower layer just before
             // it; the delete after it needs the switch back.
             PaintCore.ClearCurrentLayer(-2);
             (void)PaintCore.SetCurrentLayer(floating, -2, false, false);
             PaintCore.DeleteCurrentLayer(-2);
         }},
        {"Paste into the layer",
         [] {
             aw::Reference<ilSmartImage> image = LayerTestSupport::image(4);
             paint(image.get(), ilTile(40, 40, 0, 12, 12, 1), 0xFF00FF00u);
             PaintCore.CopyImageToLayer(image.get());
         }},
        {"Paste as a new layer",
         [] {
             aw::Reference<ilSmartImage> image = LayerTestSupport::image(4);
             paint(image.get(), ilTile(0, 0, 0, 12, 12, 1), 0xFF00FF00u);
             (void)PaintCore.AddLayer(image.get(), nullptr, false, false, true, -2, false, 30, 3, -2, true, false, false);
         }},
        {"a fill",
         [] {
             PaintCore.DoSmoothFloodFill(50, 5, 0.0f, PaintColor(0.0f, 1.0f, 0.0f, 1.0f), false,
                                         Layer::sHandleFromId(-2), -2);
         }},
        {"a transform",
         [] {
             LayerStackTransform t;
             t.scaleX = t.scaleY = 0.5f;
             t.RegenMatrix();
             int layers[] = {2};
             PaintCore.XFormImageLayers(t, 1, layers, FilterMethod(1), FilterMethod(1), -2, true);
         }},
        // The layer transform tool's move, recorded as its commit records a transform.
        {"a move",
         [] {
             // The record is opened before the offset changes and added after, so it spans the
             // state on both sides of the move.
             PaintCore.BeginPendingStrokeRecord();
             PaintCore.SetCurrentLayerOffset(LayerStackTransform(), 9, -4, -2, -2, true, false);
             PaintCore.AddPendingStrokeRecord();
         }},
        {"a crop", [] { PaintCore.CropLayer(ilTile(12, 12, 0, 5, 5, 1), Layer::sHandleFromId(-2), true); }},
        {"an adjustment",
         [] {
             ColorAdjustParm invert;
             invert.SetAdjustType(ColorAdjustParm::eInvert);
             aw::Reference<ImageAnalysisData> analysis;
             PaintCore.ColorAdjust(Layer::sHandleFromId(-2), -2, &invert, analysis);
         }},
        {"Flip Canvas (every layer)", [] { PaintCore.FlipCanvas(true, false, -2); }},
        {"a quarter turn of the canvas", [] { PaintCore.SimpleRotateLayerStack(true, -2, nullptr); }},
        {"Merge Below", [] { PaintCore.MergeLayerWithBelow(Layer::sHandleFromId(-2)); }},
        {"Merge All", [] { PaintCore.MergeAllLayers(-2); }},
        {"Delete Layer", [] { PaintCore.DeleteCurrentLayer(-2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        newCanvas(64, 64);
        threeLayers();
        LayerStack* stack = current();
        // The pane has shown every row once: each layer has a thumbnail of its own.
        const std::vector<std::vector<std::uint8_t>> start = freshThumbnails(stack);
        // Reads the thumbnails as the pane would get them, and only then draws them afresh; the
        // other way round, both lists would be the redrawn ones and always agree. The fresh list
        // is returned so that the states after change, undo and redo can be compared.
        auto expectThumbnailsShowTheirLayers = [this](const char* when) {
            LayerStack* now = current();
            std::vector<std::vector<std::uint8_t>> shown;
            for (int i = 1; i <= now->GetLayerCount(); ++i)
                shown.push_back(thumbnailBytes(now->GetLayerFromIndex(i)));
            const std::vector<std::vector<std::uint8_t>> fresh = freshThumbnails(now);
            EXPECT_EQ(shown.size(), fresh.size());
            for (std::size_t i = 0; i < shown.size() && i < fresh.size(); ++i)
                EXPECT_TRUE(shown[i] == fresh[i]) << when << ": layer " << i + 1 << " shows other pixels than its own";
            return fresh;
        };
        // Whatever armed it or not, the engine's watch has a notice to the pane on its way.
        auto expectNotice = [](const char* when) {
            // One run of the watch arms the timer if it finds a change, and -1 means that no timer
            // is set. Stopping it afterwards lets the next call show a new notice and not this
            // one.
            PaintCore.WatchThumbnails();
            EXPECT_NE(PaintManager::sThumbnailTimer(), -1) << when << ": no notice to the layer pane";
            PaintCore.StopTimers();
        };
        // Lets the watch take in the building of the canvas, so that the first notice expected
        // below is due to the operation.
        PaintCore.WatchThumbnails();
        PaintCore.StopTimers();

        const int records0 = records();
        c.op();
        ASSERT_GT(records(), records0);
        expectNotice("after the change");
        const std::vector<std::vector<std::uint8_t>> changed = expectThumbnailsShowTheirLayers("after the change");
        // Guards the later comparisons: if the operation changed nothing visible, undo and redo
        // would match without doing anything.
        EXPECT_TRUE(changed != start) << "the change shows in no thumbnail";

        undoSince(records0);
        expectNotice("after undo");
        EXPECT_TRUE(expectThumbnailsShowTheirLayers("after undo") == start) << "undo gives other thumbnails back";

        // Redoes the case's records, oldest first, and passes over the ones from before. With
        // records0 = 2, skip is 2 and then 1 for the first two, and the third is the first to be
        // redone. This relies on undone records staying in the database.
        int skip = records0;
        for (const auto& record : PntUndoDB()->GetRecords())
            if (skip-- <= 0)
                record->RedoOper(nullptr);
        expectNotice("after redo");
        EXPECT_TRUE(expectThumbnailsShowTheirLayers("after redo") == changed) << "redo gives other thumbnails back";
        PaintCore.FillSelectionMask(-2);
    }
}

// A write nobody announces (no command, no record) reaches the pane all the same; a brush
// preview, which takes its dab away again, sends nothing.
TEST_F(PaintManagerLayers, TheThumbnailWatchSeesEveryWriteAndNothingElse)
{
    newCanvas(64, 64);
    threeLayers();
    LayerStack* stack = current();
    Layer* bottom = stack->GetLayerFromIndex(1);
    const std::vector<std::uint8_t> before = thumbnailBytes(bottom);
    // The first run may still find the changes from building the canvas; its timer is stopped, and
    // the second run has nothing left to report.
    PaintCore.WatchThumbnails();
    PaintCore.StopTimers();
    PaintCore.WatchThumbnails();
    EXPECT_EQ(PaintManager::sThumbnailTimer(), -1) << "nothing changed";

    // Writes straight into the layer's image, past the manager's commands, so the watch can learn
    // of it only from the image.
    paint(bottom->GetImage(), ilTile(40, 40, 0, 6, 6, 1), 0xFF00FF00u);
    PaintCore.WatchThumbnails();
    EXPECT_NE(PaintManager::sThumbnailTimer(), -1);
    // Read without marking the layer dirty: the thumbnail must already be the new one. The forced
    // redraw below then has to give the same bytes.
    const std::vector<std::uint8_t> after = thumbnailBytes(bottom);
    EXPECT_TRUE(after != before);
    bottom->SetThumbnailDirty();
    EXPECT_TRUE(thumbnailBytes(bottom) == after);
    PaintCore.StopTimers();

    // The dab is still shown when the watch runs. The screen update then ends the proxy and takes
    // the dab away, and the watch must stay quiet at both moments.
    previewDab();
    PaintCore.WatchThumbnails();
    EXPECT_EQ(PaintManager::sThumbnailTimer(), -1) << "a preview is not a change";
    PaintCore.BeginScreenUpdate(-2);
    PaintCore.EndScreenUpdate(-2);
    PaintCore.WatchThumbnails();
    EXPECT_EQ(PaintManager::sThumbnailTimer(), -1) << "the preview's end is not a change";
}

// In a canvas of many layers, a change of any one of them, or of the list, arms the thumbnail
// timer at the next tick; reads, and writes into images the canvas does not show, do not.
TEST_F(PaintManagerLayers, TheThumbnailWatchFiresForAChangeOfAnyOneOfManyLayersAndOnlyThen)
{
    // Most cases act on the layer in the middle, far from both ends of the list, so a watch that
    // looked only at the first, last or current layer would miss them.
    constexpr int kLayers = 300, kMiddle = 150;
    // In each case prepare sets the scene, the watch settles, and act does the one thing being
    // judged. Work that itself counts as a change belongs in prepare, or it would arm the timer in
    // place of act.
    struct Case {
        const char* what;
        bool fires;
        // Runs before the watch settles; may leave an image for act in held.
        std::function<void(LayerStack*, Layer*, aw::Reference<ilSmartImage>& held)> prepare;
        std::function<void(LayerStack*, Layer*, aw::Reference<ilSmartImage>& held)> act;
    };
    using Held = aw::Reference<ilSmartImage>;
    const auto none = [](LayerStack*, Layer*, Held&) {};
    // The middle layer reads through a paged seed (held).
    const auto seeded = [](LayerStack*, Layer* layer, Held& held) {
        // The layer gets a copy that reads through held, and held stays with the case, so act can
        // write the seed without touching the layer's own image.
        held = LayerTestSupport::image(4);
        paint(held.get(), ilTile(0, 0, 0, 40, 40, 1), 0xFF0000FFu);
        aw::Reference<ilSmartImage> copy(new ilSmartImage(held.get(), 0, 0, 0, -1));
        layer->SetImage(copy.get());
    };
    const Case cases[] = {
        {"nothing", false, none, none},
        {"every layer's thumbnail drawn", false, none,
         [](LayerStack* stack, Layer*, Held&) { (void)freshThumbnails(stack); }},
        {"a read of the layer", false, none,
         [](LayerStack*, Layer* layer, Held&) { (void)pixel(layer->GetImage(), 3, 3); }},
        {"an image of no layer written", false, none,
         [](LayerStack*, Layer*, Held&) {
             Held other = LayerTestSupport::image(4);
             paint(other.get(), ilTile(0, 0, 0, 8, 8, 1), 0xFF00FF00u);
         }},
        {"a snapshot of the layer written", false, none,
         [](LayerStack*, Layer* layer, Held&) {
             // The reverse of the seeded case: here the copy reads through the layer's image, so
             // writing the copy leaves the layer as it was.
             aw::Reference<ilSmartImage> copy(new ilSmartImage(layer->GetImage(), 0, 0, 0, -1));
             paint(copy.get(), ilTile(0, 0, 0, 8, 8, 1), 0xFF00FF00u);
         }},
        {"another canvas's layer written", false,
         [this](LayerStack*, Layer*, Held& held) {
             // newCanvas makes the other canvas current, so the one under test is put back before
             // the watch settles on it.
             const int current = PaintCore.GetCurrentLayerStack();
             const int other = newCanvas(32, 32);
             held = dynamic_cast<ilSmartImage*>(addEmptyLayer(PaintCore.GetLayerStack(other))->GetImage());
             PaintCore.SetCurrentLayerStack(current);
         },
         [](LayerStack*, Layer*, Held& held) { paint(held.get(), ilTile(0, 0, 0, 8, 8, 1), 0xFF00FF00u); }},
        {"the offset set to what it is", false, none,
         [](LayerStack*, Layer* layer, Held&) {
             int x = 0, y = 0;
             layer->GetOffset(x, y);
             layer->SetOffset(static_cast<float>(x), static_cast<float>(y));
         }},
        {"a brush preview shown and taken away", false, none,
         [](LayerStack* stack, Layer*, Held&) {
             // The dab goes to the current layer, so the middle one is chosen first. Showing and
             // ending the preview both happen before the next run of the watch.
             stack->SetCurrentLayer(kMiddle, false, false);
             previewDab();
             PaintCore.BeginScreenUpdate(-2);
             PaintCore.EndScreenUpdate(-2);
         }},
        {"the layer's pixels written", true, none,
         [](LayerStack*, Layer* layer, Held&) { paint(layer->GetImage(), ilTile(1, 1, 0, 2, 2, 1), 0xFF00FF00u); }},
        {"a pixel set through the page grid", true, none,
         [](LayerStack*, Layer* layer, Held&) {
             // Goes to the image's page grid directly and not through paint, so the watch must
             // notice writes on this path too.
             dynamic_cast<ilSmartImage*>(layer->GetImage())->GetPageGrid().SetPixel(3, 3, 0xFF00FF00u);
         }},
        {"the layer's seed written", true, seeded,
         [](LayerStack*, Layer*, Held& held) { paint(held.get(), ilTile(50, 50, 0, 4, 4, 1), 0xFF00FF00u); }},
        {"the seed of the layer's seed, given later, written", true,
         [seeded](LayerStack* stack, Layer* layer, Held& held) {
             // The chain grows to layer, seed, deeper seed after the layer already has its image.
             // held is then pointed at the deepest one, so act writes two steps away from the
             // layer.
             seeded(stack, layer, held);
             Held deeper = LayerTestSupport::image(4);
             held->SetSeedImage(deeper.get());
             held = deeper;
         },
         [](LayerStack*, Layer*, Held& held) { paint(held.get(), ilTile(50, 50, 0, 4, 4, 1), 0xFF00FF00u); }},
        {"the offset moved", true, none, [](LayerStack*, Layer* layer, Held&) { layer->SetOffset(7.0f, -3.0f); }},
        {"the image swapped", true, none,
         [](LayerStack*, Layer* layer, Held&) { layer->SetImage(LayerTestSupport::image(4).get()); }},
        {"an undo", true,
         [](LayerStack* stack, Layer*, Held&) {
             // The fill is done in prepare and settled, which leaves the undo as the only change
             // in act.
             stack->SetCurrentLayer(kMiddle, false, false);
             PaintCore.DoSmoothFloodFill(5, 5, 0.0f, PaintColor(0.0f, 1.0f, 0.0f, 1.0f), false,
                                         Layer::sHandleFromId(-2), -2);
         },
         [](LayerStack*, Layer*, Held&) { undoNewest(); }},
        {"a layer added", true, none, [](LayerStack* stack, Layer*, Held&) { (void)addEmptyLayer(stack); }},
        {"a layer removed", true, none,
         [](LayerStack* stack, Layer* layer, Held&) { stack->DeleteLayer(layer); }},
        {"a layer moved", true, none,
         [](LayerStack* stack, Layer*, Held&) {
             // Takes the middle layer to the top, from index 150 to 300; only the order changes,
             // no pixel does.
             stack->SetCurrentLayer(kMiddle, false, false);
             stack->MoveCurrentLayer(kLayers);
         }},
        {"the stack offset moved", true, none,
         [](LayerStack* stack, Layer*, Held&) { stack->SetLayerStackOffset(16, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newCanvas(64, 64);
        LayerStack* stack = current();
        // Each layer gets a 4 x 4 block in a colour holding its number. The position repeats after
        // 60 layers, so layers 1 and 61 share a place but not a colour.
        for (int i = 0; i < kLayers; ++i)
            paint(addEmptyLayer(stack)->GetImage(), ilTile(i % 60, 0, 0, 4, 4, 1), 0xFF000000u | unsigned(i));
        Layer* layer = stack->GetLayerFromIndex(kMiddle);
        ASSERT_NE(layer, nullptr);
        Held held;
        c.prepare(stack, layer, held);
        PaintCore.WatchThumbnails();
        PaintCore.StopTimers();
        PaintCore.WatchThumbnails();
        // Without this, a timer armed by the setup could pass for one armed by act.
        ASSERT_EQ(PaintManager::sThumbnailTimer(), -1) << "the watch settles";

        c.act(stack, layer, held);
        PaintCore.WatchThumbnails();
        // Compares both ways, so a needless notice fails just as a missing one does.
        EXPECT_EQ(PaintManager::sThumbnailTimer() != -1, c.fires);
        PaintCore.StopTimers();
        // Once armed for a change, the watch stays quiet until the next one.
        PaintCore.WatchThumbnails();
        EXPECT_EQ(PaintManager::sThumbnailTimer(), -1) << "armed again without a change";
        // Gives up the canvases after each case, so that sets of 300 layers do not pile up and the
        // next case starts clear of them.
        releaseStacks();
    }
}
