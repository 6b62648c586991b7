/*
 * Exercises a layer through its public calls: identity, default state, offsets, copying, links
 * between stacked layers, the painter and the thumbnails. Tests build layers over empty paged
 * images, paint plain rectangles or a pattern, and judge the result by getters, image bounds and
 * single pixel reads. Where a dirty mark is under test, the thumbnail or stencil composite is
 * built first, because a new layer starts dirty and a setter's effect would not show. The id and
 * name counters are static and outlive a test, and a thumbnail from GetThumbnailImage carries a
 * count that the test gives back.
 */
#include "Layer.h"

#include "LayerTestSupport.h"
#include "FakePaintHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

using namespace LayerTestSupport;

TEST(Layer, IdsAndGeneratedNamesCountAcrossKinds)
{
    // As in a fresh process (CTest runs every test in one of its own).
    Layer::LayerIDCounter = 0;
    // The two counters start one apart, yet the first generated name ends in 0, the same number as
    // the first id.
    Layer::LayerNameCounter = 1;
    aw::Reference<Layer> paint = layer();
    aw::Reference<Layer> mask = layer(eLayerFlagsNew, true);
    aw::Reference<Layer> stencil = layer(eLayerFlagsNew, false, true);
    EXPECT_EQ(paint->GetLayerID(), 0);
    EXPECT_STREQ(paint->GetLayerName(), "PaintLayer-0");
    EXPECT_EQ(mask->GetLayerID(), 1);
    EXPECT_STREQ(mask->GetLayerName(), "MaskLayer-1");
    EXPECT_STREQ(stencil->GetLayerName(), "StencilLayer-2");
    // A handle encodes the id itself, so the conversion needs no layer lookup. kCurrentLayer has
    // to survive the round trip as -2, which means the negative value must not be lost in the
    // handle.
    EXPECT_EQ(Layer::sIdFromHandle(mask->GetLayerHandle()), 1);
    EXPECT_EQ(Layer::sIdFromHandle(Layer::sHandleFromId(Layer::kCurrentLayer)), -2);
}

TEST(Layer, NewLayerDefaults)
{
    aw::Reference<Layer> l = layer();
    // 161 is 128 + 32 + 1. The text variant checked at the end of this test adds 4 and gives 165.
    EXPECT_EQ(l->GetLayerFlags(), 161u);
    EXPECT_EQ(l->GetOpacity(), 1.0f);
    EXPECT_EQ(l->GetMaskDisplayOpacity(), 0.5f);
    EXPECT_EQ(l->GetMaskDisplayColor()[0], 1.0f);
    EXPECT_EQ(l->GetMaskDisplayColor()[1], 0.0f);
    EXPECT_TRUE(l->IsVisible() && l->IsMaskActive() && l->IsStencilActive() && l->IsEdited());
    EXPECT_FALSE(l->IsLocked() || l->IsInProxy());
    EXPECT_TRUE(l->IsThumbnailDirty());
    EXPECT_TRUE(l->IsStencilCompositeDirty());
    EXPECT_EQ(l->GetLayerBlendMode(), kPSDNormal);
    // A blank stencil: one channel, fill 255, nothing in it.
    ilImage* stencil = l->GetStencilImage();
    // Stops the test here on null, since the lines below dereference the stencil.
    ASSERT_NE(stencil, nullptr);
    EXPECT_EQ(stencil->getNumChans(), 1);
    // A spot far from the origin with a negative y: where nothing was painted the image answers
    // with its fill, so a stencil with empty bounds still reads 255.
    EXPECT_TRUE(LayerTestSupport::pixel(stencil, 1000, -1000) == 255u);
    EXPECT_TRUE(static_cast<ilSmartImage*>(stencil)->getBounds().empty());
    EXPECT_EQ(eLayerFlagsNewText, 165u);
}

TEST(Layer, ConstructionWarnsAboutImagesThatAreNotPaged)
{
    // Plain memory images for both arguments, so that both checks in the constructor are reached.
    // One bad image must not hide the message about the other.
    aw::Reference<ilSPMemoryImg> memory(new ilSPMemoryImg(ilSize(4, 4, 1, 4), ilUChar, ilInterleaved));
    aw::Reference<ilSPMemoryImg> stencil(new ilSPMemoryImg(ilSize(4, 4, 1, 1), ilUChar, ilInterleaved));
    // The capture wraps the constructor alone. Google Test allows one stdout capture at a time, so
    // it has to be closed by GetCapturedStdout before another can begin.
    testing::internal::CaptureStdout();
    aw::Reference<Layer> l(new Layer(memory.get(), stencil.get(), false, false, eLayerFlagsNew, 0, 0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Color Img must be a smart image!"), std::string::npos);
    EXPECT_NE(out.find("Stencil must be a smart image!"), std::string::npos);
    // The messages are warnings: construction goes on and the layer still uses the image it was
    // given.
    EXPECT_EQ(l->GetImage(), memory.get());
}

TEST(Layer, NamesLabelsAndOpacity)
{
    aw::Reference<Layer> l = layer();
    // A null name is replaced by a fixed text, so GetLayerName still returns a readable string.
    l->SetLayerName(nullptr);
    EXPECT_STREQ(l->GetLayerName(), "__NULL LAYER NAME__");
    const std::string longName(200, 'n');
    l->SetLayerName(longName.c_str());
    // Long names are cut, not refused: of the 200 characters the first 127 stay.
    EXPECT_EQ(std::string(l->GetLayerName()), longName.substr(0, 127));

    l->SetLayerColorLabel(eLabelBlue);
    // 8 is not accepted as a label. The call is ignored and the earlier blue stays, where a plain
    // assignment would have stored the 8.
    l->SetLayerColorLabel(static_cast<LayerColorLabel>(8));
    EXPECT_EQ(l->GetLayerColorLabel(), eLabelBlue);

    // Called for its side effect: it clears the dirty mark, so the two SetOpacity calls below can
    // be told apart by whether they set it again.
    l->MakeStencilComposite(ilTile());
    EXPECT_FALSE(l->IsStencilCompositeDirty());
    l->SetOpacity(1.0f); // unchanged: nothing marked
    EXPECT_FALSE(l->IsStencilCompositeDirty());
    l->SetOpacity(0.25f);
    EXPECT_TRUE(l->IsStencilCompositeDirty());
    EXPECT_EQ(l->GetOpacity(), 0.25f);

    l->SetLayerFlag(eLayerText, true);
    // Setting a flag leaves the others alone: 161 + 4 = 165.
    EXPECT_EQ(l->GetLayerFlags(), 165u);
    // Several flags can be cleared in one call: 165 loses 4 and 1, which leaves 160.
    l->SetLayerFlag(eLayerText | eLayerRaster, false);
    EXPECT_EQ(l->GetLayerFlags(), 160u);
}

TEST(Layer, OffsetsNeedAMovableFlagAndTruncateTowardZero)
{
    // The flags hold nothing that lets the layer move, so the 7 and 9 given here are dropped.
    aw::Reference<Layer> fixed = layer(eLayerShowThumbnail, false, false, 7, 9);
    // Starting at -1 shows that GetOffset really wrote the 0 read below.
    float fx = -1, fy = -1;
    fixed->GetOffset(fx, fy);
    EXPECT_EQ(fx, 0.0f); // the constructor's offset goes through SetOffset too
    // Makes the thumbnail clean, so the refused SetOffset can be seen to leave it clean. The
    // region is 16 by 16 because smaller sides are raised to 16.
    fixed->RebuildThumbnailImage(ilTile(0, 0, 0, 16, 16, 1), 0, 0);
    fixed->SetOffset(5.0f, 5.0f);
    fixed->GetOffset(fx, fy);
    EXPECT_EQ(fx, 0.0f);
    EXPECT_FALSE(fixed->IsThumbnailDirty());

    aw::Reference<Layer> l = layer(eLayerFlagsNew, false, false, 7, 9);
    EXPECT_EQ(l->getXOffset(), 7);
    l->RebuildThumbnailImage(ilTile(0, 0, 0, 16, 16, 1), 0, 0);
    l->MakeStencilComposite(ilTile());
    // The two marks follow different rules: the thumbnail is marked by a SetOffset call even with
    // equal values, the stencil composite by a real change.
    l->SetOffset(7.0f, 9.0f); // unchanged, yet the thumbnail is dirty
    EXPECT_TRUE(l->IsThumbnailDirty());
    EXPECT_FALSE(l->IsStencilCompositeDirty());
    // The integer getters cut the fraction off: -2.7 gives -2, where rounding down would give -3,
    // and 3.9 gives 3. The float getter still returns the full -2.7.
    l->SetOffset(-2.7f, 3.9f);
    EXPECT_TRUE(l->IsStencilCompositeDirty());
    int x = 0, y = 0;
    l->GetOffset(x, y);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, 3);
    l->GetOffset(fx, fy);
    EXPECT_EQ(fx, -2.7f);
    // 3e10 is about fourteen times INT32_MAX. Converting such a float straight to int is undefined
    // in C++, so the value has to be clamped before the conversion.
    l->SetOffset(3e10f, -3e10f); // saturates instead of wrapping
    EXPECT_EQ(l->getXOffset(), INT32_MAX);
    EXPECT_EQ(l->getYOffset(), INT32_MIN);
}

TEST(Layer, CloneSharesImagesAndReplicaCopiesThem)
{
    // The source gets a non-default value for each property compared below, since a copy that
    // forgot one would otherwise pass by having the default.
    aw::Reference<Layer> source = layer();
    paint(source->GetImage(), ilTile(0, 0, 0, 8, 8, 1), 0xFF0000FFu);
    source->SetLayerName("Ink");
    source->SetOpacity(0.5f);
    source->SetOffset(3.5f, -1.0f);
    source->SetMetadata("meta");
    const char* texts[1] = {"words"};
    TxtStyle style;
    source->SetTextObject(new LayerTextObj(texts, &style, 1, 1.0f, 1.0f, 0.0f, {}));

    aw::Reference<Layer> clone(source->Clone());
    aw::Reference<Layer> replica(source->Replicate());
    // A clone stands for the same layer and keeps its id, but as an object it has its own resource
    // id. A replica is a new layer and takes a new id.
    EXPECT_EQ(clone->GetLayerID(), source->GetLayerID());
    EXPECT_NE(clone->ResourceID(), source->ResourceID());
    EXPECT_NE(replica->GetLayerID(), source->GetLayerID());
    EXPECT_STREQ(clone->GetLayerName(), "Ink");
    EXPECT_STREQ(replica->GetLayerName(), "Ink");
    EXPECT_EQ(replica->GetOpacity(), 0.5f);
    float x = 0, y = 0;
    replica->GetOffset(x, y);
    EXPECT_EQ(x, 3.5f);
    EXPECT_STREQ(replica->GetMetadata(), "meta");
    // Compares addresses, not text: the replica must hold its own string, or one layer's change or
    // end would reach the other.
    EXPECT_NE(replica->GetMetadata(), source->GetMetadata());
    EXPECT_EQ(clone->GetTextObject(), source->GetTextObject());
    ASSERT_NE(replica->GetTextObject(), nullptr);
    EXPECT_NE(replica->GetTextObject(), source->GetTextObject());
    EXPECT_STREQ(replica->GetTextObject()->getTextString(0), "words");
    // The replica starts outside the stack. Whoever inserts it has to set its links.
    EXPECT_EQ(replica->GetLayerAbove(), nullptr);

    // Painting after the copies were made shows who shares pixels: the clone sees the green at (2,
    // 2), the replica keeps the old red.
    paint(source->GetImage(), ilTile(2, 2, 0, 1, 1, 1), 0xFF00FF00u);
    EXPECT_EQ(pixel(clone->GetImage(), 2, 2), 0xFF00FF00u);
    EXPECT_EQ(pixel(replica->GetImage(), 2, 2), 0xFF0000FFu);
    // The other direction: a write to the replica must not reach the source either.
    paint(replica->GetImage(), ilTile(3, 3, 0, 1, 1, 1), 0xFFFF0000u);
    EXPECT_EQ(pixel(source->GetImage(), 3, 3), 0xFF0000FFu);
}

TEST(Layer, CloneEndsTheSourcesProxyAndKeepsOnlyACleanThumbnail)
{
    aw::Reference<Layer> source = layer();
    paint(source->GetImage(), ilTile(0, 0, 0, 20, 20, 1), 0xFF0000FFu);
    ilImage* original = source->GetImage();
    const ilTile region(0, 0, 0, 64, 64, 1);
    source->RebuildThumbnailImage(region, 0, 0);
    // With a proxy running, GetImage returns a working image. Clone has to end the proxy first, or
    // the clone would share that temporary image instead of the original.
    source->BeginProxy(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer, false);
    aw::Reference<Layer> clone(source->Clone());
    EXPECT_FALSE(source->IsInProxy());
    EXPECT_EQ(source->GetImage(), original);
    EXPECT_EQ(clone->GetImage(), original);
    EXPECT_TRUE(clone->IsThumbnailReady(region, 0, 0));
    // A clean thumbnail is shared by the clone as the same object, while the replica below gets a
    // copy that is ready at once.
    EXPECT_EQ(clone->GetStoredThumbnail(), source->GetStoredThumbnail());

    aw::Reference<Layer> replica(source->Replicate());
    EXPECT_TRUE(replica->IsThumbnailReady(region, 0, 0));
    EXPECT_NE(replica->GetStoredThumbnail(), source->GetStoredThumbnail());

    // A dirty thumbnail is not handed on: the second clone starts with none and has to build its
    // own.
    source->SetThumbnailDirty();
    aw::Reference<Layer> second(source->Clone());
    EXPECT_EQ(second->GetStoredThumbnail(), nullptr);
}

// A canvas kept for undo holds clones of the layers, sharing their thumbnails. The layer edited
// afterwards (an image of its own, as a stroke record gives it) gets a thumbnail of its pixels,
// and the clone's goes on showing the clone's.
TEST(Layer, AClonesThumbnailKeepsShowingItsOwnPixels)
{
    aw::Reference<Layer> edited = layer();
    paint(edited->GetImage(), ilTile(0, 0, 0, 64, 64, 1), 0xFF0000FFu);
    const ilTile region(0, 0, 0, 64, 64, 1);
    // Only the stored thumbnail matters here, so the returned image is released at once.
    ilImage::sRelease(edited->GetThumbnailImage(region, 0, 0, 2.0f));
    aw::Reference<Layer> kept(edited->Clone());
    ASSERT_EQ(kept->GetStoredThumbnail(), edited->GetStoredThumbnail());

    aw::Reference<ilSmartImage> after = LayerTestSupport::image(4);
    paint(after.get(), ilTile(0, 0, 0, 64, 64, 1), 0xFF00FF00u);
    // Replaces the image after the clone was made. The thumbnail is still shared at this point, so
    // the next one must be drawn into a new image and not over the stored one.
    edited->SetImage(after.get());
    EXPECT_FALSE(edited->IsThumbnailReady(region, 0, 0));
    ilSPMemoryImg* shown = edited->GetThumbnailImage(region, 0, 0, 2.0f);
    EXPECT_EQ(pixel(shown, 110, 62), 0xFF00FF00u);
    ilImage::sRelease(shown);

    EXPECT_TRUE(kept->IsThumbnailReady(region, 0, 0));
    // Asking the clone again must serve the kept red thumbnail, though the edited layer has built
    // a green one in between.
    shown = kept->GetThumbnailImage(region, 0, 0, 2.0f);
    EXPECT_EQ(pixel(shown, 110, 62), 0xFF0000FFu);
    ilImage::sRelease(shown);
}

TEST(Layer, OwnersMasksAndTheNextActiveLayer)
{
    aw::Reference<Layer> bottomMask = layer(eLayerFlagsNew, true);
    aw::Reference<Layer> owner = layer();
    aw::Reference<Layer> mask = layer(eLayerFlagsNew, true);
    aw::Reference<Layer> stencil = layer(eLayerFlagsNew, false, true);
    aw::Reference<Layer> top = layer();
    // The lookups below walk these links, so the stack has to be linked first. The order is mask,
    // paint layer, mask, stencil, paint layer, from the bottom up.
    link({bottomMask.get(), owner.get(), mask.get(), stencil.get(), top.get()});
    // With no paint layer beneath it, a mask is its own MaskOwner, while GetOwnerLayer reports
    // null for the same case.
    EXPECT_EQ(bottomMask->MaskOwner(), bottomMask.get());
    EXPECT_EQ(bottomMask->GetOwnerLayer(), nullptr);
    // The search goes down past the mask to the nearest paint layer.
    EXPECT_EQ(stencil->GetOwnerLayer(), owner.get());
    EXPECT_EQ(mask->MaskOwner(), owner.get());
    // MaskOwner searches for masks alone: a stencil layer answers with itself, although
    // GetOwnerLayer finds the paint layer below it.
    EXPECT_EQ(stencil->MaskOwner(), stencil.get());
    EXPECT_EQ(owner->GetOwnerLayer(), owner.get());

    // The next layer up is taken with false. With true the mask is passed over and the stencil is
    // found.
    EXPECT_EQ(owner->GetNextActive(false), mask.get());
    EXPECT_EQ(owner->GetNextActive(true), stencil.get());
    // Hidden layers are not active, so the walk goes on from the stencil to the top layer.
    stencil->SetVisible(false);
    EXPECT_EQ(owner->GetNextActive(true), top.get());
    EXPECT_EQ(top->GetNextActive(false), nullptr);
}

TEST(Layer, PivotIsTheCentreOfTheBoundsUnlessSet)
{
    aw::Reference<Layer> l = layer(eLayerFlagsNew, false, false, 5, 5);
    paint(l->GetImage(), ilTile(10, 20, 0, 31, 40, 1), 0xFFFFFFFFu);
    // Offset plus corner plus half the size: 5 + 10 + 15 = 30 across and 5 + 20 + 20 = 45 up.
    const LayerPivot p = l->GetPivot();
    EXPECT_EQ(p.x, 15.0f + 15.0f); // 31 / 2 in whole pixels
    EXPECT_EQ(p.y, 25.0f + 20.0f);
    EXPECT_FALSE(p.set);
    // A pivot that was set comes back unchanged: the layer's offset of 5 is not added to it.
    l->SetPivot(LayerPivot{1.0f, 2.0f, true});
    EXPECT_EQ(l->GetPivot().x, 1.0f);
    EXPECT_TRUE(l->GetPivot().set);
}

TEST(Layer, NormalizingMovesTheOffsetIntoThePixels)
{
    aw::Reference<Layer> l = layer();
    // The pattern differs between neighbouring pixels, so a shift by a single pixel would be
    // noticed.
    paintPattern(l->GetImage(), ilTile(0, 0, 0, 10, 10, 1));
    l->SetOffset(130.7f, -2.0f);
    // The offset is truncated before it goes into the pixels: 130.7 moves them by 130 and the 0.7
    // is lost, so the layer's offset can become exactly 0.
    l->NormalizeLayerOffset();
    float x = 1, y = 1;
    l->GetOffset(x, y);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    auto* colour = static_cast<ilSmartImage*>(l->GetImage());
    EXPECT_EQ(colour->getBounds(), ilTile(130, -2, 0, 10, 10, 1));
    EXPECT_EQ(pixel(colour, 130 + 4, -2 + 7), patternValue(4, 7));

    // The opposite move: the content goes back to the origin and its corner (130, -2) becomes the
    // offset. The fraction dropped before does not return.
    l->ShrinkAndNormalizeLayerImages();
    EXPECT_EQ(colour->getBounds(), ilTile(0, 0, 0, 10, 10, 1));
    EXPECT_EQ(pixel(colour, 4, 7), patternValue(4, 7));
    l->GetOffset(x, y);
    EXPECT_EQ(x, 130.0f);
    EXPECT_EQ(y, -2.0f);
}

TEST(Layer, PainterIsMadeOnceAndFollowsTheColourImage)
{
    aw::Reference<Layer> l = layer();
    PaintOps* painter = l->GetPainter();
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->target_img(), l->GetImage());
    // The painter is kept after the first request, so callers may compare or hold the pointer
    // across calls.
    EXPECT_EQ(l->GetPainter(), painter);
    aw::Reference<ilSmartImage> other = image(4);
    l->SetImage(other.get());
    // A new image does not make a new painter; the existing one is pointed at the new target.
    EXPECT_EQ(l->GetPainter(), painter);
    EXPECT_EQ(painter->target_img(), other.get());
    aw::Reference<Layer> clone(l->Clone());
    EXPECT_EQ(clone->GetPainter(), painter);

    // The painter never holds its target: replacing or dropping the image it draws into, in
    // either of the layers that share it, moves it off that image first.
    aw::Reference<ilSmartImage> third = image(4);
    // The painter is shared with the clone, so changing the clone's image moves the target for
    // both layers.
    clone->SetImage(third.get());
    EXPECT_EQ(painter->target_img(), third.get());
    // The order matters: the local reference goes first, so that dropping the clone really frees
    // the image while the painter was last aimed at it.
    third = nullptr;
    clone = nullptr; // the clone held the last count on `third`
    EXPECT_EQ(l->GetPainter(), painter);
    EXPECT_EQ(painter->target_img(), other.get());
    paint(other.get(), ilTile(0, 0, 0, 2, 2, 1), 0xFF0000FFu);
    std::uint32_t read = 0;
    // Reads through the painter to prove that its target is a live image with the expected pixels
    // and not just an equal address.
    EXPECT_EQ(painter->rect_read(1, 1, 1, 1, &read, nullptr), 0);
    EXPECT_EQ(read, 0xFF0000FFu);
}

TEST(Layer, DebugLinePrintsOnlyAtTheLayerSelector)
{
    aw::Reference<Layer> l = layer();
    l->SetLayerName("Dbg");
    FakePaintHost& host = FakePaintHost::sInstall();
    host.setCellDebug(8214);
    testing::internal::CaptureStdout();
    l->debug();
    std::string out = testing::internal::GetCapturedStdout();
    char expected[128];
    // The handle is formatted with %p here as well, so the expected text follows the platform's
    // own way of writing pointers.
    std::snprintf(expected, sizeof(expected), "Layer[Dbg] lh[%p] active[1]\n", l->GetLayerHandle());
    EXPECT_EQ(out, expected);
    // The same call under another selector has to print nothing at all.
    host.setCellDebug(8110);
    testing::internal::CaptureStdout();
    l->debug();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "");
    host.reset();
}

TEST(Layer, ThumbnailIsBuiltOnceForARegionAndServedAtEachScale)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 440, 240, 1), 0xFF0000FFu);
    const ilTile region(0, 0, 0, 440, 240, 1);
    EXPECT_FALSE(l->IsThumbnailReady(region, 0, 0));
    aw::Reference<ilSPMemoryImg> first;
    // GetThumbnailImage returns an image already counted for the caller. reset adds a count of its
    // own, so the next line drops one of the two.
    first.reset(l->GetThumbnailImage(region, 0, 0, 2.0f));
    first->unref(); // the reference above holds the returned count now
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first->getXsize(), 220);
    EXPECT_EQ(first->getYsize(), 124);
    EXPECT_TRUE(l->IsThumbnailReady(region, 0, 0));
    // Readiness depends on the two numbers after the region too: 1 instead of 0 asks for a
    // different thumbnail.
    EXPECT_FALSE(l->IsThumbnailReady(region, 1, 0));
    // The content fills the region: the middle is the layer's red, the corner stays clear.
    EXPECT_EQ(pixel(first.get(), 110, 62), 0xFF0000FFu);
    EXPECT_EQ(pixel(first.get(), 0, 0), 0u);

    // Not rebuilt while nothing changed.
    ilSPMemoryImg* again = l->GetThumbnailImage(region, 0, 0, 2.0f);
    // The same pointer proves that the stored image was served and nothing was drawn anew.
    EXPECT_EQ(again, first.get());
    ilImage::sRelease(again);

    // Paint that nobody announced is seen all the same, in a new thumbnail: the one handed out
    // before goes on showing what it was drawn from.
    paint(l->GetImage(), ilTile(0, 0, 0, 440, 240, 1), 0xFF00FF00u);
    EXPECT_FALSE(l->IsThumbnailReady(region, 0, 0));
    ilSPMemoryImg* second = l->GetThumbnailImage(region, 0, 0, 2.0f);
    EXPECT_NE(second, first.get());
    EXPECT_EQ(pixel(second, 110, 62), 0xFF00FF00u);
    EXPECT_EQ(pixel(first.get(), 110, 62), 0xFF0000FFu);
    ilImage::sRelease(second);

    // Scale 1 gives half of 220 by 124, which is 110 by 62. It must show the green painted last
    // and not a reduced copy of the old red.
    ilSPMemoryImg* half = l->GetThumbnailImage(region, 0, 0, 1.0f);
    ASSERT_NE(half, nullptr);
    EXPECT_NE(half, first.get());
    EXPECT_EQ(half->getXsize(), 110);
    EXPECT_EQ(half->getYsize(), 62);
    EXPECT_EQ(pixel(half, 55, 31), 0xFF00FF00u);
    ilImage::sRelease(half);
}

// A line one pixel wide on a clear layer, across or up, over the whole canvas or a third of it,
// on canvases whose fit gives the rows' scales: the thumbnail at the display scales 2 and 1
// shows it as a line (opaque, one or two pixels wide, about as long as the line scaled).
TEST(Layer, ThumbnailsKeepLinesOnePixelWide)
{
    struct Canvas {
        int w, h;
    };
    const std::uint32_t ink = 0xff000000u;
    for (const Canvas canvas : {Canvas{300, 200}, Canvas{640, 480}, Canvas{800, 600}, Canvas{1680, 1050},
                                Canvas{2048, 1536}, Canvas{4000, 3000}})
        for (const bool across : {true, false})
            for (const int third : {0, 1})
                for (const int place : {97, 150, 163}) {
                    aw::Reference<Layer> l = layer();
                    // A third starts one length in, so it covers the middle: on a canvas 300 wide
                    // it runs from 100 to 199. The places stay below 200, the smallest side used.
                    const int length = (across ? canvas.w : canvas.h) / (third ? 3 : 1);
                    const int start = third ? length : 0;
                    paint(l->GetImage(), across ? ilTile(start, place, 0, length, 1, 1) : ilTile(place, start, 0, 1, length, 1),
                          ink);
                    const ilTile region(0, 0, 0, canvas.w, canvas.h, 1);
                    // The smaller ratio wins: 300 by 200 gives min(0.73, 0.6) = 0.6. On 4000 by
                    // 3000 it is 0.04, so plain averaging would fade a one pixel line almost to
                    // nothing.
                    const float fit = std::min(220.0f / canvas.w, 120.0f / canvas.h);
                    for (const float scale : {2.0f, 1.0f}) {
                        ilSPMemoryImg* thumb = l->GetThumbnailImage(region, 0, 0, scale);
                        ASSERT_NE(thumb, nullptr);
                        // Sets count distinct coordinates: along gives the length of the line and
                        // beside its thickness, however many pixels share a row or column.
                        std::set<int> along, beside;
                        // Pixels count just when they equal the ink exactly, so a line blended to
                        // half opacity fails the checks below.
                        for (int y = 0; y < thumb->getHeight(); ++y)
                            for (int x = 0; x < thumb->getWidth(); ++x)
                                if (pixel(thumb, x, y) == ink) {
                                    along.insert(across ? x : y);
                                    beside.insert(across ? y : x);
                                }
                        ilImage::sRelease(thumb);
                        // For a whole line across 300 by 200 at scale 2 this is 300 * 0.6 * 2 *
                        // 0.5 * 16 / 17, about 169. Two pixels less are accepted for the ends.
                        const float expected = length * fit * scale * 0.5f * 16.0f / 17.0f;
                        const std::string what = std::to_string(canvas.w) + " x " + std::to_string(canvas.h) +
                                                 (across ? " across" : " up") + (third ? " a third" : " whole") + " at " +
                                                 std::to_string(place) + ", scale " + std::to_string(scale);
                        EXPECT_GE(float(along.size()), expected - 2.0f) << what;
                        EXPECT_GE(beside.size(), 1u) << what;
                        EXPECT_LE(beside.size(), 2u) << what;
                    }
                }
}

TEST(Layer, SmallRegionsAreRaisedToSixteenAndNeverReady)
{
    aw::Reference<Layer> l = layer();
    const ilTile small(0, 0, 0, 8, 40, 1);
    // The width of 8 is raised to 16 when the thumbnail is stored, but IsThumbnailReady compares
    // the region as given. So 8 by 40 does not match and 16 by 40 does.
    ilImage::sRelease(l->GetThumbnailImage(small, 0, 0, 2.0f));
    EXPECT_FALSE(l->IsThumbnailReady(small, 0, 0));
    EXPECT_TRUE(l->IsThumbnailReady(ilTile(0, 0, 0, 16, 40, 1), 0, 0));
}

TEST(Layer, MaskThumbnailShowsTheMaskValues)
{
    aw::Reference<Layer> mask = layer(eLayerFlagsNew, true);
    paint(mask->GetImage(), ilTile(0, 0, 0, 440, 240, 1), 180);
    ilSPMemoryImg* thumb = mask->GetThumbnailImage(ilTile(0, 0, 0, 440, 240, 1), 0, 0, 2.0f);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->getNumChans(), 1);
    // The mask value 180 arrives unchanged in a one-channel thumbnail; it is not turned into a
    // colour.
    EXPECT_EQ(pixel(thumb, 110, 62), 180u);
    EXPECT_EQ(pixel(thumb, 0, 0), 0u);
    ilImage::sRelease(thumb);
}
