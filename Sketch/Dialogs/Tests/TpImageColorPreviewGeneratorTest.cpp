// The image colour preview on a real engine stack: the fit, which layers reach the composite,
// the adjustment against the engine's own, blend modes above, the background and the margins.

#include "LayerStackTestSupport.h"

#include "TpAdjustColorCommand.h"
#include "TpImageColorController.h"
#include "TpImageColorPreviewGenerator.h"

#include "ColorAdjustParm.h"
#include "ImageAnalysisData.h"
#include "ilSmartImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// 0xAABBGGRR, premultiplied.
constexpr std::uint32_t kRedPixel = 0xFF0000FFu;
constexpr std::uint32_t kGreenPixel = 0xFF00FF00u;
// Blue is the third byte from the bottom, so this value, which looks like red in the more usual
// order, is blue.
constexpr std::uint32_t kBluePixel = 0xFFFF0000u;
constexpr std::uint32_t kWhitePixel = 0xFFFFFFFFu;
constexpr std::uint32_t kGreyPixel = 0xFF808080u;
} // namespace

// Supplies slider values and the two check boxes to the generator without a dialog. The tests
// change preview and allLayers directly to choose what the generator produces.
class PreviewValues final : public TpImageColorController {
public:
    explicit PreviewValues(eColorAdjustType kind) : TpImageColorController(kind) {}
    bool doModal() override { return false; }
    void setRange(Item, int, int) override {}
    void setValue(Item item, int value) override { shown[item] = value; }
    int shownValue(Item item) const override { return shown[item]; }
    bool inPreview() const override { return preview; }
    bool applyHueToGray() const override { return false; }
    bool showAllLayers() const override { return allLayers; }
    int shown[eItemCount] = {};
    bool preview = true, allLayers = true;
};

class TpImageColorPreviewTest : public LayerStackTestSupport::LayerStackFixture {
protected:
    // Deletes the stacks made by canvas() and empties the list, so a second call finds nothing to
    // delete.
    void releaseStacks() override
    {
        for (int slot : slots)
            PaintCore.DeleteLayerStack(slot);
        slots.clear();
    }
    // The new stack takes its size from the fake host's default viewer, so that is set before
    // AddLayerStack. The stack is then made current because the generator is given no stack when
    // it is built.
    LayerStack* canvas(int width, int height)
    {
        FakePaintHost::sGet().setDefaultViewerSize(width, height);
        ViewerParms parms;
        const int slot = PaintCore.AddLayerStack(parms);
        // An ASSERT would not compile here, since the function returns a value.
        EXPECT_GE(slot, 0);
        LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(slot));
        slots.push_back(slot);
        PaintCore.SetCurrentLayerStack(slot);
        return PaintCore.GetLayerStack(slot);
    }
    // Layers are added from the bottom up and the newest becomes the current one, so the order of
    // the calls in a test decides what lies below the adjusted layer.
    static Layer* filled(LayerStack* stack, const ilTile& tile, std::uint32_t pixel)
    {
        return LayerStackTestSupport::addLayer(stack, tile, [pixel](int, int) { return pixel; });
    }
    // Treats the image as rows of 32 bit pixels without padding: in a 40 wide image, (5, 10) is
    // element 10 * 40 + 5 = 405.
    static std::uint32_t at(ilSPMemoryImg* image, int x, int y)
    {
        return static_cast<const std::uint32_t*>(image->getDataPtr())[y * image->getWidth() + x];
    }
    // Returns a copy, so it can still be compared after the generator has drawn over its image.
    static std::vector<std::uint32_t> pixels(ilSPMemoryImg* image)
    {
        const auto* p = static_cast<const std::uint32_t*>(image->getDataPtr());
        return std::vector<std::uint32_t>(p, p + image->getWidth() * image->getHeight());
    }
    std::vector<int> slots;
};

TEST_F(TpImageColorPreviewTest, TheCanvasIsFittedAndCentred)
{
    // The scale is the smaller of the two ratios, held between 0.1 and 4. For 4000 x 1000 in 400 x
    // 300 it is min(0.1, 0.3) = 0.1; 30000 in 300 would be 0.01 but stops at 0.1, and 50 in 400
    // would be 8 but stops at 4.
    const struct {
        int cw, ch, w, h;
        float scale;
    } cases[] = {{30000, 30000, 300, 300, 0.1f}, {100, 100, 400, 400, 4.0f}, {50, 50, 400, 400, 4.0f},
                 {4000, 1000, 400, 300, 0.1f},   {200, 100, 400, 300, 2.0f}};
    for (const auto& c : cases) {
        float s = 0;
        int panX = 0, panY = 0;
        TpImageColorPreviewGenerator::sFit(c.cw, c.ch, c.w, c.h, s, panX, panY);
        EXPECT_FLOAT_EQ(s, c.scale) << c.cw << "x" << c.ch;
        // The canvas centre lands on the preview centre: (cw/2) s - ox = w/2.
        const float ox = static_cast<float>(panX) - static_cast<float>(c.cw / 2) * (1.0f - s);
        // The pan is measured about the canvas centre. Put into the check below, the scale cancels
        // out and leaves ch/2 - panY = h/2, so a canvas 100 high in a preview 300 high needs a
        // panY of about -100.
        const float oy = static_cast<float>(panY) - static_cast<float>(c.ch / 2) * (1.0f - s);
        EXPECT_NEAR(static_cast<float>(c.cw / 2) * s - ox, c.w / 2.0f, 1.0f) << c.cw << "x" << c.ch;
        EXPECT_NEAR(static_cast<float>(c.ch / 2) * s - oy, c.h / 2.0f, 1.0f) << c.cw << "x" << c.ch;
    }
}

TEST_F(TpImageColorPreviewTest, HiddenFaintMaskAndStencilLayersBelowNeverShow)
{
    LayerStack* stack = canvas(40, 30);
    const ilTile all(0, 0, 0, 40, 30, 1);
    filled(stack, all, kRedPixel);
    Layer* green = filled(stack, all, kGreenPixel);
    green->SetVisible(false);
    // The opacity is small but not zero, and the layer is still visible. It must nevertheless
    // leave no trace, as the pixel checked later has to be exactly red.
    filled(stack, all, kBluePixel)->SetOpacity(0.002f);
    LayerStackTestSupport::addLayer(stack, all, [](int, int) { return 0xFFu; }, true);
    // The current layer covers the left half.
    filled(stack, ilTile(0, 0, 0, 20, 30, 1), kWhitePixel);

    PreviewValues values(TpImageColorController::eBrightnessContrast);
    TpImageColorPreviewGenerator generator(40, 30, &values);
    // Canvas and preview are the same size, so the coordinates checked below are also canvas
    // coordinates.
    EXPECT_FLOAT_EQ(generator.scale(), 1.0f);
    generator.generatePreview();
    ilSPMemoryImg* result = generator.result();
    // With both the preview and all layers switched on, the result is the composite; with both
    // off, as in the next test, it is the scaled layer alone.
    ASSERT_EQ(result, generator.compositeImage());
    // x = 5 lies under the white current layer. x = 30 lies outside it, so what shows there comes
    // from the layers below.
    EXPECT_EQ(at(result, 5, 10), kWhitePixel);
    EXPECT_EQ(at(result, 30, 10), kRedPixel);

    // Shown again, the green layer covers the red one.
    green->SetVisible(true);
    // A new generator is made because the layers below are already combined once the constructor
    // has run.
    TpImageColorPreviewGenerator again(40, 30, &values);
    again.generatePreview();
    EXPECT_EQ(at(again.result(), 30, 10), kGreenPixel);
}

TEST_F(TpImageColorPreviewTest, ThePreviewAdjustsAsTheEngineAdjusts)
{
    LayerStack* stack = canvas(64, 48);
    // A gradient, so that scaling or adjusting wrongly shows up in many different values. The
    // largest are 63 * 4 = 252 and 47 * 5 = 235, so no channel spills into the next.
    LayerStackTestSupport::addLayer(stack, ilTile(0, 0, 0, 64, 48, 1), [](int x, int y) {
        const std::uint32_t r = static_cast<std::uint32_t>(x * 4), g = static_cast<std::uint32_t>(y * 5);
        return 0xFF000000u | (80u << 16) | (g << 8) | r;
    });
    PreviewValues plain(TpImageColorController::eBrightnessContrast);
    plain.preview = false;
    plain.allLayers = false;
    // 64 x 48 goes into 40 x 30 at 0.625 both ways, so the layer fills the preview and leaves no
    // margins to compare.
    TpImageColorPreviewGenerator reference(40, 30, &plain);
    reference.generatePreview();
    ASSERT_EQ(reference.result(), reference.previewImage());
    const std::vector<std::uint32_t> scaled = pixels(reference.result());

    PreviewValues bright(TpImageColorController::eBrightnessContrast);
    bright.allLayers = false;
    bright.update(TpImageColorController::eBrightness, 150);
    TpImageColorPreviewGenerator generator(40, 30, &bright);
    generator.generatePreview();

    aw::Reference<ilSPMemoryImg> expected(new ilSPMemoryImg(ilSize(40, 30, 1, 4), ilUChar, ilInterleaved));
    std::memcpy(expected->getDataPtr(), scaled.data(), scaled.size() * 4);
    float v[4] = {};
    // The engine gets its parameters from the same slider values, through the helper of the adjust
    // command, so both sides of the comparison start from equal input.
    bright.currentValues(v);
    ColorAdjustParm parm;
    TpAdjustColorCommand::sFillParm(TpImageColorController::eBrightnessContrast, v, parm);
    aw::Reference<ImageAnalysisData> analysis;
    PaintCore.ColorAdjust(expected.get(), &parm, analysis);
    EXPECT_EQ(pixels(generator.result()), pixels(expected.get()));
    // Without this the equality above would also hold if neither side had changed a pixel.
    EXPECT_NE(pixels(generator.result()), scaled);

    // The preview box off: the plain scaled copy, whatever the sliders say.
    bright.preview = false;
    // The same generator is used again on purpose: it must start from the scaled copy each time,
    // not from its last adjusted result.
    generator.generatePreview();
    EXPECT_EQ(pixels(generator.result()), scaled);
}

TEST_F(TpImageColorPreviewTest, AMultiplyLayerAboveIsBlendedAtEachRefresh)
{
    LayerStack* stack = canvas(32, 32);
    const ilTile all(0, 0, 0, 32, 32, 1);
    Layer* current = filled(stack, all, kWhitePixel);
    filled(stack, all, kGreyPixel)->SetLayerBlendMode(kPSDMultiply);
    // Adding the grey layer made it the current one. The white layer is selected again, so that
    // the multiply layer counts as lying above.
    stack->SetCurrentLayer(stack->GetLayerIndex(current->GetLayerHandle()), false, true);
    ASSERT_EQ(stack->GetCurrentLayerPtr(), current);

    PreviewValues values(TpImageColorController::eBrightnessContrast);
    TpImageColorPreviewGenerator generator(32, 32, &values);
    EXPECT_FALSE(generator.allNormalAbove());
    // Layers that are not all in normal mode cannot be combined beforehand, since their result
    // depends on the adjusted pixels beneath, so no ready image exists.
    EXPECT_EQ(generator.aboveComposite(), nullptr);
    generator.generatePreview();
    const std::uint32_t p = at(generator.result(), 16, 16);
    // White times grey is 255 * 128 / 255 = 128, or 0x80, with 2 allowed for rounding. The shifts
    // pick the three colour channels and leave out alpha.
    for (int shift : {0, 8, 16})
        EXPECT_NEAR(static_cast<int>((p >> shift) & 0xFF), 0x80, 2) << std::hex << p;
}

TEST_F(TpImageColorPreviewTest, TheBackgroundBelowTheBottomLayerAndClearMargins)
{
    {
        LayerStack* stack = canvas(20, 20);
        stack->SetBackgroundColor(PaintColor{0.0f, 0.0f, 1.0f, 1.0f}, false);
        filled(stack, ilTile(0, 0, 0, 10, 20, 1), kRedPixel);
        PreviewValues values(TpImageColorController::eBrightnessContrast);
        TpImageColorPreviewGenerator generator(20, 20, &values);
        // The current layer is the bottom one, so there is nothing to combine below it. The
        // background must still show where the layer has no pixels, at x = 15.
        EXPECT_EQ(generator.belowComposite(), nullptr);
        generator.generatePreview();
        EXPECT_EQ(at(generator.result(), 15, 5), kBluePixel);
        EXPECT_EQ(at(generator.result(), 5, 5), kRedPixel);
    }
    {
        // A wide canvas (80 x 20 in 40 x 40: scale 0.5, rows 15 to 24) over a layer below.
        LayerStack* stack = canvas(80, 20);
        stack->SetBackgroundColor(PaintColor{1.0f, 1.0f, 1.0f, 1.0f}, false);
        filled(stack, ilTile(0, 0, 0, 80, 20, 1), kGreenPixel);
        filled(stack, ilTile(0, 0, 0, 8, 8, 1), kRedPixel);
        PreviewValues values(TpImageColorController::eBrightnessContrast);
        TpImageColorPreviewGenerator generator(40, 40, &values);
        EXPECT_FLOAT_EQ(generator.scale(), 0.5f);
        ASSERT_NE(generator.belowComposite(), nullptr);
        generator.generatePreview();
        for (int x = 0; x < 40; x += 7) {
            // Rows 2 and 37 lie outside the canvas rows, so they must be fully transparent and not
            // carry the white background.
            EXPECT_EQ(at(generator.result(), x, 2), 0u) << x;
            EXPECT_EQ(at(generator.result(), x, 37), 0u) << x;
        }
        // At scale 0.5 this is canvas pixel (60, 10), outside the small red layer and so showing
        // the green one.
        EXPECT_EQ(at(generator.result(), 30, 20), kGreenPixel);
    }
}

TEST_F(TpImageColorPreviewTest, OpeningsTakeNoStackSlot)
{
    LayerStack* stack = canvas(16, 16);
    filled(stack, ilTile(0, 0, 0, 16, 16, 1), kRedPixel);
    ViewerParms parms;
    FakePaintHost::sGet().setDefaultViewerSize(16, 16);
    // Finds out which slot the engine hands out next, then frees it again. The same number must
    // come back after all the generators have gone.
    const int probe = PaintCore.AddLayerStack(parms);
    ASSERT_GE(probe, 0);
    LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(probe));
    PaintCore.DeleteLayerStack(probe);
    // The generators work on the current stack, so the canvas is selected again after the probe is
    // deleted.
    PaintCore.SetCurrentLayerStack(slots.back());
    PreviewValues values(TpImageColorController::eHueSaturationLightness);
    for (int i = 0; i < 600; ++i) {
        TpImageColorPreviewGenerator generator(8, 8, &values);
        // Every hundredth opening also draws, six in all, so a slot taken by either building or
        // drawing would be noticed.
        if (i % 100 == 0)
            generator.generatePreview();
    }
    const int next = PaintCore.AddLayerStack(parms);
    LayerStackTestSupport::viewersMade().push_back(PaintCore.GetViewer(next));
    EXPECT_EQ(next, probe);
    // This slot was never entered in slots, so releaseStacks would not delete it.
    PaintCore.DeleteLayerStack(next);
}
