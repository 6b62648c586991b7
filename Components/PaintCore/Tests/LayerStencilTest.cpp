#include "Layer.h"

#include "LayerTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace LayerTestSupport;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Every byte of a packed word multiplied as the painters multiply: b * f >> 8.
std::uint32_t scaled(std::uint32_t word, unsigned f)
{
    std::uint32_t r = 0;
    for (int c = 0; c < 32; c += 8)
        r |= (((word >> c) & 0xFFu) * f >> 8) << c;
    return r;
}

// An owner with white content over (0, 0, 64, 64) and two stencil layers above it holding a
// and b over (10, 10, 20, 20).
struct StencilRun {
    aw::Reference<Layer> owner = layer();
    aw::Reference<Layer> lower = layer(eLayerFlagsNew, false, true);
    aw::Reference<Layer> upper = layer(eLayerFlagsNew, false, true);

    StencilRun(std::uint8_t a, std::uint8_t b)
    {
        paint(owner->GetImage(), ilTile(0, 0, 0, 64, 64, 1), kWhite);
        paint(lower->GetImage(), ilTile(10, 10, 0, 20, 20, 1), a);
        paint(upper->GetImage(), ilTile(10, 10, 0, 20, 20, 1), b);
        link({owner.get(), lower.get(), upper.get()});
    }
};

} // namespace

TEST(LayerStencil, OpaqueLayerWithoutStencilsIsItsOwnStencilledImage)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 32, 32, 1), kWhite);
    EXPECT_EQ(l->GetStencilledImage(nullptr, false, false), l->GetImage());
    EXPECT_EQ(Layer::StencilledImage, nullptr);
}

TEST(LayerStencil, OpacityScalesEveryChannel)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 32, 32, 1), kWhite);
    paint(l->GetImage(), ilTile(5, 5, 0, 1, 1, 1), 0xC8640A64u);
    l->SetOpacity(0.5f);
    ilImage* out = l->GetStencilledImage(nullptr, false, false);
    ASSERT_EQ(out, Layer::StencilledImage);
    EXPECT_EQ(pixel(out, 0, 0), 0x7F7F7F7Fu); // 255 * 128 >> 8
    EXPECT_EQ(pixel(out, 5, 5), scaled(0xC8640A64u, 128));
    // The colour image itself is not touched.
    EXPECT_EQ(pixel(l->GetImage(), 0, 0), kWhite);
}

TEST(LayerStencil, LayerStencilMultipliesWithinItsBounds)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 32, 32, 1), kWhite);
    aw::Reference<ilSmartImage> stencil = image(1, 255);
    paint(stencil.get(), ilTile(4, 4, 0, 2, 2, 1), 64);
    l->SetStencil(stencil.get());
    ilImage* out = l->GetStencilledImage(nullptr, false, false);
    ASSERT_NE(out, l->GetImage());
    EXPECT_EQ(pixel(out, 4, 4), scaled(kWhite, 64));
    EXPECT_EQ(pixel(out, 20, 20), kWhite);

    // A stencil of another channel count is refused; a null one gives a blank stencil.
    aw::Reference<ilSmartImage> wide = image(4);
    l->SetStencil(wide.get());
    EXPECT_EQ(l->GetStencilImage(), stencil.get());
    testing::internal::CaptureStdout();
    l->SetStencil(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "New Stencil must be smart!\n");
    EXPECT_TRUE(static_cast<ilSmartImage*>(l->GetStencilImage())->getBounds().empty());
    EXPECT_EQ(pixel(l->GetStencilImage(), 4, 4), 255u);
}

TEST(LayerStencil, StencilLayersHideTheirOwnerByTheirUnion)
{
    const struct {
        std::uint8_t a, b;
    } cases[] = {{128, 128}, {255, 0}, {0, 200}, {64, 255}, {1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " under " + std::to_string(c.b));
        StencilRun run(c.a, c.b);
        ilImage* out = run.owner->GetStencilledImage(nullptr, false, false);
        const unsigned v = c.b + (c.a * (256u - c.b) >> 8);
        EXPECT_EQ(pixel(out, 15, 15), scaled(kWhite, 255 - v));
        EXPECT_EQ(pixel(out, 40, 40), kWhite);
        EXPECT_FALSE(run.owner->IsStencilCompositeDirty());
    }
    StencilRun half(128, 128);
    EXPECT_EQ(pixel(half.owner->GetStencilledImage(nullptr, false, false), 15, 15), 0x3E3E3E3Eu); // 62
}

TEST(LayerStencil, HiddenInactiveOrTransparentStencilLayersHideNothing)
{
    const struct {
        const char* name;
        void (*change)(Layer&);
    } cases[] = {
        {"hidden", [](Layer& l) { l.SetVisible(false); }},
        {"not stencil active", [](Layer& l) { l.SetStencilActive(false); }},
        {"opacity 0.002", [](Layer& l) { l.SetOpacity(0.002f); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StencilRun run(255, 255);
        c.change(*run.lower);
        c.change(*run.upper);
        run.owner->SetStencilCompositeDirty(true);
        EXPECT_EQ(run.owner->GetStencilledImage(nullptr, false, false), run.owner->GetImage());
        EXPECT_EQ(run.owner->GetStencilComposite(), nullptr);
    }
}

TEST(LayerStencil, StencilLayerChangesMarkTheOwnersComposite)
{
    StencilRun run(255, 0);
    (void)run.owner->GetStencilledImage(nullptr, false, false);
    EXPECT_EQ(pixel(run.owner->GetStencilledImage(nullptr, false, false), 15, 15), 0u);
    run.lower->SetOpacity(0.5f); // a translucent stencil layer hides by half
    EXPECT_TRUE(run.owner->IsStencilCompositeDirty());
    const unsigned v = 128 * 255 >> 8; // the layer's values faded by its opacity byte
    EXPECT_EQ(pixel(run.owner->GetStencilledImage(nullptr, false, false), 15, 15), scaled(kWhite, 255 - v));

    // A stencil layer that asks builds its owner's composite in full, itself included.
    run.owner->SetStencilCompositeDirty(true);
    run.upper->MakeStencilComposite(ilTile());
    EXPECT_FALSE(run.owner->IsStencilCompositeDirty());
    EXPECT_EQ(pixel(run.owner->GetStencilComposite(), 15, 15), 255 - v);

    // Offsets: the stencil layer's pixels land where it lies on the canvas.
    run.lower->SetOpacity(1.0f);
    run.lower->SetOffset(100.0f, 0.0f);
    run.owner->SetOffset(95.0f, 0.0f);
    ilImage* out = run.owner->GetStencilledImage(nullptr, false, false);
    EXPECT_EQ(pixel(out, 20, 15), 0u);     // canvas 115: the stencil layer's pixel 15
    EXPECT_EQ(pixel(out, 12, 15), kWhite); // canvas 107: left of the stencil layer's pixels
}

TEST(LayerStencil, StencilAndMaskLayersShowAsTints)
{
    aw::Reference<Layer> stencil = layer(eLayerFlagsNew, false, true);
    paint(stencil->GetImage(), ilTile(0, 0, 0, 8, 8, 1), 255);
    stencil->SetOpacity(0.25f); // not seen: a stencil layer always shows at half strength
    ilImage* out = stencil->GetStencilledImage(nullptr, false, false);
    // Yellow times the value, times 0.5, times the display opacity 0.5.
    const std::uint32_t tint = scaled(scaled(scaled(0xFF00FFFFu, 255), 128), 128);
    EXPECT_EQ(pixel(out, 3, 3), tint);

    aw::Reference<Layer> mask = layer(eLayerFlagsNew, true);
    paint(mask->GetImage(), ilTile(0, 0, 0, 8, 8, 1), 255);
    mask->SetMaskDisplayColor(0.0f, 0.0f, 1.0f, 1.0f);
    mask->SetMaskDisplayOpacity(1.0f);
    // The painter multiplies by a one-channel value of 255 as by 1: the tint stays as it is.
    EXPECT_EQ(pixel(mask->GetStencilledImage(nullptr, false, false), 3, 3), 0xFFFF0000u);
}

TEST(LayerStencil, MaskImageCombinesTheActiveMaskLayersAbove)
{
    aw::Reference<Layer> owner = layer();
    aw::Reference<Layer> stencil = layer(eLayerFlagsNew, false, true);
    aw::Reference<Layer> first = layer(eLayerFlagsNew, true);
    aw::Reference<Layer> second = layer(eLayerFlagsNew, true);
    paint(first->GetImage(), ilTile(0, 0, 0, 10, 10, 1), 100);
    paint(second->GetImage(), ilTile(5, 0, 0, 10, 10, 1), 200);
    const ilTile all(0, 0, 0, 64, 64, 1);

    link({owner.get(), stencil.get()});
    EXPECT_EQ(owner->MakeMaskImage(all, false), nullptr); // only stencil layers above

    link({owner.get(), stencil.get(), first.get(), second.get()});
    first->SetMaskActive(false);
    second->SetMaskActive(false);
    EXPECT_EQ(owner->MakeMaskImage(all, false), nullptr);
    EXPECT_EQ(first->MakeMaskImage(all, false), nullptr); // a mask layer starts only with startHere

    first->SetMaskActive(true);
    second->SetMaskActive(true);
    second->SetOffset(0.0f, 20.0f);
    aw::Reference<ilSmartImage> mask;
    mask.reset(owner->MakeMaskImage(all, false));
    mask->unref();
    ASSERT_NE(mask.get(), nullptr);
    EXPECT_EQ(pixel(mask.get(), 2, 2), 100u);
    EXPECT_EQ(pixel(mask.get(), 7, 22), 200u);
    EXPECT_EQ(pixel(mask.get(), 7, 2), 100u);
    EXPECT_EQ(pixel(mask.get(), 40, 40), 0u);

    // Overlapping masks combine by the over rule; an opacity fades a mask first.
    second->SetOffset(0.0f, 0.0f);
    second->SetOpacity(0.5f);
    mask.reset(first->MakeMaskImage(all, true));
    mask->unref();
    const unsigned faded = 200 * 128 >> 8;
    EXPECT_EQ(pixel(mask.get(), 7, 2), faded + (100 * (256 - faded) >> 8));
}

TEST(LayerStencil, DoStencilAppliesToThePaintersTarget)
{
    aw::Reference<Layer> l = layer();
    aw::Reference<ilSmartImage> stencil = image(1, 255);
    paint(stencil.get(), ilTile(0, 0, 0, 4, 4, 1), 0);
    l->SetStencil(stencil.get());
    l->SetOpacity(0.5f);
    aw::Reference<ilSmartImage> target = image(4);
    paint(target.get(), ilTile(0, 0, 0, 16, 16, 1), kWhite);
    aw::Reference<PaintOps> painter(new PaintOps(target.get(), 1));
    (void)painter->blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    ilTile tile(0, 0, 0, 16, 16, 1);
    l->DoStencil(&tile, painter.get());
    EXPECT_EQ(pixel(target.get(), 1, 1), 0u);
    EXPECT_EQ(pixel(target.get(), 8, 8), 0x7F7F7F7Fu);
    BlendFactor s = eBlendZero, d = eBlendZero;
    ASSERT_EQ(painter->get_blend_func(s, d), 0);
    EXPECT_EQ(s, eBlendOne);
    EXPECT_EQ(d, eBlendOneMinusSrcAlpha);
}

TEST(LayerStencil, CollapsesBakeIntoTheColourImage)
{
    aw::Reference<Layer> l = layer();
    paint(l->GetImage(), ilTile(0, 0, 0, 8, 8, 1), kWhite);
    l->SetOpacity(0.5f);
    l->RebuildThumbnailImage(ilTile(0, 0, 0, 16, 16, 1), 0, 0);
    l->CollapseOpacity();
    EXPECT_EQ(l->GetOpacity(), 1.0f);
    EXPECT_TRUE(l->IsThumbnailDirty());
    EXPECT_EQ(pixel(l->GetImage(), 3, 3), 0x7E7E7E7Eu); // 255 * 127 >> 8: truncated, not rounded

    aw::Reference<ilSmartImage> stencil = image(1, 255);
    paint(stencil.get(), ilTile(2, 2, 0, 1, 1, 1), 128);
    l->SetStencil(stencil.get());
    l->CollapseStencil();
    EXPECT_EQ(pixel(l->GetImage(), 2, 2), scaled(0x7E7E7E7Eu, 128));
    EXPECT_EQ(pixel(l->GetImage(), 3, 3), 0x7E7E7E7Eu);
    EXPECT_TRUE(stencil->getBounds().empty()); // blank now
    EXPECT_EQ(pixel(stencil.get(), 2, 2), 255u);
}

TEST(LayerStencil, InvertMaskTwiceRestoresValuesAndFill)
{
    aw::Reference<Layer> mask = layer(eLayerFlagsNew, true);
    auto* colour = static_cast<ilSmartImage*>(mask->GetImage());
    for (int v = 0; v < 256; v += 17)
        paint(colour, ilTile(v, 0, 0, 17, 3, 1), static_cast<std::uint32_t>(v));
    EXPECT_FALSE(mask->isMaskInverted());
    mask->InvertMask();
    EXPECT_TRUE(mask->isMaskInverted());
    EXPECT_TRUE(mask->IsThumbnailDirty());
    EXPECT_EQ(pixel(colour, 17, 1), 255u - 17u);
    EXPECT_EQ(pixel(colour, 500, 500), 255u);
    mask->InvertMask();
    EXPECT_FALSE(mask->isMaskInverted());
    for (int v = 0; v < 256; v += 17)
        EXPECT_EQ(pixel(colour, v + 3, 2), static_cast<std::uint32_t>(v));
    EXPECT_EQ(pixel(colour, -500, 500), 0u);

    aw::Reference<Layer> plain = layer();
    plain->InvertMask(); // not a mask: unchanged
    EXPECT_FALSE(plain->isMaskInverted());
    EXPECT_EQ(pixel(plain->GetImage(), 0, 0), 0u);
}

TEST(LayerStencil, StencilledImageWithAnotherStencilKeepsItsOwnResult)
{
    // The stencil composite is built while this image is being made; building it must not put
    // a stencil layer's tint in its place.
    StencilRun run(255, 0);
    aw::Reference<ilSmartImage> other = image(1, 255);
    paint(other.get(), ilTile(40, 40, 0, 2, 2, 1), 128);
    ilImage* out = run.owner->GetStencilledImage(nullptr, other.get());
    ASSERT_EQ(out, Layer::StencilledImage);
    EXPECT_EQ(pixel(out, 15, 15), 0u);                      // hidden by the stencil layer
    EXPECT_EQ(pixel(out, 40, 40), scaled(kWhite, 128));     // the given stencil
    EXPECT_EQ(pixel(out, 50, 50), kWhite);
    EXPECT_EQ(pixel(run.owner->GetStencilImage(), 40, 40), 255u); // the layer's own is not used
}

// Building the stencilled image reads the stencil and the stencil composite; the second build
// must not come out darker around them than the first.
TEST(LayerStencil, TheStencilledImageIsTheSameEveryTime)
{
    const auto read = [](ilImage* image) {
        std::vector<std::uint32_t> out(64 * 64);
        EXPECT_EQ(image->getTile3D(0, 0, 0, 64, 64, 1, out.data()), ilStatusOK);
        return out;
    };
    for (const bool ownStencil : {true, false}) {
        SCOPED_TRACE(ownStencil ? "own stencil" : "stencil layers");
        StencilRun run(100, 0);
        if (ownStencil) {
            link({run.owner.get()});
            aw::Reference<ilSmartImage> stencil = image(1, 255);
            paint(stencil.get(), ilTile(10, 10, 0, 20, 20, 1), 100);
            run.owner->SetStencil(stencil.get());
        }
        run.owner->ShrinkBounds(true, false);
        ilTile tile = run.owner->getLayerBounds(true);
        const std::vector<std::uint32_t> first = read(run.owner->GetStencilledImage(&tile, false, true));
        // The stencil shows 100; the stencil layer covering 100 leaves 255 - 100.
        EXPECT_EQ(first[10 * 64 + 10], scaled(kWhite, ownStencil ? 100 : 155));
        EXPECT_EQ(first[10 * 64 + 30], kWhite);
        EXPECT_TRUE(read(run.owner->GetStencilledImage(&tile, false, true)) == first);
    }
}
