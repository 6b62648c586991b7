// Shapes and their renderers over the fake host's polyline and circle kernel: stroke and fill
// masks, textures through masks, copies, dirty flags, inversion, cropping and empty host slots.

#include "ShapeFillRenderer.h"
#include "ShapeStrokeRenderer.h"

#include "ColorConversion.h"
#include "PaintOps.h"
#include "ShapeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace ShapeTestSupport;

namespace {

// Tests pick channels out of these words by shifting: red is the low byte, blue starts at bit 16
// and alpha at bit 24. Both must match the colours shape() uses when it is given none.
constexpr std::uint32_t kFill = 0xFF0000FFu;   // opaque red
constexpr std::uint32_t kStroke = 0xFFFF0000u; // opaque blue

// A painter over a fresh empty four-channel (or one-channel) paged target.
struct Target {
    explicit Target(int channels = 4) : image(paged(channels)), painter(new PaintOps(image.get(), 1)) {}
    // The image must stay declared before the painter. Members are built in declaration order, and
    // the painter's initialiser already uses the image.
    aw::Reference<ilSmartImage> image;
    aw::Reference<PaintOps> painter;
};

// Reads the tile row by row, with the far edges left out, so two results for the same tile can be
// compared as plain vectors. Depth is ignored.
std::vector<std::uint32_t> pixels(ilImage* image, const ilTile& tile)
{
    std::vector<std::uint32_t> out;
    for (int y = tile.y; y < tile.y + tile.ny; ++y)
        for (int x = tile.x; x < tile.x + tile.nx; ++x)
            out.push_back(pixel(image, x, y));
    return out;
}

} // namespace

using ShapeRendering = ShapeTest;

TEST_F(ShapeRendering, CirclePathStrokesARing)
{
    // The fill curve is null and the path is a circle of radius 30, so whatever appears comes from
    // the stroke.
    aw::Reference<Shape> s = shape(nullptr, circle(64, 64, 30));
    Target t;
    ASSERT_TRUE(s->Render(t.painter.get(), false, false));
    ilSmartImage* mask = s->GetStrokeRenderer()->GetShapeMask();
    ASSERT_NE(mask, nullptr);
    // The band of the radius-4 brush along the circle, nothing inside or outside it.
    for (double a = 0.0; a < 6.28; a += 0.1) {
        SCOPED_TRACE(a);
        // The brush radius of 4 makes the band run from 26 to 34 around the centre. Probes at 22
        // and 38 lie four pixels clear of it, so rounding to whole pixels cannot push them into
        // the band.
        const int cx = 64 + static_cast<int>(std::lround(30.0 * std::cos(a)));
        const int cy = 64 + static_cast<int>(std::lround(30.0 * std::sin(a)));
        EXPECT_GE(pixel(mask, cx, cy), 250u);
        EXPECT_EQ(pixel(mask, 64 + static_cast<int>(std::lround(22.0 * std::cos(a))),
                        64 + static_cast<int>(std::lround(22.0 * std::sin(a)))),
                  0u);
        EXPECT_EQ(pixel(mask, 64 + static_cast<int>(std::lround(38.0 * std::cos(a))),
                        64 + static_cast<int>(std::lround(38.0 * std::sin(a)))),
                  0u);
    }
    EXPECT_EQ(pixel(mask, 64, 64), 0u);
    // The stroke texture went through the mask; the fill has no outline, so nothing of it.
    EXPECT_GE(pixel(t.image.get(), 94, 64) >> 24, 250u);
    // At (94, 64), the rightmost point of the circle, a red part would mean that the fill had been
    // drawn as well.
    EXPECT_EQ(pixel(t.image.get(), 94, 64) & 0xFFu, 0u);
    EXPECT_EQ(pixel(t.image.get(), 64, 64), 0u);
    // A finished render clears the dirty flags on the renderer and on the parameters, which is how
    // a later call can tell that nothing has to be rebuilt.
    EXPECT_FALSE(s->GetStrokeRenderer()->IsMaskDirty());
    EXPECT_FALSE(s->GetShapeParms()->IsParmsDirty());
    EXPECT_FALSE(s->GetShapeParms()->IsMaskDirty());
}

TEST_F(ShapeRendering, FillOpacityScalesTheMaskAndTheTextureFollows)
{
    aw::Reference<Shape> s = shape(polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}}), nullptr);
    // The opacity goes into the mask itself, so the texture is dimmed once, when it is laid
    // through that mask.
    s->GetShapeParms()->SetFillOpacity(0.5f);
    Target t;
    ASSERT_TRUE(s->Render(t.painter.get(), false, false));
    ilSmartImage* mask = s->GetFillRenderer()->GetShapeMask();
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(pixel(mask, 20, 20), 127u); // 255 x 128 >> 8
    EXPECT_EQ(pixel(mask, 5, 20), 0u);
    EXPECT_EQ(pixel(mask, 35, 20), 0u);
    const std::uint32_t inside = pixel(t.image.get(), 20, 20);
    // Alpha and red shrink together, as colours in the target are scaled by their coverage. The
    // tolerance of one allows for rounding in the blend.
    EXPECT_NEAR(static_cast<int>(inside >> 24), 127, 1);
    EXPECT_NEAR(static_cast<int>(inside & 0xFFu), 127, 1);
    EXPECT_EQ((inside >> 8) & 0xFFFFu, 0u);
    EXPECT_EQ(pixel(t.image.get(), 40, 40), 0u);
}

TEST_F(ShapeRendering, StrokeOrFillOnTopAsAsked)
{
    for (bool fillOverStroke : {false, true}) {
        SCOPED_TRACE(fillOverStroke);
        ag_curve* square = polygon({{10, 10}, {50, 10}, {50, 50}, {10, 50}});
        // Fill and path get separate curves because a shape frees the curves it holds. One curve
        // in both places would be freed twice.
        aw::Reference<Shape> s = shape(square, ShapeHost::copyCurve(square));
        s->GetShapeParms()->SetFillOverStroke(fillOverStroke);
        Target t;
        ASSERT_TRUE(s->Render(t.painter.get(), false, false));
        // Just inside the outline the fill is full and the stroke all but full: the one drawn
        // last shows.
        const std::uint32_t onEdge = pixel(t.image.get(), 30, 11);
        // The probe is one pixel inside the top edge at y = 10, where the fill and the stroke's
        // band overlap, so the colour tells which was drawn last.
        const int red = static_cast<int>(onEdge & 0xFFu), blue = static_cast<int>((onEdge >> 16) & 0xFFu);
        if (fillOverStroke) {
            EXPECT_EQ(onEdge, kFill);
        } else {
            EXPECT_GE(blue, 250);
            EXPECT_LE(red, 5);
        }
        // The centre is 20 pixels from the nearest edge, far beyond the brush, so it shows the
        // fill in either order. At (30, 8), outside the square but within the brush's reach, only
        // the stroke can show.
        EXPECT_EQ(pixel(t.image.get(), 30, 30), kFill);
        EXPECT_GE((pixel(t.image.get(), 30, 8) >> 16) & 0xFFu, 250u);
        EXPECT_EQ(pixel(t.image.get(), 30, 8) & 0xFFu, 0u);
    }
}

TEST_F(ShapeRendering, InactiveShapeIsSkippedAndStaysDirty)
{
    aw::Reference<Shape> s = shape(polygon({{10, 10}, {30, 10}, {30, 30}}), circle(20, 20, 8));
    s->SetActive(false);
    Target t;
    // The second argument is true, as in the repeated renders of the copy test, yet it does not
    // override the inactive state. The false result tells the caller that nothing was drawn.
    EXPECT_FALSE(s->Render(t.painter.get(), true, false));
    // The flags must stay set, or a shape switched on later would look up to date although it has
    // no masks yet.
    EXPECT_TRUE(s->GetShapeParms()->IsParmsDirty());
    EXPECT_TRUE(s->GetShapeParms()->IsMaskDirty());
    EXPECT_EQ(s->GetFillRenderer()->GetShapeMask(), nullptr);
    EXPECT_EQ(s->GetStrokeRenderer()->GetShapeMask(), nullptr);
    EXPECT_TRUE(t.image->getBounds().empty());
}

TEST_F(ShapeRendering, CopyIsDeepAndOutlivesNothing)
{
    aw::Reference<Shape> source = shape(polygon({{10, 10}, {40, 10}, {40, 40}, {10, 40}}), circle(25, 25, 12));
    source->GetShapeParms()->SetFillOpacity(0.75f);
    Target first;
    ASSERT_TRUE(source->Render(first.painter.get(), false, false));
    const int curves = host->liveCurves();
    {
        aw::Reference<Shape> copy(new Shape(source.get()));
        // The two new curves are the fill and the path; the source has no warp curve, so the copy
        // gets none.
        EXPECT_EQ(host->liveCurves(), curves + 2);
        EXPECT_NE(copy->GetFillCurve(), source->GetFillCurve());
        EXPECT_NE(copy->GetPathCurve(), source->GetPathCurve());
        EXPECT_EQ(copy->GetWarpCurve(), nullptr);
        EXPECT_NE(copy->GetShapeParms(), source->GetShapeParms());
        EXPECT_EQ(copy->GetShapeParms()->GetFillOpacity(), 0.75f);
        EXPECT_STREQ(copy->GetName(), "shape");
        // The masks are shared until one side rebuilds; the textures' generators are copied.
        EXPECT_EQ(copy->GetFillRenderer()->GetShapeMask(), source->GetFillRenderer()->GetShapeMask());
        // Sharing works only as long as a renderer that rebuilds puts a new mask in place and does
        // not write into the shared one.
        EXPECT_EQ(copy->GetStrokeRenderer()->GetShapeMask(), source->GetStrokeRenderer()->GetShapeMask());
        EXPECT_NE(copy->GetShapeParms()->FillTexture().GetGenerator(), nullptr);
        Target second;
        ASSERT_TRUE(copy->Render(second.painter.get(), true, false));
        // The circle with its brush reaches 25 + 12 + 4 = 41, so a tile of 60 by 60 holds the
        // whole drawing with a margin.
        EXPECT_EQ(pixels(second.image.get(), ilTile(0, 0, 0, 60, 60, 1)),
                  pixels(first.image.get(), ilTile(0, 0, 0, 60, 60, 1)));
    }
    // The count returns to the baseline, so the copy freed its two curves and touched none of the
    // source's.
    EXPECT_EQ(host->liveCurves(), curves);
    // The source still has its curves and draws as before.
    Target again;
    ASSERT_TRUE(source->Render(again.painter.get(), true, false));
    EXPECT_EQ(pixels(again.image.get(), ilTile(0, 0, 0, 60, 60, 1)),
              pixels(first.image.get(), ilTile(0, 0, 0, 60, 60, 1)));
}

TEST_F(ShapeRendering, EmptyHostSlotsMeanNoShape)
{
    // The test changes a copy of the table, and the host's own one goes back in on the last line.
    // The checks between are all EXPECTs, which do not leave the test early, so a failed check
    // cannot skip that step.
    PntHostCallbacks table = host->table();
    table.SID_AG_Box = nullptr;
    table.CurveToLineSegments = nullptr;
    table.SplineToPoints = nullptr;
    PntHostCallbacks::sInstall(table);
    aw::Reference<Shape> s = shape(polygon({{10, 10}, {30, 10}, {30, 30}}), circle(20, 20, 8));
    Target t;
    // Missing host functions mean there is no outline to draw, which still counts as a render that
    // succeeded.
    EXPECT_TRUE(s->Render(t.painter.get(), false, false));
    EXPECT_TRUE(t.image->getBounds().empty());
    // Starting from a tile that is not empty shows that GetShapeBound overwrites its argument with
    // an empty one.
    ilTile bound(1, 1, 0, 1, 1, 1);
    EXPECT_TRUE(s->GetShapeBound(bound));
    EXPECT_TRUE(bound.empty());
    PntHostCallbacks::sInstall(host->table());
}

TEST_F(ShapeRendering, ShapeBoundJoinsFillAndStrokeBoxes)
{
    ag_curve* square = polygon({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
    aw::Reference<Shape> s = shape(square, ShapeHost::copyCurve(square));
    ilTile bound;
    // Fill: (int)(10 - 2) to (int)(30 + 3); stroke of radius 4: r = 5, (int)(10 - 2 - 5) to
    // (int)(30 + 4 + 10).
    EXPECT_EQ(s->GetFillRenderer()->GetCrvBounds(s.get()), ilTile(8, 8, 0, 26, 26, 1));
    // Both end pixels count, so 3 to 44 is 42 wide, just as the fill's 8 to 33 is 26 wide. The
    // stroke's box contains the fill's, and the join equals it.
    EXPECT_EQ(s->GetStrokeRenderer()->GetCrvBounds(s.get()), ilTile(3, 3, 0, 42, 42, 1));
    ASSERT_TRUE(s->GetShapeBound(bound));
    EXPECT_EQ(bound, ilTile(3, 3, 0, 42, 42, 1));
    s->GetShapeParms()->SetStrokeOn(false);
    ASSERT_TRUE(s->GetShapeBound(bound));
    EXPECT_EQ(bound, ilTile(8, 8, 0, 26, 26, 1));
    s->GetShapeParms()->SetFillOn(false);
    // With both parts off the answer is false, unlike the true with an empty tile that a shape
    // without usable outlines gives.
    EXPECT_FALSE(s->GetShapeBound(bound));
}

TEST(ShapeRenderer, CountFollowsLiveRenderers)
{
    // The counter is static and may not be zero when this test runs, so the checks are relative to
    // its value here.
    const int start = ShapeRenderer::Count;
    {
        ShapeStrokeRenderer a;
        auto b = std::make_unique<ShapeFillRenderer>();
        EXPECT_EQ(ShapeRenderer::Count, start + 2);
        b.reset();
        EXPECT_EQ(ShapeRenderer::Count, start + 1);
    }
    EXPECT_EQ(ShapeRenderer::Count, start);
}

TEST(ShapeRenderer, MaskedTextureIsLaidFromTheMaskCorner)
{
    // A texture whose columns differ, through a mask of 255 and 128 rows at (40, 10).
    aw::Reference<ilSmartImage> mask = paged(1);
    // The first fill covers rows 10 and 11, the second rows 12 and 13, and the probes below take
    // one row from each.
    const std::uint8_t full = 255, half = 128;
    ASSERT_EQ(mask->fillTile3D(40, 10, 0, 8, 2, 1, &full), ilStatusOK);
    ASSERT_EQ(mask->fillTile3D(40, 12, 0, 8, 2, 1, &half), ilStatusOK);
    aw::Reference<ilSPMemoryImg> texture(new ilSPMemoryImg(ilSize(8, 4, 1, 4), ilUChar, ilInterleaved));
    for (int i = 0; i < 8; ++i) {
        // Green rises and red falls from column to column: column 3 has green 90 and red 200 - 60
        // = 140. A texture shifted by even one column would therefore not match.
        const std::uint32_t colour = 0xFF000000u | static_cast<std::uint32_t>(30 * i) << 8 | (200u - 20u * i);
        ASSERT_EQ(texture->fillTile3D_(i, 0, 1, 4, &colour), ilStatusOK);
    }
    for (int channels : {4, 1}) {
        SCOPED_TRACE(channels);
        Target t(channels);
        ShapeRenderer::ApplyMaskToImage(mask.get(), texture.get(), t.painter.get());
        // The call leaves the painter set to replace what is there, so code drawing with it
        // afterwards must set its own blend function if it wants another.
        BlendFactor src, dst;
        t.painter->get_blend_func(src, dst);
        EXPECT_EQ(src, eBlendOne);
        EXPECT_EQ(dst, eBlendZero);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            std::uint32_t colour = pixel(texture.get(), i, 0);
            std::uint8_t luminance = 0;
            ConvertRGBAtoLuminance(&colour, &luminance, 1);
            // A one-channel target cannot hold the colour, so the luminance of each texture pixel
            // is expected in its place.
            const std::uint32_t expected = channels == 4 ? colour : luminance;
            // Texture column i lands at 40 + i, counted from the mask's corner and not from the
            // corner of the target.
            EXPECT_EQ(pixel(t.image.get(), 40 + i, 10), expected);
            // Half coverage halves every channel (within the painters' rounding).
            const std::uint32_t halfPixel = pixel(t.image.get(), 40 + i, 13);
            // The loop steps through the word by bytes: four for a colour, one for a luminance.
            for (int c = 0; c < (channels == 4 ? 32 : 8); c += 8)
                EXPECT_NEAR(static_cast<int>((halfPixel >> c) & 0xFFu), static_cast<int>((expected >> c) & 0xFFu) / 2,
                            2);
        }
        // The mask spans columns 40 to 47, so 39 and 48 are the nearest pixels that must stay
        // untouched.
        EXPECT_EQ(pixel(t.image.get(), 39, 10), 0u);
        EXPECT_EQ(pixel(t.image.get(), 48, 10), 0u);
    }
}

TEST(ShapeRenderer, ConvertRGBToLuminanceKeepsSizeAndFill)
{
    EXPECT_EQ(ShapeRenderer::ConvertRGBToLuminance(nullptr), nullptr);
    aw::Reference<ilSPMemoryImg> rgba(new ilSPMemoryImg(ilSize(3, 2, 1, 4), ilUChar, ilInterleaved));
    const std::uint32_t white = 0xFFFFFFFFu, grey = 0xFF808080u;
    // The fill colour is what pixels outside the painted area read as. It is set apart from the
    // grey tile so that its conversion can be checked on its own.
    ASSERT_EQ(rgba->setFill(ilPixel(ilUChar, 4, &white)), ilStatusOK);
    ASSERT_EQ(rgba->fillTile3D_(0, 0, 3, 2, &grey), ilStatusOK);
    ilSPMemoryImg* lum = ShapeRenderer::ConvertRGBToLuminance(rgba.get());
    ASSERT_NE(lum, nullptr);
    EXPECT_EQ(lum->getNumChans(), 1);
    EXPECT_EQ(lum->getWidth(), 3);
    EXPECT_EQ(lum->getHeight(), 2);
    EXPECT_EQ(*static_cast<const std::uint8_t*>(lum->getFill().getData()), 255);
    std::uint8_t expected = 0;
    ConvertRGBAtoLuminance(&grey, &expected, 1);
    // Pixel (2, 1) is the last one of the 3 by 2 image, so a conversion that stops short would
    // show here.
    EXPECT_EQ(pixel(lum, 2, 1), expected);
    // The result comes back as a raw pointer and belongs to the caller, who must release it.
    ilImage::sRelease(lum);
}

TEST(ShapeRenderer, CropLeavesNothingOutsideTheBound)
{
    ShapeStrokeRenderer r;
    aw::Reference<ilSmartImage> mask = paged(1);
    const std::uint8_t full = 255;
    ASSERT_EQ(mask->fillTile3D(0, 0, 0, 300, 200, 1, &full), ilStatusOK);
    r.SetShapeMask(mask.get());
    r.SetShapeMask(nullptr); // ignored
    ASSERT_EQ(r.GetShapeMask(), mask.get());
    // The bound's z of 5 and depth of 7 must not matter: the mask is flat, and the cropped result
    // keeps z 0 and depth 1.
    const ilTile bound(20, 30, 5, 100, 50, 7);
    r.CropMaskToBound(bound);
    EXPECT_EQ(mask->getBounds(), ilTile(20, 30, 0, 100, 50, 1));
    struct Probe {
        int x, y;
        bool inside;
    };
    // The last pixels inside are 20 + 100 - 1 = 119 across and 30 + 50 - 1 = 79 down. The probes
    // sit on both sides of each edge, so an error of one pixel shows.
    const Probe probes[] = {{20, 30, true}, {119, 79, true}, {19, 30, false}, {120, 50, false}, {50, 29, false}, {50, 80, false}, {299, 199, false}};
    for (const auto& [x, y, inside] : probes) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        EXPECT_EQ(pixel(mask.get(), x, y), inside ? 255u : 0u);
    }
    // A bound that misses the mask altogether empties it, instead of leaving it as it was.
    r.CropMaskToBound(ilTile(1000, 1000, 0, 5, 5, 1));
    EXPECT_TRUE(mask->getBounds().empty());
}

TEST(ShapeImageParms, DefaultsCopiesAndDirtyFlags)
{
    aw::Reference<ShapeImageParms> p(new ShapeImageParms(Shape::eWarpShape));
    EXPECT_EQ(p->GetShapeType(), Shape::eWarpShape);
    EXPECT_EQ(p->GetBrush().profile.type, BrushProfile::eHardSolid);
    EXPECT_EQ(p->GetBrush().maxRadius, 4.0f);
    EXPECT_EQ(p->GetWarpGridSize(), 40.0f);
    EXPECT_TRUE(p->GetFillOn() && p->GetStrokeOn() && !p->GetFillOverStroke());
    // New parameters start out dirty, so the first render builds the masks without being forced.
    EXPECT_TRUE(p->IsParmsDirty() && p->IsMaskDirty());

    // The values are set before the flags are cleared, since a setter that changes something
    // raises the flags again.
    p->SetImageBnd(ilTile(1, 2, 0, 30, 40, 1));
    p->SetInverse(true);
    p->SetStrokeSpacing(3.0f);
    p->SetParmsDirty(false);
    p->SetMaskDirty(false);
    p->FillTexture().ClearAll();
    p->StrokeTexture().ClearAll();
    EXPECT_FALSE(p->IsParmsDirty());

    // A bound differing only in z and depth, or a value set again, changes nothing.
    p->SetImageBnd(ilTile(1, 2, 9, 30, 40, 3));
    // Repeating a value must not raise the flags, or callers that set everything before each
    // render would rebuild the masks every time.
    p->SetInverse(true);
    EXPECT_FALSE(p->IsParmsDirty() || p->IsMaskDirty());
    // The stored bound still has z 0, so the tile differing only in z and depth was not taken
    // over.
    EXPECT_EQ(p->GetImageBnd().z, 0);
    // Switching the bound on changes what part of the mask is kept, so the mask has to be rebuilt
    // along with the parameters.
    p->SetUseImageBnd(true);
    EXPECT_TRUE(p->IsParmsDirty() && p->IsMaskDirty());

    ShapeImageParms* copy = nullptr;
    p->CopyTo(&copy);
    ASSERT_NE(copy, nullptr);
    // CopyTo hands back a raw pointer; holding it in a reference releases the copy on every way
    // out of the test from here.
    aw::Reference<ShapeImageParms> held(copy);
    EXPECT_EQ(copy->GetShapeType(), Shape::eWarpShape);
    EXPECT_TRUE(copy->GetInverse() && copy->GetUseImageBnd());
    EXPECT_EQ(copy->GetStrokeSpacing(), 3.0f);
    EXPECT_EQ(copy->GetImageBnd(), ilTile(1, 2, 0, 30, 40, 1));
    // The copy comes out dirty on both counts, as the source is at this moment, so its own first
    // render will build its masks.
    EXPECT_TRUE(copy->GetParmsDirtyFlag() && copy->IsMaskDirty());
}

TEST(ShapeImageParms, InvertingTwiceGivesBackMaskAndFill)
{
    aw::Reference<ShapeImageParms> p(new ShapeImageParms());
    aw::Reference<ilSmartImage> mask = paged(1);
    // Inversion is 255 minus the value: 200 becomes 55 and 17 becomes 238. Values that are neither
    // 0 nor 255 show that the mask's partial coverage survives.
    const std::uint8_t a = 200, b = 17;
    ASSERT_EQ(mask->fillTile3D(10, 10, 0, 20, 20, 1, &a), ilStatusOK);
    ASSERT_EQ(mask->fillTile3D(140, 10, 0, 5, 5, 1, &b), ilStatusOK);
    p->InvertImage(mask.get());
    EXPECT_EQ(pixel(mask.get(), 15, 15), 55u);
    EXPECT_EQ(pixel(mask.get(), 141, 11), 238u);
    EXPECT_EQ(pixel(mask.get(), 5, 5), 255u);
    EXPECT_EQ(pixel(mask.get(), 1000, 1000), 255u);
    // Unpainted pixels read as the fill value, so it has to be inverted along with the stored
    // ones. Otherwise the outside of the shape would stay at 0.
    EXPECT_EQ(*static_cast<const std::uint8_t*>(mask->getFill().getData()), 255);
    p->InvertImage(mask.get());
    EXPECT_EQ(pixel(mask.get(), 15, 15), 200u);
    EXPECT_EQ(pixel(mask.get(), 141, 11), 17u);
    EXPECT_EQ(pixel(mask.get(), 5, 5), 0u);
    EXPECT_EQ(pixel(mask.get(), 1000, 1000), 0u);
    EXPECT_EQ(*static_cast<const std::uint8_t*>(mask->getFill().getData()), 0);
}

TEST(ImageGntrController, WorksWithAndWithoutGenerators)
{
    FakePaintHost& host = FakePaintHost::sInstall();
    // The set-up is remembered between controllers. Forgetting it before the first one is made
    // lets the final count start afresh, whatever ran earlier.
    ShapeHost::forgetImageGeneratorSetUp();
    {
        ImageGntrController a, b;
        // Without generators: no texture, copies copy none, comparison by presence.
        EXPECT_EQ(a.GetImage(10, 10), nullptr);
        b.Copy(&a);
        // Copying marks the controller as changed even when there was no generator to copy.
        EXPECT_TRUE(b.IsChanged());
        EXPECT_EQ(b.GetGenerator(), nullptr);
        EXPECT_FALSE(a.IsDifferent(&b));
        EXPECT_TRUE(a.IsDifferent(nullptr));
        EXPECT_EQ(a.GetBytesUsed(), sizeof(ImageGntrController));

        a.SetGenerator(std::make_unique<SolidGenerator>(0xFF00FF00u));
        EXPECT_TRUE(a.IsDifferent(&b));
        // The texture is made on request in the size asked for, and making it clears the changed
        // mark.
        ilSIDImage* texture = a.GetImage(6, 3);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getWidth(), 6);
        EXPECT_EQ(pixel(texture, 5, 2), 0xFF00FF00u);
        EXPECT_FALSE(a.IsChanged());
        EXPECT_EQ(a.GetBytesUsed(), sizeof(ImageGntrController) + 100);

        b.Copy(&a);
        ASSERT_NE(b.GetGenerator(), nullptr);
        // The copy gets a generator of its own but no held image, so it makes its texture when
        // first asked.
        EXPECT_NE(b.GetGenerator(), a.GetGenerator());
        EXPECT_EQ(b.GetHeldImage(), nullptr);
        // The two generators are separate objects, so they compare by what they produce; another
        // colour in b then makes the controllers differ.
        EXPECT_FALSE(a.IsDifferent(&b));
        b.SetGenerator(std::make_unique<SolidGenerator>(0xFF0000FFu));
        EXPECT_TRUE(a.IsDifferent(&b));
        a.ClearAll();
        EXPECT_EQ(a.GetHeldImage(), nullptr);
    }
    // The host's generator set-up ran once for all those controller events.
    EXPECT_EQ(host.calls(41), 1);
}

TEST(ShapeHost, CurveBoxesBecomeTilesWithoutOverflow)
{
    struct Case {
        const char* what;
        float x0, y0, x1, y1;
        ilTile expected;
    };
    // NaN counts as 0, and an upper edge beyond the int range stops at 2147483520, the largest
    // float that still fits. Counting both ends, the last case is thus 2147483521 high.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the first case -3.5 becomes -3 and 10.9 becomes 10, which is 14 columns with both ends
    // counted. In the third the width would exceed an int and is held at INT32_MAX, since wrapping
    // round would make it negative.
    for (const Case& c : {Case{"ordinary, truncated toward zero", -3.5f, 2.5f, 10.9f, 4.0f, ilTile(-3, 2, 0, 14, 3, 1)},
                          Case{"far corner first: empty", 10.0f, 10.0f, 2.0f, 2.0f, ilTile(10, 10, 0, 0, 0, 1)},
                          Case{"beyond the int range", -1e20f, 0.0f, 1e20f, 1.0f,
                               ilTile(INT32_MIN, 0, 0, INT32_MAX, 2, 1)},
                          Case{"infinite and NaN", -inf, nan, nan, inf, ilTile(INT32_MIN, 0, 0, INT32_MAX, 2147483521, 1)}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShapeHost::grownBox(c.x0, c.y0, c.x1, c.y1), c.expected);
    }
}

TEST_F(ShapeRendering, DebugLinesFollowTheHostSelector)
{
    aw::Reference<Shape> s = shape(nullptr, nullptr);
    host->setCellDebug(Shape::kDebugSelector);
    // Output is captured just around the call, so the search sees this shape's lines and nothing
    // printed earlier.
    testing::internal::CaptureStdout();
    s->debug();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("][shape] handle["), std::string::npos);

    host->setCellDebug(ShapeRenderer::kDebugSelector);
    testing::internal::CaptureStdout();
    {
        ShapeStrokeRenderer r;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    // The counter is read after the renderer is gone. The creating line shows one more and the
    // destroying line this same value, so both print the count after changing it. The newline in
    // the searched text keeps a count of 1 from matching 10.
    const int count = ShapeRenderer::Count;
    EXPECT_NE(out.find("Creating shape Renderer - count = " + std::to_string(count + 1) + "\n"), std::string::npos);
    EXPECT_NE(out.find("Destroying shape Renderer - count = " + std::to_string(count) + "\n"), std::string::npos);
    // The selector is set back so that shapes and renderers made later do not print.
    host->setCellDebug(0);
}

TEST_F(ShapeRendering, ImageBoundCropsMasksAndCarriesAnInverseFill)
{
    ag_curve* square = polygon({{40, 40}, {80, 40}, {80, 80}, {40, 80}});
    aw::Reference<Shape> s = shape(square, circle(64, 64, 30));
    ShapeImageParms* parms = s->GetShapeParms();
    parms->SetUseImageBnd(true);
    // The bound ends at x = 64, which cuts through the square (40 to 80) and the circle (34 to
    // 94), so both masks have something to lose.
    parms->SetImageBnd(ilTile(0, 0, 0, 64, 200, 1));
    Target t;
    struct Probe {
        ShapeRenderer* renderer;
        int x, y; // covered inside the bound
    };
    for (const Probe& p : {Probe{s->GetStrokeRenderer(), 34, 64}, Probe{s->GetFillRenderer(), 50, 60}}) {
        // The renderers are driven directly here, not through the shape, so the test itself marks
        // the mask as out of date to have it built.
        p.renderer->SetMaskDirty(true);
        p.renderer->Render(t.painter.get(), s.get());
        ilSmartImage* mask = p.renderer->GetShapeMask();
        ASSERT_NE(mask, nullptr);
        const ilTile b = mask->getBounds();
        EXPECT_LE(b.x + b.nx, 64);
        EXPECT_GE(pixel(mask, p.x, p.y), 250u);
    }
    // Both points were covered before cropping, one inside the square and one on the circle's
    // right side, and both lie beyond the bound.
    EXPECT_EQ(pixel(t.image.get(), 70, 60), 0u);
    EXPECT_EQ(pixel(t.image.get(), 94, 64), 0u);

    // An inverse fill covers the outside of the square over the whole bound.
    parms->SetInverse(true);
    // The renderer still holds the cropped mask of the plain square, so it must be marked dirty
    // again before the inverse can show.
    ShapeFillRenderer* fill = s->GetFillRenderer();
    fill->SetMaskDirty(true);
    fill->Render(t.painter.get(), s.get());
    ilSmartImage* mask = fill->GetShapeMask();
    EXPECT_EQ(pixel(mask, 50, 60), 0u);
    EXPECT_EQ(pixel(mask, 5, 190), 255u);
    // Inverting alone would leave everything outside the square at 255, here too. This point lies
    // beyond the bound and must read 0, so the crop has to hold for the inverted mask as well.
    EXPECT_EQ(pixel(mask, 100, 100), 0u);
    EXPECT_EQ(pixel(t.image.get(), 5, 190), kFill);
    EXPECT_EQ(pixel(t.image.get(), 100, 100), 0u);
}

TEST_F(ShapeRendering, StrokeFollowsThePiecesTheCurveCounts)
{
    ag_spline* left = host->makeCircle(30, 30, 10);
    ag_spline* right = host->makeCircle(90, 30, 10);
    // Both passes of the loop build their curve from the same two splines, so these are kept in
    // the fixture's list and outlast either curve.
    splines.push_back(left);
    splines.push_back(right);
    for (int counted : {2, 1}) {
        SCOPED_TRACE(counted);
        ag_curve* path = host->makeCurve({left, right});
        // A chain longer than its count is followed only as far as the count says.
        path->nbs = counted;
        aw::Reference<Shape> s = shape(nullptr, path);
        Target t;
        ASSERT_TRUE(s->Render(t.painter.get(), false, false));
        ilSmartImage* mask = s->GetStrokeRenderer()->GetShapeMask();
        // The probes are the rightmost points of the two circles, 30 + 10 = 40 and 90 + 10 = 100.
        EXPECT_GE(pixel(mask, 40, 30), 250u);
        // Comparing two truth values covers both passes: with a count of 2 the second circle must
        // be stroked, with a count of 1 it must not, although it is still in the chain.
        EXPECT_EQ(pixel(mask, 100, 30) >= 250u, counted == 2);
    }
}
