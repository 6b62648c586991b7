/*
 * Checks how flips, quarter turns, free transforms and deforms change a layer's pixels, bounds and
 * offset. Direct calls rewrite the layer's images. A proxy works on temporary images between
 * BeginProxy and EndProxy: it can be transformed repeatedly, and its end brings the saved images
 * back. The place of a pixel on the canvas is the offset plus its position in the image, so a
 * transform may shift either part and the tests look at both.
 */
#include "Layer.h"

#include "LayerTestSupport.h"
#include "QuadSolver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LayerTestSupport;

namespace {

// The cast holds because the layers here are built over ilSmartImage. The result is in image
// coordinates, without the layer's offset.
ilTile boundsOf(Layer& l) { return static_cast<ilSmartImage*>(l.GetImage())->getBounds(); }

LayerStackTransform scaleBy(float s)
{
    // RegenMatrix derives the matrix from the fields, so it has to follow the scales. Tests that
    // set a rotation afterwards call it again.
    LayerStackTransform t;
    t.scaleX = t.scaleY = s;
    t.RegenMatrix();
    return t;
}

} // namespace

TEST(LayerTransform, FlippingAnEmptyLayerOnlyMarksTheThumbnail)
{
    aw::Reference<Layer> l = layer();
    l->RebuildThumbnailImage(ilTile(0, 0, 0, 16, 16, 1), 0, 0);
    l->Flip(true, false);
    EXPECT_TRUE(l->IsThumbnailDirty());
    EXPECT_TRUE(boundsOf(*l).empty());
    // Cleans the thumbnail again, so the mark seen next comes from the second call, which flips
    // along neither axis and still marks it.
    l->RebuildThumbnailImage(ilTile(0, 0, 0, 16, 16, 1), 0, 0);
    l->Flip(false, false);
    EXPECT_TRUE(l->IsThumbnailDirty());
}

TEST(LayerTransform, FlipsMirrorInPlaceAndTwiceGiveBackThePixels)
{
    // The cases cover content inside one page, content crossing page borders and content at
    // negative coordinates.
    const struct {
        const char* name;
        ilTile content;
        bool horizontal;
    } cases[] = {
        {"10 by 10 at 5, 5, horizontal", {5, 5, 0, 10, 10, 1}, true},
        {"10 by 10 at 5, 5, vertical", {5, 5, 0, 10, 10, 1}, false},
        {"across pages, horizontal", {100, 50, 0, 300, 20, 1}, true},
        {"across pages below the origin, vertical", {-40, -200, 0, 30, 333, 1}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        aw::Reference<Layer> l = layer();
        paintPattern(l->GetImage(), c.content);
        // Captured so that a message printed during the flip fails the test.
        testing::internal::CaptureStdout();
        l->Flip(c.horizontal, !c.horizontal);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // The mirror lies in the middle of the content, so the bounds stay the same and no offset
        // appears.
        EXPECT_EQ(boundsOf(*l), c.content);
        int ox = 1, oy = 1;
        l->GetOffset(ox, oy);
        EXPECT_EQ(ox, 0);
        EXPECT_EQ(oy, 0);
        const ilTile& b = c.content;
        for (const auto& p : {std::pair{0, 0}, std::pair{b.nx - 1, 0}, std::pair{3, b.ny - 2}, std::pair{b.nx / 2, b.ny / 3}}) {
            // A column counted from the left is read back counted from the right. For 10 by 10 at
            // (5, 5), column 0 lands on column 9, so image pixel (14, 5) holds the pattern of (5,
            // 5).
            const int mx = c.horizontal ? b.nx - 1 - p.first : p.first;
            const int my = c.horizontal ? p.second : b.ny - 1 - p.second;
            EXPECT_EQ(pixel(l->GetImage(), b.x + mx, b.y + my), patternValue(b.x + p.first, b.y + p.second));
        }
        // A flip is its own inverse, so the second one must restore the pattern without loss.
        l->Flip(c.horizontal, !c.horizontal);
        for (int j = 0; j < b.ny; j += 7)
            for (int i = 0; i < b.nx; i += 3)
                ASSERT_EQ(pixel(l->GetImage(), b.x + i, b.y + j), patternValue(b.x + i, b.y + j));
    }
}

TEST(LayerTransform, FlipFoldsTheOffsetAndTheStencilIntoThePixels)
{
    aw::Reference<Layer> l = layer();
    // Four white pixels in a row, with the stencil covering half of the first. The uneven row
    // shows which way it was turned.
    paint(l->GetImage(), ilTile(0, 0, 0, 4, 1, 1), 0xFFFFFFFFu);
    aw::Reference<ilSmartImage> stencil = image(1, 255);
    paint(stencil.get(), ilTile(0, 0, 0, 1, 1, 1), 128);
    l->SetStencil(stencil.get());
    l->SetOffset(10.0f, 0.0f);
    l->Flip(true, false);
    // The offset of 10 is now part of the pixel positions. The content spans 10 to 13, so the
    // half-stencilled pixel moves from 10 to 13.
    EXPECT_EQ(boundsOf(*l), ilTile(10, 0, 0, 4, 1, 1));
    EXPECT_EQ(pixel(l->GetImage(), 13, 0), 0x7F7F7F7Fu); // the half-stencilled pixel, mirrored
    EXPECT_EQ(pixel(l->GetImage(), 10, 0), 0xFFFFFFFFu);
    // Once baked into the colour the stencil must be blank again, or it would be applied a second
    // time.
    EXPECT_TRUE(static_cast<ilSmartImage*>(l->GetStencilImage())->getBounds().empty());
}

TEST(LayerTransform, QuarterTurnsMoveWholePagesAndUndoEachOther)
{
    aw::Reference<Layer> l = layer();
    const ilTile content(0, 0, 0, 256, 128, 1);
    paintPattern(l->GetImage(), content);
    // Replaces the right half of the pattern by one colour, so that a patterned page and a page of
    // a single value are both turned.
    paint(l->GetImage(), ilTile(128, 0, 0, 128, 128, 1), 0xFF203040u); // a solid page
    testing::internal::CaptureStdout();
    l->SimpleRotate(true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(boundsOf(*l), ilTile(0, 0, 0, 128, 256, 1));
    // Clockwise with row 0 at the bottom: (x, y) goes to (y, width - 1 - x).
    EXPECT_EQ(pixel(l->GetImage(), 20, 255 - 10), patternValue(10, 20));
    // By the rule above, (5, 0) comes from x = 255, y = 5, which lies in the solid page.
    EXPECT_EQ(pixel(l->GetImage(), 5, 0), 0xFF203040u);
    // The opposite turn must give back the bounds and the pixels exactly, since whole pixels are
    // moved and nothing is resampled.
    l->SimpleRotate(false);
    EXPECT_EQ(boundsOf(*l), content);
    for (int j = 0; j < 128; j += 5)
        for (int i = 0; i < 128; i += 3)
            ASSERT_EQ(pixel(l->GetImage(), i, j), patternValue(i, j));
    EXPECT_EQ(pixel(l->GetImage(), 200, 100), 0xFF203040u);
}

TEST(LayerTransform, ProxyStartsOnceAndEndsOnlyWhenRunning)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 8, 8, 1), 0xFF0000FFu);
    ilImage* colour = l->GetImage();
    // Without a running proxy there is nothing saved, so the call must leave the image alone.
    l->EndProxy(false); // nothing to end
    EXPECT_EQ(l->GetImage(), colour);
    l->BeginProxy(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer, false);
    ilImage* working = l->GetImage();
    EXPECT_NE(working, colour);
    EXPECT_EQ(l->GetSavedColorImage(), colour);
    // A second start is ignored. Saving again would store the working image as the original and
    // lose the real one.
    l->BeginProxy(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer, false);
    EXPECT_EQ(l->GetSavedColorImage(), colour);
    EXPECT_EQ(l->GetImage(), working);
    // Paint on the working image stays off the saved one.
    paint(working, ilTile(1, 1, 0, 1, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(pixel(colour, 1, 1), 0xFF0000FFu);
    l->EndProxy(false);
    EXPECT_EQ(l->GetImage(), colour);
    // The saved pointer is cleared at the end, so a later BeginProxy starts afresh.
    EXPECT_EQ(l->GetSavedColorImage(), nullptr);
    EXPECT_FALSE(l->IsInProxy());
}

TEST(LayerTransform, EndProxyRestoresImagesAndOffsetAfterTransforms)
{
    aw::Reference<Layer> l = layer(eLayerFlagsNew, false, false, 30, 40);
    paint(l->GetImage(), ilTile(10, 10, 0, 20, 20, 1), 0xFF0000FFu);
    l->SetOffset(30.25f, 40.5f);
    ilImage* colour = l->GetImage();
    ilImage* stencil = l->GetStencilImage();
    l->BeginProxy(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer, false);
    // Growing, shrinking and growing again within one proxy must not end it or touch the saved
    // images.
    for (float s : {2.0f, 0.5f, 1.5f}) {
        LayerStackTransform t = scaleBy(s);
        t.rotation = 30.0f * s;
        t.offsetX = 5.0f;
        t.RegenMatrix();
        l->ProxyXForm(t, eFilterBilinear, eFilterBilinear, false);
        EXPECT_TRUE(l->IsInProxy());
    }
    l->SetOffset(1.0f, 2.0f); // moves during the proxy go back too
    l->EndProxy(false);
    EXPECT_EQ(l->GetImage(), colour);
    EXPECT_EQ(l->GetStencilImage(), stencil);
    float x = 0, y = 0;
    l->GetOffset(x, y);
    EXPECT_NE(x, 30.25f); // SetOffset during the proxy moved the untransformed position
    // A second round without a SetOffset call: the offset after EndProxy must equal the one
    // before, compared exactly and with no tolerance.
    l->BeginProxy(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer, false);
    l->ProxyXForm(scaleBy(3.0f), eFilterBilinear, eFilterBilinear, false);
    float px = 0, py = 0;
    l->GetOffset(px, py);
    l->EndProxy(false);
    float ex = 0, ey = 0;
    l->GetOffset(ex, ey);
    EXPECT_EQ(ex, x);
    EXPECT_EQ(ey, y);
    // The original pixels are intact after both rounds; (15, 15) lies inside the square painted
    // from 10 to 29.
    EXPECT_EQ(pixel(colour, 15, 15), 0xFF0000FFu);
}

TEST(LayerTransform, DeferredProxyShowsTheUntransformedLayer)
{
    aw::Reference<Layer> l = layer(eLayerFlagsNew, false, false, 7, 8);
    paint(l->GetImage(), ilTile(0, 0, 0, 8, 8, 1), 0xFF0000FFu);
    l->BeginProxy(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer, false);
    // With the last argument true the transform is not applied yet: despite the scale of 4 the
    // bounds stay 8 by 8 and the offset equals the saved one.
    l->ProxyXForm(scaleBy(4.0f), eFilterBilinear, eFilterBilinear, true);
    float x = 0, y = 0, sx = 0, sy = 0;
    l->GetOffset(x, y);
    l->GetProxySavedOffset(sx, sy);
    EXPECT_EQ(x, sx);
    EXPECT_EQ(y, sy);
    EXPECT_EQ(boundsOf(*l), ilTile(0, 0, 0, 8, 8, 1));
    l->EndProxy(false);
}

TEST(LayerTransform, LayersInProxyEachShowTheirOwnPixels)
{
    aw::Reference<Layer> red = layer();
    aw::Reference<Layer> blue = layer();
    paint(red->GetImage(), ilTile(0, 0, 0, 64, 64, 1), 0xFF0000FFu);
    paint(blue->GetImage(), ilTile(0, 0, 0, 16, 16, 1), 0xFFFF0000u);
    // Both proxies run at the same time, so a working image shared between layers would show here.
    for (Layer* l : {red.get(), blue.get()})
        l->BeginProxy(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer, false);
    // Red grows to about 128 pixels while blue stays at 16. If they drew into one image, red would
    // be left around blue at (40, 40).
    red->ProxyXForm(scaleBy(2.0f), eFilterPoint, eFilterPoint, false);
    blue->ProxyXForm(scaleBy(1.0f), eFilterPoint, eFilterPoint, false);
    ASSERT_NE(red->GetImage(), blue->GetImage());
    EXPECT_EQ(pixel(red->GetImage(), 60, 60), 0xFF0000FFu);
    EXPECT_EQ(pixel(blue->GetImage(), 8, 8), 0xFFFF0000u);
    // Nothing of a larger earlier transform is left after a smaller one.
    EXPECT_EQ(pixel(blue->GetImage(), 40, 40), 0u);
    // Red shrinks from about 128 to 32 pixels in the same proxy. Up to 34 allows one extra pixel
    // at each side, and (100, 100) must have been cleared.
    red->ProxyXForm(scaleBy(0.5f), eFilterPoint, eFilterPoint, false);
    const ilTile b = boundsOf(*red);
    EXPECT_LE(b.nx, 34);
    EXPECT_EQ(pixel(red->GetImage(), 100, 100), 0u);
    for (Layer* l : {red.get(), blue.get()})
        l->EndProxy(false);
    // The transformed output is let go when the proxy ends.
    EXPECT_EQ(red->GetProxyOutput(), nullptr);
}

TEST(LayerTransform, WholeLayerProxyMovesTheContentToTheOriginWithoutMovingTheLayer)
{
    aw::Reference<Layer> l = layer(eLayerFlagsNew, false, false, 3, 4);
    paint(l->GetImage(), ilTile(100, 200, 0, 10, 10, 1), 0xFF0000FFu);
    ilImage* original = l->GetImage();
    // The clone shares the image, so the shift to the origin must not be done in that shared
    // image.
    aw::Reference<Layer> clone(l->Clone());
    l->BeginProxy(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer, false);
    EXPECT_EQ(boundsOf(*l), ilTile(0, 0, 0, 10, 10, 1));
    float x = 0, y = 0;
    l->GetOffset(x, y);
    // What the pixels lose in position the offset gains: 3 + 100 = 103 and 4 + 200 = 204, so the
    // layer stays put on the canvas.
    EXPECT_EQ(x, 103.0f);
    EXPECT_EQ(y, 204.0f);
    l->EndProxy(false);
    // The shift outlives the proxy: EndProxy brings back the original pixels at the origin, with
    // the matching offset.
    EXPECT_EQ(boundsOf(*l), ilTile(0, 0, 0, 10, 10, 1));
    l->GetOffset(x, y);
    EXPECT_EQ(x, 103.0f);
    // A layer sharing the old image still sees it where it was.
    EXPECT_EQ(clone->GetImage(), original);
    EXPECT_EQ(pixel(original, 105, 205), 0xFF0000FFu);
}

TEST(LayerTransform, XFormScalesAboutThePivot)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 0xFF0000FFu);
    l->SetPivot(LayerPivot{5.0f, 5.0f, true});
    l->XForm(scaleBy(2.0f), eFilterPoint, eFilterPoint);
    float x = 0, y = 0;
    l->GetOffset(x, y);
    // The corner at 0 lies 5 before the pivot. Doubled, it lies 10 before it, at 5 - 10 = -5.
    EXPECT_EQ(x, -5.0f);
    EXPECT_EQ(y, -5.0f);
    const ilTile b = boundsOf(*l);
    EXPECT_GE(b.nx, 20);
    // Twice 10 is 20; the limit leaves room for one edge pixel at each side.
    EXPECT_LE(b.nx, 22);
    EXPECT_EQ(pixel(l->GetImage(), 10, 10), 0xFF0000FFu);
    EXPECT_EQ(pixel(l->GetImage(), 1, 18), 0xFF0000FFu);
    EXPECT_TRUE(l->IsThumbnailDirty());
}

// A transform for good resamples the layer in bands of rows; its pixels must be those of one
// resample of the whole layer, band edges included, for every filter.
TEST(LayerTransform, XFormGivesTheBytesOfOneWholeResample)
{
    struct Case {
        float scale, rotation;
        FilterMethod minify, magnify;
        int width, height;
    };
    const Case cases[] = {
        {1.6f, 30.0f, eFilterBilinear, eFilterBilinear, 1200, 1100}, // two bands
        {3.0f, 45.0f, eFilterBilinear, eFilterBicubic, 700, 600},    // three, bicubic
        {0.45f, 200.0f, eFilterBicubic, eFilterBilinear, 1900, 900}, // reduced: one band
        {1.0f, 90.5f, eFilterPoint, eFilterPoint, 500, 2300},       // tall, nearly a quarter turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " rotation " << c.rotation);
        const ilTile content(0, 0, 0, c.width, c.height, 1);
        aw::Reference<Layer> l = layer();
        writePixels(l->GetImage(), content, [](int x, int y) {
            // Translucent, premultiplied, different at every pixel nearby.
            const std::uint32_t a = 0x80u + static_cast<std::uint32_t>((x * 3 + y) & 0x7F);
            // Each colour is taken modulo the alpha and so stays below it, as premultiplied pixels
            // require.
            return (a << 24) | ((static_cast<std::uint32_t>(x * 7 + y) % a) << 16) |
                   ((static_cast<std::uint32_t>(y * 5) % a) << 8) | (static_cast<std::uint32_t>(x ^ y) % a);
        });
        const LayerPivot pivot{c.width * 0.5f + 3.0f, c.height * 0.5f - 7.0f, true};
        // Set explicitly, because the layer would otherwise use the centre of its bounds while the
        // reference below is given this pivot.
        l->SetPivot(pivot);
        LayerStackTransform t = scaleBy(c.scale);
        t.rotation = c.rotation;
        t.RegenMatrix();

        // The reference: the same source, one resample into one image.
        aw::Reference<ilSmartImage> source(new ilSmartImage(l->GetImage()->getFill()));
        // The copy is made before XForm runs, since that call replaces the layer's pixels.
        ASSERT_EQ(source->copyTile3D(0, 0, 0, c.width, c.height, 1, l->GetImage(), 0, 0, 0), ilStatusOK);
        source->SetMinifyScaleMode(static_cast<unsigned>(c.minify));
        source->SetMagnifyScaleMode(static_cast<unsigned>(c.magnify));
        source->SetScaleAndRotation(t.scaleX, t.scaleY, t.rotation, pivot.x, pivot.y);
        aw::Reference<ilSmartImage> whole(new ilSmartImage(source->getFill()));
        ASSERT_EQ(source->getScaleImage(0.0f, 0.0f, float(c.width), float(c.height), whole.get()), ilStatusOK);
        const ilTile wb = whole->getBounds();
        // An empty reference would make the comparison below pass without comparing a pixel.
        ASSERT_GT(wb.nx, 0);

        l->XForm(t, c.minify, c.magnify);
        EXPECT_TRUE(wb.contains(boundsOf(*l)));
        std::vector<std::uint32_t> expected(std::size_t(wb.nx) * wb.ny), got(expected.size());
        // Both images are read over the bounds of the reference. Pixels missing from the layer
        // then come back as its fill and count as differences.
        ASSERT_EQ(whole->getTile3D(wb.x, wb.y, 0, wb.nx, wb.ny, 1, expected.data()), ilStatusOK);
        ASSERT_EQ(l->GetImage()->getTile3D(wb.x, wb.y, 0, wb.nx, wb.ny, 1, got.data()), ilStatusOK);
        // Counting first gives one message per case instead of one for each wrong pixel.
        std::size_t differing = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            differing += got[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }
}

TEST(LayerTransform, XFormOfAMaskKeepsItsValues)
{
    aw::Reference<Layer> mask = layer(eLayerFlagsNew, true);
    paint(mask->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 200);
    mask->SetPivot(LayerPivot{0.0f, 0.0f, true});
    LayerStackTransform t = scaleBy(1.0f);
    t.offsetX = -20.0f;
    mask->XForm(t, eFilterPoint, eFilterPoint);
    float x = 0, y = 0;
    mask->GetOffset(x, y);
    // A pure move goes into the offset, so the mask value is still found at the same place in the
    // image.
    EXPECT_EQ(x, -20.0f);
    EXPECT_EQ(pixel(mask->GetImage(), 5, 5), 200u);
}

TEST(LayerTransform, DeformOntoItsOwnBoundsKeepsSizePlaceAndPixels)
{
    aw::Reference<Layer> l = layer();
    const ilTile content(40, 30, 0, 24, 16, 1);
    paintPattern(l->GetImage(), content);
    const float x0 = 40, y0 = 30, x1 = 64, y1 = 46;
    // The corners run bottom left, top left, top right, bottom right. They match the content's
    // bounds exactly, so the deform should change no pixel.
    const Rect8f quad{x0, y0, x0, y1, x1, y1, x1, y0};
    l->Deform(quad, eFilterPoint, 0, 1.0, 1.0);
    float ox = 0, oy = 0;
    l->GetOffset(ox, oy);
    EXPECT_EQ(ox, 40.0f);
    EXPECT_EQ(oy, 30.0f);
    // The result starts at the origin of its image and the offset holds the place, so pixel (i, j)
    // compares with the pattern at (40 + i, 30 + j).
    EXPECT_EQ(boundsOf(*l), ilTile(0, 0, 0, 24, 16, 1));
    for (int j = 0; j < 16; j += 3)
        for (int i = 0; i < 24; i += 5)
            ASSERT_EQ(pixel(l->GetImage(), i, j), patternValue(40 + i, 30 + j));
}

TEST(LayerTransform, WholeLayerProxyLeavesTheStencilOutOfTheSavedPixels)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(64, 64, 0, 8, 8, 1), 0xFFFFFFFFu);
    aw::Reference<ilSmartImage> stencil = image(1, 255);
    paint(stencil.get(), ilTile(64, 64, 0, 1, 1, 1), 128);
    l->SetStencil(stencil.get());
    // The proxy needs the stencil applied to its working image, while the saved colour must stay
    // without it. Otherwise the value of 128 would take effect twice after EndProxy.
    l->BeginProxy(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer, false);
    EXPECT_EQ(pixel(l->GetImage(), 0, 0), 0x7F7F7F7Fu); // the working image shows the stencil baked in
    l->EndProxy(false);
    // Back: the colour as it was (moved to the origin), the stencil moved with it, not baked.
    EXPECT_EQ(pixel(l->GetImage(), 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(l->GetStencilImage(), 0, 0), 128u);
    // The neighbour still reads the fill of 255, so just the one stencil pixel moved along.
    EXPECT_EQ(pixel(l->GetStencilImage(), 1, 0), 255u);
    float x = 0, y = 0;
    l->GetOffset(x, y);
    EXPECT_EQ(x, 64.0f);
    EXPECT_EQ(y, 64.0f);
}

TEST(LayerTransform, XFormOfContentAwayFromTheOriginLeavesNothingBehind)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(300, 200, 0, 10, 10, 1), 0xFF0000FFu);
    // A scale of 1 changes no pixel value, so what remains to be checked is where the content ends
    // up.
    l->XForm(scaleBy(1.0f), eFilterPoint, eFilterPoint);
    float x = 0, y = 0;
    l->GetOffset(x, y);
    const ilTile b = boundsOf(*l);
    // Offset and image position are added because the transform may split the place between them;
    // their sum has to be 300 and 200.
    EXPECT_EQ(x + float(b.x), 300.0f); // the content stays where it was on the canvas
    EXPECT_EQ(y + float(b.y), 200.0f);
    EXPECT_EQ(b.nx, 10);
    EXPECT_EQ(pixel(l->GetImage(), 305, 205), 0u); // no copy left at the old place
}

TEST(LayerTransform, ProxyDeformShowsTheQuadAndEndProxyPutsTheLayerBack)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 16, 16, 1), 0xFF0000FFu);
    ilImage* colour = l->GetImage();
    l->BeginProxy(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer, false);
    // Twice as wide, placed at (100, 50): P0 bottom left, P1 top left, P2 top right, P3 bottom right.
    const Rect8f quad{100, 50, 100, 66, 132, 66, 132, 50};
    // The same quad twice must give the same result. A deform that started from the previous
    // preview, already 32 wide and placed at (100, 50), would drift.
    for (int i = 0; i < 2; ++i) {
        l->ProxyDeform(quad, eFilterPoint, 0, 1.0, 1.0);
        float x = 0, y = 0;
        l->GetOffset(x, y);
        EXPECT_EQ(x, 100.0f);
        EXPECT_EQ(y, 50.0f);
        EXPECT_EQ(boundsOf(*l), ilTile(0, 0, 0, 32, 16, 1));
        // Column 30 lies beyond the original width of 16, so red there proves the stretch.
        EXPECT_EQ(pixel(l->GetImage(), 30, 8), 0xFF0000FFu);
        EXPECT_EQ(l->GetSavedColorImage(), colour);
    }
    l->EndProxy(false);
    // The deform worked on other images, so the original returns as the same object with its 16 by
    // 16 bounds and an offset of 0.
    EXPECT_EQ(l->GetImage(), colour);
    EXPECT_EQ(boundsOf(*l), ilTile(0, 0, 0, 16, 16, 1));
    float x = 1, y = 1;
    l->GetOffset(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
}
