// The layer stack's layer images: the raw image, the derived image (plain, through the selection,
// with the background), and replacing a layer's pixels.

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "ImagePaintObj.h"
#include "LayerStackTestSupport.h"

#include <cmath>

using namespace LayerStackTestSupport;
using LayerTestSupport::paint;
using LayerTestSupport::pixel;

namespace {

// Gives the value a pattern pixel must have from its place in the layer's own image. A canvas
// position needs the layer's offset taken off first.
std::uint32_t imagesPattern(int x, int y) { return LayerTestSupport::patternValue(x, y); }

// The selection mask layer made empty (open everywhere) and active.
Layer* imagesSelection(LayerStack* stack)
{
    stack->ClearSelectionMask();
    Layer* selection = stack->GetSelectionMaskLayer();
    // A plain EXPECT, since the fatal ASSERT macros return without a value and do not compile in a
    // function that returns a pointer.
    EXPECT_NE(selection, nullptr);
    return selection;
}

} // namespace

class LayerStackImages : public OneStackFixture {};

TEST_F(LayerStackImages, RawImageIsTheLayersOwnWithItsOffset)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 10, 10, 1), imagesPattern, false, 5, 7);
    int x = 0, y = 0;
    EXPECT_EQ(stack->GetRawLayerImage(x, y, layer->GetLayerHandle()), layer->GetImage());
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 7);
    // Values the call would not produce here, so a write by the failing call would show. An
    // unknown handle gives null and leaves x as it was.
    x = y = 99;
    EXPECT_EQ(stack->GetRawLayerImage(x, y, Layer::sHandleFromId(123456)), nullptr);
    EXPECT_EQ(x, 99);
}

TEST_F(LayerStackImages, PlainImageIsAnIndependentCopyAtTheLayersOffset)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 10, 10, 1), imagesPattern, false, 5, 7);
    // inSelection with an empty selection is the plain case too.
    imagesSelection(stack.get());
    for (bool inSelection : {false, true}) {
        SCOPED_TRACE(inSelection);
        int x = 0, y = 0;
        aw::Reference<ilSmartImage> image = stack->GetLayerImage(x, y, layer->GetLayerHandle(), false, inSelection,
                                                                 false);
        ASSERT_NE(image.get(), nullptr);
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 7);
        EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 10, 10, 1));
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ(pixel(image.get(), i, j), imagesPattern(i, j));
        // Clearing the returned image and then finding the pattern still in the layer shows that
        // the two share no pixels.
        paint(image.get(), ilTile(0, 0, 0, 10, 10, 1), 0u);
        EXPECT_EQ(pixel(layer->GetImage(), 3, 3), imagesPattern(3, 3));
    }
    int x = 0, y = 0;
    EXPECT_EQ(stack->GetLayerImage(x, y, Layer::sHandleFromId(123456), false, false, false).get(), nullptr);
}

TEST_F(LayerStackImages, OpacityAndMaskCompositeApply)
{
    stack = newStack(100, 100);
    // Opaque white at opacity 0.5 should come out with an alpha near 0.5 * 255 = 127.5, so the
    // check further down accepts 127 to 129.
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 20, 20, 1), [](int, int) { return 0xFFFFFFFFu; });
    stack->SetLayerOpacity(1, 0.5f);
    // A protecting selection over the left half: the plain image loses what it protects.
    Layer* selection = imagesSelection(stack.get());
    paint(selection->GetImage(), ilTile(0, 0, 0, 10, 20, 1), 255u);
    // The selection was painted straight into its image, so the composite that masks the layers is
    // made before the layer's image is asked for.
    stack->MakeMaskComposite();
    int x = 0, y = 0;
    aw::Reference<ilSmartImage> image = stack->GetLayerImage(x, y, layer->GetLayerHandle(), false, false, false);
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(pixel(image.get(), 5, 5), 0u);
    const std::uint32_t half = pixel(image.get(), 15, 5);
    EXPECT_NEAR(static_cast<int>(half >> 24), 128, 1);
}

TEST_F(LayerStackImages, InSelectionKeepsTheOpenPartAndMovesTheSelectionForGood)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 30, 30, 1), imagesPattern, false, 4, 0);
    Layer* selection = imagesSelection(stack.get());
    // Protect 20 by 30 of the selection's pixels, then move it by (3, 2): it covers canvas x 3 to 22.
    paint(selection->GetImage(), ilTile(0, 0, 0, 20, 30, 1), 255u);
    selection->SetOffset(3.0f, 2.0f);
    int x = -1, y = -1;
    aw::Reference<ilSmartImage> image = stack->GetLayerImage(x, y, layer->GetLayerHandle(), false, true, false);
    ASSERT_NE(image.get(), nullptr);
    int sx = -1, sy = -1;
    // The call itself folds the selection's offset into its pixels: the offset reads (0, 0)
    // afterwards, and the protected block now begins at (3, 2). An offset remembered from before
    // GetLayerImage would place the selection wrongly.
    selection->GetOffset(sx, sy);
    EXPECT_EQ(sx, 0);
    EXPECT_EQ(sy, 0);
    EXPECT_EQ(pixel(selection->GetImage(), 3, 2), 255u);
    EXPECT_EQ(pixel(selection->GetImage(), 2, 2), 0u);
    EXPECT_EQ(pixel(selection->GetImage(), 23, 2), 0u);
    // The result covers the union of the selection and the layer on the canvas from (x, y).
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 0);
    // The cases sit on the edges: 22 is the last protected column and 23 the first open one, 33 is
    // the layer's last column, row 1 lies above the selection's first row 2, and row 29 is the
    // layer's last, still under a selection that reaches row 31.
    const struct {
        int canvasX, canvasY;
        bool kept;
    } cases[] = {{5, 10, false}, {22, 10, false}, {23, 10, true}, {33, 10, true}, {10, 1, true}, {10, 29, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.canvasX << "," << c.canvasY);
        // Canvas (23, 10) is layer pixel (19, 10), as the layer starts at x 4, and result pixel
        // (20, 10), as the result starts at x 3.
        const std::uint32_t want = c.kept ? imagesPattern(c.canvasX - 4, c.canvasY) : 0u;
        EXPECT_EQ(pixel(image.get(), c.canvasX - x, c.canvasY - y), want);
    }
}

TEST_F(LayerStackImages, InvertedSelectionGivesTheBoundsOfTheSelectedPart)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 60, 60, 1), imagesPattern);
    Layer* selection = imagesSelection(stack.get());
    // Everything protected but a 7 by 5 hole at (20, 30).
    const std::uint8_t all = 255;
    // The fill is the value of the pixels beyond the image's bounds. With 255 there the selection
    // protects everything outside as well, and the result's bounds can shrink to the hole instead
    // of growing to a union with the layer.
    ASSERT_EQ(selection->GetImage()->setFill(ilPixel(ilUChar, 1, &all)), ilStatusOK);
    paint(selection->GetImage(), ilTile(0, 0, 0, 100, 100, 1), 255u);
    paint(selection->GetImage(), ilTile(20, 30, 0, 7, 5, 1), 0u);
    int x = -1, y = -1;
    aw::Reference<ilSmartImage> image = stack->GetLayerImage(x, y, layer->GetLayerHandle(), false, true, false);
    ASSERT_NE(image.get(), nullptr);
    ASSERT_EQ(x, 0);
    EXPECT_EQ(image->getBounds(), ilTile(20, 30, 0, 7, 5, 1));
    EXPECT_EQ(pixel(image.get(), 22, 31), imagesPattern(22, 31));
    EXPECT_EQ(pixel(image.get(), 19, 31), 0u);
}

TEST_F(LayerStackImages, BackgroundMakesEveryPixelOfTheBoundsOpaque)
{
    stack = newStack(100, 100);
    stack->SetBackgroundColor(PaintColor(1.0f, 1.0f, 1.0f, 1.0f), false);
    // A half-transparent square and a transparent gap between two opaque ones.
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 40, 10, 1), [](int x, int) {
        // Four bands of ten columns: opaque, half covered (premultiplied, so the colour byte is
        // 0x80 like the alpha), clear, opaque. Columns 25 and 5 below sample the clear band and
        // the first opaque one.
        return x < 10 ? 0xFF0000FFu : (x < 20 ? 0x80000080u : (x < 30 ? 0u : 0xFF00FF00u));
    });
    Layer* selection = imagesSelection(stack.get());
    // A small protected square well below the layer's rows 0 to 9: the selection is no longer
    // empty, yet it covers none of the layer's pixels.
    paint(selection->GetImage(), ilTile(50, 50, 0, 5, 5, 1), 255u);
    const struct {
        bool inSelection, backgroundFirst;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inSelection << c.backgroundFirst);
        int x = 0, y = 0;
        aw::Reference<ilSmartImage> image = stack->GetLayerImage(x, y, layer->GetLayerHandle(), true, c.inSelection,
                                                                 c.backgroundFirst);
        ASSERT_NE(image.get(), nullptr);
        const ilTile b = image->getBounds();
        ASSERT_FALSE(b.empty());
        // (The painter's blend of the half-transparent pixel may round its alpha to 254.)
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 40; ++i)
                ASSERT_GE(pixel(image.get(), i - x, j - y) >> 24, 0xFEu) << i << "," << j;
        // Over white, a clear pixel must become exactly the background and an opaque one must stay
        // as it was. Subtracting x and y keeps the checks in canvas coordinates wherever the image
        // starts.
        EXPECT_EQ(pixel(image.get(), 25 - x, 5 - y), 0xFFFFFFFFu);
        EXPECT_EQ(pixel(image.get(), 5 - x, 5 - y), 0xFF0000FFu);
    }
}

TEST_F(LayerStackImages, ReplaceCopiesTheImageAndKeepsTheCurrentLayer)
{
    stack = newStack(100, 100);
    Layer* bottom = addLayer(stack.get(), ilTile(0, 0, 0, 10, 10, 1), [](int, int) { return 0xFF0000FFu; });
    addEmptyLayer(stack.get());
    ASSERT_EQ(stack->GetCurrentLayer(), 2);
    aw::Reference<ilSmartImage> replacement = LayerTestSupport::image(4);
    LayerTestSupport::paintPattern(replacement.get(), ilTile(30, 40, 0, 8, 6, 1));
    stack->ReplaceLayerImage(replacement.get(), bottom->GetLayerHandle());
    EXPECT_EQ(stack->GetCurrentLayer(), 2);
    ASSERT_NE(bottom->GetImage(), replacement.get());
    // This pixel held an opaque colour before. It is clear now because the old pixels are
    // replaced, not painted over.
    EXPECT_EQ(pixel(bottom->GetImage(), 1, 1), 0u);
    EXPECT_EQ(pixel(bottom->GetImage(), 31, 41), imagesPattern(31, 41));
    // A copy: painting the source later leaves the layer alone.
    paint(replacement.get(), ilTile(30, 40, 0, 8, 6, 1), 0u);
    EXPECT_EQ(pixel(bottom->GetImage(), 31, 41), imagesPattern(31, 41));
    // The current layer's painter follows its new image.
    stack->ReplaceLayerImage(replacement.get(), Layer::sHandleFromId(Layer::kCurrentLayer));
    EXPECT_EQ(stack->GetCurrentLayerPainter()->target_img(), stack->GetCurrentLayerPtr()->GetImage());
}

TEST_F(LayerStackImages, PickupTurnsInStepsOfThreeDegrees)
{
    // The turn is the angle rounded to a multiple of 3 with its sign flipped: 4.4 / 3 = 1.47
    // rounds to 1 and gives -3, 4.6 / 3 = 1.53 rounds to 2 and gives -6. The tie at -1.5 goes to
    // -3 and gives 3.
    const struct {
        float angle, turn;
    } cases[] = {{4.4f, -3.0f}, {4.6f, -6.0f}, {-1.4f, 0.0f}, {-1.5f, 3.0f}, {0.0f, 0.0f}, {90.0f, -90.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(LayerStack::sPickupTurn(c.angle), c.turn);
    }
}

TEST_F(LayerStackImages, PickupsTakeTheSquareAroundThePoint)
{
    stack = newStack(100, 100);
    addLayer(stack.get(), ilTile(0, 0, 0, 100, 100, 1), imagesPattern, false, 3, 2);
    // The stack's offset adds to the layer's (3, 2), so screen x 34.3 is 34.3 - 1 - 3 = 30.3 in
    // the layer, and y 43.7 is 43.7 - 1 - 2 = 40.7.
    stack->SetLayerStackOffset(1, 1);
    // Screen (34.3, 43.7) is layer (30.3, 40.7): a radius of 10 starts at (20, 31).
    aw::Reference<ImagePaintObj> texture = stack->PickupTexture(34.3f, 43.7f, 10.0f, 0.0f, 1.0f);
    ASSERT_NE(texture.get(), nullptr);
    ilImage* t = texture->getLevel(0);
    ASSERT_NE(t, nullptr);
    // The side is twice the radius. The start is rounded, not cut off: 40.7 - 10 = 30.7 gives row
    // 31, while 30.3 - 10 = 20.3 gives column 20.
    EXPECT_EQ(t->getWidth(), 20);
    EXPECT_EQ(t->getHeight(), 20);
    EXPECT_EQ(t->getNumChans(), 4);
    for (int j = 0; j < 20; ++j)
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(pixel(t, i, j), imagesPattern(20 + i, 31 + j)) << i << "," << j;

    aw::Reference<ImagePaintObj> shape = stack->PickupShape(34.3f, 43.7f, 10.0f, 0.0f, 1.0f);
    ASSERT_NE(shape.get(), nullptr);
    ilImage* s = shape->getLevel(0);
    EXPECT_EQ(s->getNumChans(), 1);
    EXPECT_EQ(s->getWidth(), 20);
    EXPECT_EQ(pixel(s, 5, 5), 255u);

    // Here the third argument is the whole side, not a radius, and it is cut to an integer: 31.9
    // gives 31 pixels. The start still uses half of the uncut 31.9, which is 15.95.
    aw::Reference<ilSPMemoryImg> image = stack->PickupImage(34.3f, 43.7f, 31.9f, 0.0f, 0.0f);
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(image->getWidth(), 31);
    EXPECT_EQ(image->getHeight(), 31);
    // (int)(30.3 - 15.95 + 0.5), (int)(40.7 - 15.95 + 0.5)
    EXPECT_EQ(pixel(image.get(), 0, 0), imagesPattern(14, 25));
}

TEST_F(LayerStackImages, PickupRefusesWhatItCannotTake)
{
    stack = newStack(100, 100);
    EXPECT_EQ(stack->PickupShape(10.0f, 10.0f, 5.0f, 0.0f, 1.0f).get(), nullptr); // no layer
    addLayer(stack.get(), ilTile(0, 0, 0, 10, 10, 1), imagesPattern);
    // A radius of zero, below zero or far too large gives no tip. A huge or undefined position is
    // still accepted, although C++ defines no result for converting such a float to an int.
    const struct {
        float x, radius;
    } cases[] = {{10.0f, 0.0f}, {10.0f, -4.0f}, {10.0f, 1e9f}, {1e30f, 5.0f}, {-1e30f, 5.0f}, {std::nanf(""), 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.radius);
        aw::Reference<ImagePaintObj> tip = stack->PickupShape(c.x, 10.0f, c.radius, 0.0f, 1.0f);
        if (c.radius <= 0.0f || c.radius > 1e6f)
            EXPECT_EQ(tip.get(), nullptr);
        else
            ASSERT_NE(tip.get(), nullptr); // far away: transparent, but taken
    }
    // A one-channel current layer gives a tip, no texture and no image.
    addEmptyLayer(stack.get(), true);
    EXPECT_NE(stack->PickupShape(10.0f, 10.0f, 5.0f, 0.0f, 1.0f).get(), nullptr);
    EXPECT_EQ(stack->PickupTexture(10.0f, 10.0f, 5.0f, 0.0f, 1.0f).get(), nullptr);
    EXPECT_EQ(stack->PickupImage(10.0f, 10.0f, 5.0f, 0.0f, 0.0f).get(), nullptr);
}

TEST_F(LayerStackImages, UnrotateTurnsAQuarterAndUnsquishStretches)
{
    aw::Reference<ilSmartImage> source = LayerTestSupport::image(4);
    LayerTestSupport::paintPattern(source.get(), ilTile(0, 0, 0, 16, 16, 1));
    // A turn of 90 degrees (brush angle -90... +90 gives -90): the square comes back turned.
    aw::Reference<ilSPMemoryImg> turned = LayerStack::_UnrotateUnsquish(source.get(), 0, 0, ilSize(16, 16, 1, 4),
                                                                        90.0f, 1.0f);
    ASSERT_NE(turned.get(), nullptr);
    // An angle of 1 degree is less than half a step of three, so nothing turns and each pixel has
    // to come back unchanged.
    aw::Reference<ilSPMemoryImg> plain = LayerStack::_UnrotateUnsquish(source.get(), 0, 0, ilSize(16, 16, 1, 4),
                                                                       1.0f, 1.0f);
    ASSERT_NE(plain.get(), nullptr);
    int moved = 0;
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 16; ++i) {
            ASSERT_EQ(pixel(plain.get(), i, j), imagesPattern(i, j));
            moved += pixel(turned.get(), i, j) != imagesPattern(i, j);
        }
    EXPECT_GT(moved, 200);
    // Squish 0.5 stretches the middle rows over the whole height.
    aw::Reference<ilSmartImage> stripes = LayerTestSupport::image(4);
    // Rows 0 to 3, 4 to 11 and 12 to 15 get one colour each. At squish 0.5 the middle 16 * 0.5 = 8
    // rows, 4 to 11, fill all 16, so rows 1 and 14 show the middle colour where the source has the
    // outer ones.
    paint(stripes.get(), ilTile(0, 0, 0, 8, 4, 1), 0xFF0000FFu);
    paint(stripes.get(), ilTile(0, 4, 0, 8, 8, 1), 0xFF00FF00u);
    paint(stripes.get(), ilTile(0, 12, 0, 8, 4, 1), 0xFFFF0000u);
    aw::Reference<ilSPMemoryImg> stretched = LayerStack::_UnrotateUnsquish(stripes.get(), 0, 0, ilSize(8, 16, 1, 4),
                                                                           0.0f, 0.5f);
    ASSERT_NE(stretched.get(), nullptr);
    EXPECT_EQ(pixel(stretched.get(), 4, 1), 0xFF00FF00u);
    EXPECT_EQ(pixel(stretched.get(), 4, 14), 0xFF00FF00u);
}

TEST_F(LayerStackImages, ColorAdjustWritesOnlyWhereTheSelectionLets)
{
    stack = newStack(100, 100);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 20, 20, 1), [](int, int) { return 0xFF3020A0u; });
    ColorAdjustParm invert;
    invert.SetAdjustType(ColorAdjustParm::eInvert);
    aw::Reference<ImageAnalysisData> analysis;
    Layer* selection = stack->GetSelectionMaskLayer();
    ASSERT_NE(selection, nullptr);
    stack->ClearSelectionMask();
    // Everything is protected first, then columns 0 to 9 are taken out again, which leaves the
    // left half of the layer open and the right half protected.
    stack->FillSelectionMask();
    aw::Reference<ilSmartImage> open = LayerTestSupport::image(1);
    paint(open.get(), ilTile(0, 0, 0, 10, 20, 1), 255u);
    stack->SubtractFromSelection(open.get(), 0.0f, 0.0f);
    ASSERT_TRUE(stack->IsSelectionMaskInUse());
    stack->ColorAdjust(layer->GetLayerHandle(), &invert, analysis);
    EXPECT_TRUE(stack->IsDeferredUpdate());
    const std::uint32_t inverted = pixel(layer->GetImage(), 5, 5);
    // Inverting takes each colour byte from 255 and leaves the alpha: 0x30 gives 0xCF, 0x20 gives
    // 0xDF, 0xA0 gives 0x5F.
    EXPECT_EQ(inverted, 0xFFCFDF5Fu);
    // Protected: kept, give or take the masking painter's rounding.
    const std::uint32_t kept = pixel(layer->GetImage(), 15, 5);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(static_cast<int>((kept >> (8 * c)) & 0xFFu), static_cast<int>((0xFF3020A0u >> (8 * c)) & 0xFFu), 1);
}

TEST_F(LayerStackImages, ColorAdjustOfAnEmptyLayerChangesNothing)
{
    stack = newStack(100, 100);
    addEmptyLayer(stack.get());
    ColorAdjustParm invert;
    invert.SetAdjustType(ColorAdjustParm::eInvert);
    aw::Reference<ImageAnalysisData> analysis;
    stack->ColorAdjust(Layer::sHandleFromId(Layer::kCurrentLayer), &invert, analysis);
    // With no pixels to adjust, the call leaves no update pending, unlike the adjustment of a
    // painted layer, and the layer's bounds stay empty.
    EXPECT_FALSE(stack->IsDeferredUpdate());
    EXPECT_TRUE(stack->GetCurrentLayerPtr()->getLayerBounds(true).empty());
}

TEST_F(LayerStackImages, SelectionAndMaskLayersGiveTheirOwnValues)
{
    stack = newStack(100, 80);
    addEmptyLayer(stack.get());
    Layer* mask = addLayer(
        stack.get(), ilTile(3, 4, 0, 5, 5, 1), [](int, int) { return 99u; }, true);
    Layer* selection = imagesSelection(stack.get());
    paint(selection->GetImage(), ilTile(10, 10, 0, 4, 4, 1), 200u);
    selection->SetOffset(2.0f, 3.0f);
    int x = 0, y = 0;
    // The background is asked for here, but a mask layer's values are not colours: the flag must
    // have no effect and the result keeps its one channel.
    aw::Reference<ilSmartImage> image = stack->GetLayerImage(x, y, mask->GetLayerHandle(), true, false, false);
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(image->getNumChans(), 1);
    EXPECT_EQ(pixel(image.get(), 4, 5), 99u); // no background under a mask
    EXPECT_EQ(pixel(image.get(), 0, 0), 0u);

    // The selection at its offset, as it is.
    image = stack->GetLayerImage(x, y, selection->GetLayerHandle(), false, true, false);
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(pixel(image.get(), 11, 11), 200u);
    // Inverted (fill 255): moved onto the canvas and given the canvas's bounds.
    const std::uint8_t all = 255;
    ASSERT_EQ(selection->GetImage()->setFill(ilPixel(ilUChar, 1, &all)), ilStatusOK);
    image = stack->GetLayerImage(x, y, selection->GetLayerHandle(), false, false, false);
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(image->getBounds(), ilTile(0, 0, 0, 100, 80, 1));
    // Now the offset of (2, 3) is applied to the pixels: the value at (11, 11) is found at (11 +
    // 2, 11 + 3) = (13, 14). (50, 50) lies outside the painted square and shows the fill.
    EXPECT_EQ(pixel(image.get(), 13, 14), 200u);
    EXPECT_EQ(pixel(image.get(), 50, 50), 255u);
}
