// The adapter between layer stacks and layered pictures: what a picture takes from a stack, and a
// stack rebuilt from that picture in either load style, layer by layer and pixel by pixel.

#include "LayerOpsTestSupport.h"
#include "LayerTextObj.h"
#include "PageGeometry.h"
#include "SmartImageCache.h"
#include "awPictureStackAdapter.h"
#include "ilSPMemoryImg.h"

#include <string>
#include <vector>

using namespace LayerOpsTestSupport;
using LayerStackTestSupport::addLayer;

namespace {

std::uint32_t adapterPattern(int x, int y) { return LayerTestSupport::patternValue(x, y); }

// A layer's attributes as one comparable line.
std::string adapterDescribe(Layer* layer)
{
    // snprintf cuts the line at 511 characters, so the names and metadata used here must stay
    // short enough for the later attributes to fit.
    char line[512];
    // Missing metadata prints as "-" and a missing text object as -1, which keeps it apart from a
    // text object with zero runs. Opacity is compared to three decimals only.
    std::snprintf(line, sizeof line, "%s op %.3f vis %d lock %d blend %d label %d off %d,%d mask %d meta %s text %d",
                  layer->GetLayerName(), static_cast<double>(layer->GetOpacity()), layer->IsVisible(),
                  layer->IsLocked(), layer->GetLayerBlendMode(), layer->GetLayerColorLabel(), layer->getXOffset(),
                  layer->getYOffset(), layer->IsMaskLayer(), layer->GetMetadata() ? layer->GetMetadata() : "-",
                  layer->GetTextObject() ? layer->GetTextObject()->getRunCount() : -1);
    return line;
}

std::vector<std::string> adapterLayers(LayerStack* stack)
{
    std::vector<std::string> lines;
    // Stack indices run from 1 to the layer count, bottom layer first, so line i - 1 of the result
    // describes layer i.
    for (int i = 1; i <= stack->GetLayerCount(); ++i)
        lines.push_back(adapterDescribe(stack->GetLayerFromIndex(i)));
    return lines;
}

} // namespace

// Supplies the document that several tests start from. makeDocument fills whichever stack is
// current, so newCanvas has to be called before it.
class awPictureStackAdapterTest : public PaintCoreFixture {
protected:
    // A moved pattern layer with a mask, a multiply layer
    // with label, lock, opacity and free text, and a hidden text layer; the middle one current.
    void makeDocument()
    {
        LayerStack* s = current();
        Layer* ground = addLayer(s, ilTile(0, 0, 0, 30, 20, 1), adapterPattern, false, 5, 7);
        ground->SetLayerName("Ground");
        // The mask takes index 2 in the stack, which makes Ink layer 3 and Words layer 4.
        addLayer(s, ilTile(2, 2, 0, 10, 10, 1), [](int, int) { return 200u; }, true);
        Layer* ink = addLayer(s, ilTile(10, 10, 0, 30, 30, 1), [](int x, int) { return x < 20 ? 0xFF0000FFu : 0x60006000u; });
        ink->SetLayerName("Ink");
        ink->SetLayerBlendMode(kPSDMultiply);
        ink->SetLayerColorLabel(eLabelBlue);
        // 0.625 is 5/8, exact in a float, and prints without rounding in adapterDescribe.
        ink->SetOpacity(0.625f);
        ink->SetLocked(true);
        ink->SetMetadata("<ink/>");
        Layer* words = addLayer(s, ilTile(0, 30, 0, 64, 4, 1), [](int, int) { return 0x80800000u; });
        words->SetLayerName("Words");
        words->SetVisible(false);
        const char* texts[] = {"Hello", "there"};
        TxtStyle styles[2];
        // Only the second run is bold and in another font, so a conversion that swapped the runs
        // or gave both the same style would be noticed.
        styles[1].bold = true;
        std::snprintf(styles[1].fontName, sizeof styles[1].fontName, "%s", "Serif");
        // The picture test expects 1.5 back as scaleX, 0.25 as rotation and 12 as pivotX.
        aw::Reference<LayerTextObj> text(new LayerTextObj(texts, styles, 2, 1.5f, 0.5f, 0.25f, {12.0f, 9.0f}));
        text->setSize(40.0f, 8.0f);
        words->SetTextObject(text.get());
        words->SetLayerFlags(eLayerFlagsNewText);
        s->SetLayerStackMetadata("<doc/>");
        // The stack counts from 1 and the picture from 0: Ink is made current as 3 here and is
        // expected as currentLayer 2.
        s->SetCurrentLayer(3, false, false);
    }
};

TEST_F(awPictureStackAdapterTest, APictureTakesEveryLayerWithItsAttributesAndSharesItsImages)
{
    newCanvas(64, 48);
    makeDocument();
    LayerStack* s = current();
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(64, 48, 1, 4), ilUChar, ilInterleaved));
    // Slot -2 stands for the current stack, as the comparisons with s below require.
    const awLayeredPicture picture = awPictureStackAdapter::fromStack(-2, composite.get());

    EXPECT_EQ(picture.width, 64);
    EXPECT_EQ(picture.height, 48);
    EXPECT_EQ(picture.composite.get(), composite.get());
    ASSERT_TRUE(picture.metadata.has_value());
    EXPECT_EQ(*picture.metadata, "<doc/>");
    // This has to stop the test on a mismatch, because the loop below uses the stack's count to
    // index picture.layers.
    ASSERT_EQ(static_cast<int>(picture.layers.size()), s->GetLayerCount());
    EXPECT_EQ(picture.currentLayer, 2);
    // Index 1 is missing because it is the mask.
    EXPECT_EQ(picture.ordinaryLayers(), (std::vector<std::size_t>{0, 2, 3}));
    for (int i = 1; i <= s->GetLayerCount(); ++i) {
        SCOPED_TRACE(i);
        Layer* layer = s->GetLayerFromIndex(i);
        const awPictureLayer& p = picture.layers[static_cast<std::size_t>(i - 1)];
        // The addresses are compared, not the pixels: layer and picture must hold the same image,
        // so a change made to that image shows in both.
        EXPECT_EQ(p.pixels.get(), layer->GetImage());
        EXPECT_EQ(*p.name, layer->GetLayerName());
        EXPECT_EQ(p.kind == awPictureLayerKind::eMask, layer->IsMaskLayer());
        EXPECT_EQ(p.flags, layer->GetLayerFlags());
        EXPECT_EQ(p.blendMode, layer->GetLayerBlendMode());
        EXPECT_EQ(p.opacity, layer->GetOpacity());
        EXPECT_EQ(p.visible, layer->IsVisible());
        EXPECT_EQ(p.locked, layer->IsLocked());
        EXPECT_EQ(p.colorLabel, layer->GetLayerColorLabel());
        EXPECT_EQ(p.offsetX, layer->getXOffset());
        EXPECT_EQ(p.offsetY, layer->getYOffset());
        EXPECT_EQ(p.text.has_value(), layer->GetTextObject() != nullptr);
    }
    // The pattern layer holds exactly what was painted, away from its offset.
    const ilTile bounds = picture.layers[0].contentBounds();
    EXPECT_EQ(bounds.nx, 30);
    EXPECT_EQ(bounds.ny, 20);
    EXPECT_EQ(picture.layers[0].offsetX, 5);
    EXPECT_EQ(picture.layers[0].offsetY, 7);
    const awPictureText& text = *picture.layers[3].text;
    ASSERT_EQ(text.runs.size(), 2u);
    EXPECT_EQ(text.runs[0].text, "Hello");
    EXPECT_EQ(text.runs[1].fontName, "Serif");
    EXPECT_TRUE(text.runs[1].bold);
    EXPECT_EQ(text.scaleX, 1.5f);
    EXPECT_EQ(text.rotation, 0.25f);
    EXPECT_EQ(text.pivotX, 12.0f);
    EXPECT_EQ(text.width, 40.0f);
}

// Takes a document from stack to picture and into a second stack, once for each load style. Both
// styles must compose to the same pixels, but only the stored style must also give back every
// described attribute.
TEST_F(awPictureStackAdapterTest, AStackRebuiltFromItsPictureComposesTheSame)
{
    const struct {
        const char* name;
        awPictureStackAdapter::LoadStyle style;
    } cases[] = {
        {"stored layers", awPictureStackAdapter::LoadStyle::eStoredLayers},
        {"new layers", awPictureStackAdapter::LoadStyle::eNewLayers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int source = newCanvas(64, 48);
        makeDocument();
        // Only ordinary layers: the stored style keeps masks, the new-layer style adds colour layers.
        PaintCore.SetCurrentLayer(2, source, false, false);
        // Layer 2 is the mask. Once it is gone the layers are Ground, Ink and Words, so below Ink
        // is layer 2 and Words is layer 3.
        PaintCore.DeleteCurrentLayer(source);
        // The pixels and descriptions must be recorded here, since the next newCanvas makes
        // another stack current.
        const std::vector<std::uint32_t> before = composite();
        const std::vector<std::string> layersBefore = adapterLayers(current());
        const awLayeredPicture picture = awPictureStackAdapter::fromStack(source, nullptr);

        const int target = newCanvas(64, 48);
        ASSERT_TRUE(awPictureStackAdapter::intoStack(picture, target, c.style));
        PaintCore.SetCurrentLayerStack(target);
        std::vector<std::string> layersAfter = adapterLayers(current());
        if (c.style == awPictureStackAdapter::LoadStyle::eNewLayers) {
            // New layers take neither free text nor text payload.
            EXPECT_EQ(current()->GetLayerFromIndex(2)->GetMetadata(), nullptr);
            EXPECT_EQ(current()->GetLayerFromIndex(3)->GetTextObject(), nullptr);
        } else {
            EXPECT_EQ(layersAfter, layersBefore);
            // The test does not choose which layer is current after the deletion, so the expected
            // index comes from the picture, plus 1 to turn it into a stack index.
            EXPECT_EQ(current()->GetCurrentLayer(), picture.currentLayer + 1);
            EXPECT_EQ(current()->GetLayerFromIndex(3)->GetLayerFlags(), picture.layers[2].flags);
        }
        // This holds for both styles: dropping the text and metadata must not alter what is
        // composed.
        EXPECT_EQ(composite(), before);
    }
}

// A stack of more one-pixel layers than the page budget holds: every layer's page goes out and
// comes back at each pass over the layers. The shrink of a picture's layers reads them while the
// composite's last pages are still in, and leaves the bottom ones in for the writer that reads
// them next: counted, the two passes together page in fewer pages than two whole passes.
TEST_F(awPictureStackAdapterTest, APictureOfMoreLayersThanTheBudgetHoldsReadsWhatIsStillInMemoryFirst)
{
    newCanvas(64, 48);
    LayerStack* s = current();
    constexpr int kLayers = 24;
    constexpr int kBudgetPages = 8;
    std::vector<ilTile> pixelOf;
    for (int i = 0; i < kLayers; ++i) {
        // Each layer gets a pixel of its own, filling a block of 8 by 3: i = 9 gives (1, 1).
        // Bounds taken from the wrong layer would therefore not match.
        const ilTile pixel(i % 8, i / 8, 0, 1, 1, 1);
        addLayer(s, pixel, [](int, int) { return 0xff102030u; });
        pixelOf.push_back(pixel);
    }
    const int count = s->GetLayerCount();
    ASSERT_EQ(count, kLayers);
    SmartImageCache* cache = SmartImageCache::GetInstance();
    cache->SetBudgetForTest(kBudgetPages * static_cast<std::uint64_t>(kBigPageBytes));
    // Every layer read bottom up, as a composite and the writers read them.
    const auto readBottomUp = [&] {
        for (int i = 1; i <= count; ++i) {
            std::uint32_t pixel = 0;
            const ilTile& t = pixelOf[static_cast<std::size_t>(i - 1)];
            EXPECT_EQ(s->GetLayerFromIndex(i)->GetImage()->getTile3D(t.x, t.y, 0, 1, 1, 1, &pixel), ilStatusOK);
            EXPECT_EQ(pixel, 0xff102030u);
        }
    };
    // This uncounted pass leaves the cache as a composite would, with the topmost layers' pages
    // the most recently read. The counter is sampled after it, so only fromStack and the second
    // pass are measured.
    readBottomUp();
    const int pageInsBefore = cache->GetPageIns();
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(64, 48, 1, 4), ilUChar, ilInterleaved));
    const awLayeredPicture picture = awPictureStackAdapter::fromStack(-2, composite.get());
    readBottomUp();
    const int pageIns = cache->GetPageIns() - pageInsBefore;
    // The budget is changed before the checks because a failing ASSERT_EQ leaves the test at once
    // and would otherwise keep the eight-page budget in force.
    cache->SetBudgetForTest(0);
    // At one page a layer, two whole passes would page in 48. The limit is 48 - 8 = 40, so at
    // least one budget's worth of pages must be found still in memory.
    EXPECT_LE(pageIns, 2 * kLayers - kBudgetPages);
    ASSERT_EQ(picture.layers.size(), static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i)
        EXPECT_EQ(picture.layers[static_cast<std::size_t>(i - 1)].contentBounds(), pixelOf[static_cast<std::size_t>(i - 1)])
            << "layer " << i;
}

TEST_F(awPictureStackAdapterTest, ASlotWithoutAStackTakesNothing)
{
    awLayeredPicture picture;
    // The picture has a layer, so the refusal below cannot be put down to an empty picture.
    picture.layers.resize(1);
    EXPECT_FALSE(awPictureStackAdapter::intoStack(picture, 400, awPictureStackAdapter::LoadStyle::eStoredLayers));
    EXPECT_FALSE(awPictureStackAdapter::hasStack(400));
    EXPECT_TRUE(awPictureStackAdapter::fromStack(400, nullptr).layers.empty());
}

TEST_F(awPictureStackAdapterTest, AFailedLoadLeavesOneEmptyLayer)
{
    newCanvas(64, 48);
    makeDocument();
    awPictureStackAdapter::resetToEmptyLayer(-2);
    ASSERT_EQ(current()->GetLayerCount(), 1);
    // A zero in either dimension counts as empty, so the remaining layer must hold no painted
    // content.
    const ilTile bounds = awPictureStackAdapter::fromStack(-2, nullptr).layers[0].contentBounds();
    EXPECT_TRUE(bounds.nx == 0 || bounds.ny == 0);
}

TEST_F(awPictureStackAdapterTest, ReadLimitsAreTheEnginesCanvasLimits)
{
    // The limits object is fetched before the canvas limits change, yet must answer by the new
    // values. It therefore has to consult the engine when asked rather than keep a copy.
    const awPictureReadLimits limits = awPictureStackAdapter::readLimits();
    PaintCore.SetCanvasLimits(100, 5000);
    // With a largest side of 100 and a largest area of 5000, 100 by 50 fits exactly. 101 by 10
    // fails on its side although its area is 1010, and 80 by 80 fails on its area of 6400.
    EXPECT_TRUE(limits.acceptsCanvas(100, 50));
    EXPECT_FALSE(limits.acceptsCanvas(101, 10));
    EXPECT_FALSE(limits.acceptsCanvas(80, 80));
    // Puts the defaults back, and the same limits object must follow this change too, now
    // accepting a side of 30000.
    PaintCore.SetCanvasLimits(PaintManager::kDefaultLargestSide, PaintManager::kDefaultLargestArea);
    EXPECT_TRUE(limits.acceptsCanvas(30000, 1));
    EXPECT_GT(limits.space(), 0u);
}
