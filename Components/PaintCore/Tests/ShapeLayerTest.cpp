// Shape layers: names and flags, the raster operations that do nothing, lazy rendering over the
// geometry image, bounds, mask inversion, clipping to the canvas and copies through the stack.

#include "ShapeLayer.h"

#include "LayerImagesImpl.h"
#include "LayerStackTestSupport.h"
#include "ShapeFillRenderer.h"
#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace ShapeTestSupport;

namespace {

// Pixel words carry red in the low byte and alpha in the top one, so full alpha with full red
// reads as 0xFF0000FF.
constexpr std::uint32_t kOpaqueRedWord = 0xFF0000FFu;

// A shape layer over an empty image (one channel for masks and stencils).
aw::Reference<ShapeLayer> shapeLayer(bool isMask = false, bool isStencil = false,
                                     Shape::ShapeType type = Shape::ePaintShape, ilImage* geometry = nullptr,
                                     int x = 0, int y = 0)
{
    // The local reference ends with this function, so tests reach the pixels through the layer's
    // GetImage(). With one channel a pixel reads as 0 to 255, with four as a whole colour word.
    aw::Reference<ilSmartImage> colour = paged(isMask || isStencil ? 1 : 4);
    return aw::Reference<ShapeLayer>(
        new ShapeLayer(colour.get(), nullptr, geometry, isMask, isStencil, type, x, y));
}

} // namespace

// Adds a stack and a helper for square shapes to the base fixture. Tests that need no stack leave
// the member null and work on layers they make themselves.
class ShapeLayerTest : public ShapeTest {
protected:
    // The stack goes first, before the viewers and the shared paint state are reset and before the
    // base fixture cleans up. Left to the member's destructor, it would be released only after all
    // of that.
    void TearDown() override
    {
        stack = nullptr;
        LayerStackTestSupport::releaseViewers();
        LayerStackTestSupport::resetPaintCore();
        ShapeTest::TearDown();
    }
    // A filled square shape (no stroke) from (x0, y0) to (x1, y1) on top of layer.
    Shape* addSquare(ShapeLayer* layer, double x0, double y0, double x1, double y1, std::uint32_t colour = kOpaqueRedWord)
    {
        // The path curve is null, so the square has a fill outline and nothing to stroke.
        aw::Reference<Shape> s = shape(polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}), nullptr, colour);
        // With the stroke off, the layer's bounds come from the fill box alone, without the wider
        // margin of the brush.
        s->GetShapeParms()->SetStrokeOn(false);
        layer->AddShape(s.get());
        // The local reference ends here, so the caller gets a pointer borrowed from the layer and
        // may use it only while the layer keeps the shape.
        return s.get();
    }

    aw::Reference<LayerStack> stack;
};

TEST_F(ShapeLayerTest, NamesAndFlags)
{
    struct Case {
        bool mask, stencil;
        Shape::ShapeType type;
        const char* pattern;
    };
    // The mask and stencil flags win over the shape type in the name: a warp shape that is a mask
    // is still called MaskShapeLayer.
    for (const Case& c : {Case{false, false, Shape::eWarpShape, "WarpShapeLayer-%d"},
                          Case{false, false, Shape::ePaintShape, "PaintShapeLayer-%d"},
                          Case{true, false, Shape::eWarpShape, "MaskShapeLayer-%d"},
                          Case{false, true, Shape::ePaintShape, "StencilShapeLayer-%d"}}) {
        SCOPED_TRACE(c.pattern);
        aw::Reference<ShapeLayer> l = shapeLayer(c.mask, c.stencil, c.type);
        char expected[64];
        // The counter is static and is read after the layer exists; the name must carry a number
        // two lower, so a counter of 12 means a name ending in 10. Make no other layer between the
        // construction and this line.
        std::snprintf(expected, sizeof expected, c.pattern, Layer::LayerNameCounter - 2);
        EXPECT_STREQ(l->GetLayerName(), expected);
        EXPECT_EQ(l->GetLayerFlags(), static_cast<unsigned>(eLayerShape));
        EXPECT_EQ(ShapeLayer::As_ShapeLayer(l.get()), l.get());
    }
    // The cast doubles as a type test: a layer of another kind and a null pointer both give null,
    // so callers can pass either without checking first.
    aw::Reference<Layer> plain = LayerTestSupport::layer();
    EXPECT_EQ(ShapeLayer::As_ShapeLayer(plain.get()), nullptr);
    EXPECT_EQ(ShapeLayer::As_ShapeLayer(nullptr), nullptr);
    // A shape layer made from a plain layer has no shapes but is one.
    aw::Reference<ShapeLayer> fromPlain(new ShapeLayer(plain.get()));
    EXPECT_EQ(fromPlain->GetShapeCount(), 0);
    EXPECT_EQ(ShapeLayer::As_ShapeLayer(fromPlain.get()), fromPlain.get());
}

TEST_F(ShapeLayerTest, RasterMovesDoNothing)
{
    aw::Reference<ShapeLayer> l = shapeLayer();
    // The block is uneven and starts at the origin, so a shift or turn that did reach the pixels
    // would show in the comparison with the copy taken next.
    LayerTestSupport::paintPattern(l->GetImage(), ilTile(0, 0, 0, 40, 30, 1));
    const std::vector<std::uint32_t> before = LayerStackTestSupport::readAll(l->GetImage());
    l->SetOffset(7.0f, 9.0f);
    l->SetOffset(LayerStackTransform(), 3, 4);
    l->SetOffset(LayerStackTransform(), 3.5f, 4.5f);
    LayerStackTransform turn;
    turn.rotation = 30.0f;
    turn.offsetX = 12.0f;
    turn.RegenMatrix();
    l->XForm(turn, eFilterBilinear, eFilterBilinear);
    l->ProxyXForm(turn, eFilterBilinear, eFilterBilinear, false);
    l->ShrinkAndNormalizeLayerImages();
    // Starting from -1 shows that GetOffset really writes zeros and does not just leave its
    // arguments alone.
    int x = -1, y = -1;
    float fx = -1, fy = -1;
    l->GetOffset(x, y);
    l->GetOffset(fx, fy);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_EQ(fy, 0.0f);
    EXPECT_EQ(LayerStackTestSupport::readAll(l->GetImage()), before);
}

TEST_F(ShapeLayerTest, RendersOnlyWhenAShapeChangedOrForced)
{
    aw::Reference<ShapeLayer> l = shapeLayer();
    Shape* square = addSquare(l.get(), 10, 10, 30, 30);
    // Neither argument forces a render here; the newly added shape counts as changed, and that is
    // enough to draw it.
    l->RenderLayer(false, false);
    EXPECT_EQ(pixel(l->GetImage(), 20, 20), kOpaqueRedWord);
    EXPECT_EQ(pixel(l->GetImage(), 5, 5), 0u);
    EXPECT_TRUE(l->IsGeometryImgChanged());
    // The changed flag stays up after a render until it is cleared by hand, so the reader of the
    // geometry decides when it has caught up.
    l->ClearGeometryImgIsChanged();
    EXPECT_FALSE(l->IsGeometryImgChanged());

    // Nothing changed: the image stays as it is, mark included.
    LayerTestSupport::paint(l->GetImage(), ilTile(50, 50, 0, 2, 2, 1), 0xFFFFFFFFu);
    l->RenderShapes(false, false);
    EXPECT_EQ(pixel(l->GetImage(), 50, 50), 0xFFFFFFFFu);
    EXPECT_FALSE(l->IsGeometryImgChanged());

    // A changed shape re-renders from scratch; so does a forced render.
    square->GetShapeParms()->SetFillOpacity(0.5f);
    l->RenderShapes(false, false);
    EXPECT_EQ(pixel(l->GetImage(), 50, 50), 0u);
    // Half opacity gives a mask of 255 x 128 >> 8 = 127, so the alpha falls well below 200, while
    // a stale image would still show 255.
    EXPECT_LT(pixel(l->GetImage(), 20, 20) >> 24, 200u);
    LayerTestSupport::paint(l->GetImage(), ilTile(50, 50, 0, 2, 2, 1), 0xFFFFFFFFu);
    // No shape has changed since the last render, so the first argument alone makes this one wipe
    // the mark.
    l->RenderShapes(true, false);
    EXPECT_EQ(pixel(l->GetImage(), 50, 50), 0u);
    EXPECT_TRUE(l->IsGeometryImgChanged());

    // An inactive shape is not drawn.
    square->SetActive(false);
    l->RenderShapes(true, false);
    EXPECT_TRUE(LayerImagesImpl::bounds(l->GetImage()).empty() || pixel(l->GetImage(), 20, 20) == 0u);
}

TEST_F(ShapeLayerTest, GeometryImageLandsAtItsOffsetAndBoundsJoinShapes)
{
    aw::Reference<ilSmartImage> geometry = paged(4);
    // The 4 by 4 block at (2, 3) moves by the layer's offset (100, 50) and so lands at (102, 53).
    LayerTestSupport::paint(geometry.get(), ilTile(2, 3, 0, 4, 4, 1), 0xFF00FF00u);
    aw::Reference<ShapeLayer> l = shapeLayer(false, false, Shape::eWarpShape, geometry.get(), 100, 50);
    EXPECT_EQ(l->GetGeometryImage(), geometry.get());
    l->RenderShapes(true, false);
    EXPECT_EQ(pixel(l->GetImage(), 102, 53), 0xFF00FF00u);
    EXPECT_EQ(pixel(l->GetImage(), 2, 3), 0u);
    EXPECT_EQ(l->getLayerBounds(true), ilTile(102, 53, 0, 4, 4, 1));

    aw::Reference<ShapeLayer> paint = shapeLayer(false, false, Shape::ePaintShape, geometry.get(), 100, 50);
    // The joined box runs from 8 to 102 + 4 = 106 across and from 8 to 53 + 4 = 57 down, which
    // makes it 98 by 49.
    addSquare(paint.get(), 10, 10, 30, 30);
    // The square's fill box (8, 8) to (34, 34) joined with the geometry at (102, 53).
    EXPECT_EQ(paint->getLayerBounds(true), ilTile(8, 8, 0, 98, 49, 1));
    // No render has run on this layer, and with false neither its shapes nor its geometry count
    // towards the bounds.
    EXPECT_TRUE(paint->getLayerBounds(false).empty());

    // No geometry and no shapes: an empty layer.
    aw::Reference<ShapeLayer> empty = shapeLayer();
    // Painting first makes the check mean something: the image can end up empty only if the render
    // clears what was there.
    LayerTestSupport::paint(empty->GetImage(), ilTile(0, 0, 0, 8, 8, 1), 0xFFFFFFFFu);
    empty->RenderShapes(true, false);
    EXPECT_TRUE(LayerImagesImpl::bounds(empty->GetImage()).empty());
    EXPECT_TRUE(empty->getLayerBounds(true).empty());
}

TEST_F(ShapeLayerTest, InvertMaskTogglesActiveShapes)
{
    aw::Reference<ShapeLayer> mask = shapeLayer(true);
    // White has a luminance of 255, so a covered pixel in the one-channel image reads as full
    // coverage.
    Shape* active = addSquare(mask.get(), 10, 10, 30, 30, 0xFFFFFFFFu);
    Shape* inactive = addSquare(mask.get(), 40, 40, 50, 50, 0xFFFFFFFFu);
    inactive->SetActive(false);
    // The test calls no render after this, so the pixels read below must already be current when
    // the call returns.
    mask->InvertMask();
    EXPECT_TRUE(active->GetShapeParms()->GetInverse());
    EXPECT_FALSE(inactive->GetShapeParms()->GetInverse());
    // The inverse square: the outside is covered, the inside not.
    EXPECT_EQ(pixel(mask->GetImage(), 20, 20), 0u);
    EXPECT_EQ(pixel(mask->GetImage(), 5, 5), 255u);

    // A paint shape layer is no mask: nothing toggles.
    aw::Reference<ShapeLayer> paint = shapeLayer();
    Shape* s = addSquare(paint.get(), 10, 10, 30, 30);
    paint->InvertMask();
    EXPECT_FALSE(s->GetShapeParms()->GetInverse());
}

TEST_F(ShapeLayerTest, StackMakesShapeLayersAndCopiesTheirShapes)
{
    stack = LayerStackTestSupport::newStack(64, 48);
    // The sixth argument asks for a shape layer and the next gives its type. The result is an
    // index into the stack, or -1 on refusal as below.
    const int index = stack->AddLayer(nullptr, nullptr, false, false, false, true, Shape::ePaintShape, -2, false, 0,
                                      0, false);
    ShapeLayer* layer = ShapeLayer::As_ShapeLayer(stack->GetLayerFromIndex(index));
    ASSERT_NE(layer, nullptr);
    // Finding the prefix at position 0 means the name starts with it; the number after it is left
    // open.
    EXPECT_EQ(std::string(layer->GetLayerName()).rfind("PaintShapeLayer-", 0), 0u);
    // No mask or stencil layer attaches to a shape layer.
    EXPECT_EQ(stack->AddLayer(nullptr, nullptr, true, false, false, false, 0, -2, false, 0, 0, false), -1);

    Shape* original = addSquare(layer, 10, 10, 100, 100);
    // Clipped to the canvas (64 by 48) of the current stack.
    PaintCore.m_currentStack = stack.get();
    // The second argument turns on clipping. The square reaches 100 both ways, so (70, 20) and
    // (20, 50) lie inside it but past the canvas width of 64 and height of 48.
    layer->RenderShapes(true, true);
    EXPECT_EQ(pixel(layer->GetImage(), 20, 20), kOpaqueRedWord);
    EXPECT_EQ(pixel(layer->GetImage(), 70, 20), 0u);
    EXPECT_EQ(pixel(layer->GetImage(), 20, 50), 0u);

    // Taken as a baseline, so the count does not depend on what the fixture or the stack already
    // holds.
    const int curves = host->liveCurves();
    {
        aw::Reference<LayerStack> copy(new LayerStack(stack.get()));
        ShapeLayer* copied = ShapeLayer::As_ShapeLayer(copy->GetLayerFromIndex(index));
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, layer);
        ASSERT_EQ(copied->GetShapeCount(), 1);
        Shape* s = copied->GetBottomShape();
        EXPECT_NE(s, original);
        EXPECT_EQ(s, copied->GetTopShape());
        EXPECT_EQ(s->GetLayer(), copied);
        // The square has a fill curve and no path, so a deep copy of the stack adds exactly one
        // curve.
        EXPECT_EQ(host->liveCurves(), curves + 1);
    }
    // Releasing the copied stack frees its own curve and leaves the original's alone.
    EXPECT_EQ(host->liveCurves(), curves);
    EXPECT_EQ(layer->GetBottomShape(), original);

    // A warp shape layer made from an image keeps a copy of it as its geometry.
    aw::Reference<ilSmartImage> start = paged(4);
    LayerTestSupport::paint(start.get(), ilTile(1, 1, 0, 3, 3, 1), 0xFF808080u);
    const int warpIndex =
        stack->AddLayer(start.get(), nullptr, false, false, false, true, Shape::eWarpShape, -2, false, 0, 0, false);
    ShapeLayer* warp = ShapeLayer::As_ShapeLayer(stack->GetLayerFromIndex(warpIndex));
    ASSERT_NE(warp, nullptr);
    EXPECT_EQ(std::string(warp->GetLayerName()).rfind("WarpShapeLayer-", 0), 0u);
    ASSERT_NE(warp->GetGeometryImage(), nullptr);
    // A different pointer with the same pixels shows that the layer does not share the caller's
    // image, so later painting on one cannot reach the other.
    EXPECT_NE(warp->GetGeometryImage(), start.get());
    EXPECT_EQ(pixel(warp->GetGeometryImage(), 2, 2), 0xFF808080u);
}
