// The display composites: the image plane against a reference compositor written from the
// pixel formulas (not from the stack's code), strokes that rebuild nothing, the blend cache's
// runs, the frame buffers and the shared display buffer.

#include "LayerStackTestSupport.h"

#include "LayersBlendCache.h"
#include "MaskingPaintOps.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

using namespace LayerStackTestSupport;

// The reference compositor, named so that the fixture below may hold its layers.
namespace LayerStackReference {

// Pixels are packed words, R in the low byte, premultiplied.

unsigned refChannel(std::uint32_t p, int c) { return (p >> (8 * c)) & 0xFFu; }

std::uint32_t refPack(const unsigned v[4])
{
    return v[0] | v[1] << 8 | v[2] << 16 | v[3] << 24;
}

// Normal: S + D (256 - Sa) / 256 per channel, saturated.
std::uint32_t refNormal(std::uint32_t d, std::uint32_t s)
{
    const unsigned sa = refChannel(s, 3);
    unsigned out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = std::min(255u, refChannel(s, c) + ((refChannel(d, c) * (256 - sa)) >> 8));
    return refPack(out);
}

// Multiply: (S D + S (256 - Da) + D (256 - Sa)) / 256, the sums saturating at 65535.
std::uint32_t refMultiply(std::uint32_t d, std::uint32_t s)
{
    const unsigned sa = refChannel(s, 3), da = refChannel(d, 3);
    unsigned out[4];
    for (int c = 0; c < 4; ++c) {
        const unsigned sc = refChannel(s, c), dc = refChannel(d, c);
        unsigned sum = std::min(65535u, sc * dc + sc * (256 - da));
        sum = std::min(65535u, sum + dc * (256 - sa));
        out[c] = sum >> 8;
    }
    return refPack(out);
}

// Every channel times b / 256 (a one-colour multiply by the byte b).
std::uint32_t refScale(std::uint32_t p, unsigned b)
{
    unsigned out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = (refChannel(p, c) * b) >> 8;
    return refPack(out);
}

struct RefLayer {
    std::function<std::uint32_t(int, int)> pixel; // layer coordinates; 0 outside its content
    int x = 0, y = 0;                             // offset
    float opacity = 1.0f;
    bool visible = true;
    bool mask = false;
    PSDBlendMode mode = kPSDNormal;
};

// What a layer shows at canvas (cx, cy): its pixel times its opacity byte; a mask layer shows
// opaque red times its value, at the mask display opacity 0.5.
std::uint32_t refDisplay(const RefLayer& l, int cx, int cy)
{
    const std::uint32_t v = l.pixel(cx - l.x, cy - l.y);
    if (l.mask)
        return refScale(refScale(0xFF0000FFu, v & 0xFFu), 128);
    if (l.opacity < 0.998f)
        return refScale(v, static_cast<unsigned>(l.opacity * 255.0f + 0.5f));
    return v;
}

std::uint32_t refBlend(const RefLayer& l, std::uint32_t d, std::uint32_t s)
{
    return l.mode == kPSDMultiply ? refMultiply(d, s) : refNormal(d, s);
}

bool refShows(const RefLayer& l) { return l.visible && l.opacity > 0.002f; }

// The canvas pixel with layers (bottom first) and the current one at index current (0-based;
// layers.size() for the selection mask, which shows nothing while empty): the layers below over
// the background, the current layer, then the layers above, grouped as the display draws them.
std::uint32_t refComposite(const std::vector<RefLayer>& layers, std::size_t current, std::uint32_t background,
                           int cx, int cy)
{
    std::uint32_t plane = background;
    for (std::size_t i = 0; i < current && i < layers.size(); ++i)
        if (refShows(layers[i]) && !layers[i].mask)
            plane = refBlend(layers[i], plane, refDisplay(layers[i], cx, cy));
    if (current >= layers.size())
        return plane;
    if (refShows(layers[current]))
        plane = refBlend(layers[current], plane, refDisplay(layers[current], cx, cy));
    bool perLayer = false;
    for (std::size_t i = current + 1; i < layers.size(); ++i)
        perLayer = perLayer || layers[i].mode != kPSDNormal;
    if (perLayer) {
        for (std::size_t i = current + 1; i < layers.size(); ++i)
            if (refShows(layers[i]))
                plane = refBlend(layers[i], plane, refDisplay(layers[i], cx, cy));
        return plane;
    }
    std::uint32_t above = 0;
    for (std::size_t i = current + 1; i < layers.size(); ++i)
        if (refShows(layers[i]) && !layers[i].mask)
            above = refNormal(above, refDisplay(layers[i], cx, cy));
    return refNormal(plane, above);
}

// Premultiplied noise within a rectangle of layer pixels, 0 elsewhere.
std::function<std::uint32_t(int, int)> refNoise(unsigned seed, ilTile area, unsigned alphaFloor)
{
    auto values = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(area.nx) * area.ny);
    std::mt19937 random(seed);
    for (auto& v : *values) {
        const auto next = [&random](unsigned bound) { return static_cast<unsigned>(random() % bound); };
        const unsigned a = alphaFloor + next(256 - alphaFloor);
        unsigned out[4] = {next(a + 1), next(a + 1), next(a + 1), a};
        v = refPack(out);
    }
    return [values, area](int x, int y) -> std::uint32_t {
        if (x < area.x || y < area.y || x >= area.x + area.nx || y >= area.y + area.ny)
            return 0;
        return (*values)[static_cast<std::size_t>(y - area.y) * area.nx + (x - area.x)];
    };
}

// The first differing pixel, for a readable failure.
void expectPlaneEquals(LayerStack* stack, const std::vector<RefLayer>& layers, std::size_t current)
{
    const std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    const int w = stack->GetImagePlane()->getWidth(), h = stack->GetImagePlane()->getHeight();
    const std::uint32_t background = stack->GetPackedBackgroundColor();
    int mismatches = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t want = refComposite(layers, current, background, x, y);
            const std::uint32_t got = plane[static_cast<std::size_t>(y) * w + x];
            if (want != got && mismatches++ < 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << std::hex << got << ", want " << want;
        }
    EXPECT_EQ(mismatches, 0);
}

} // namespace LayerStackReference

using namespace LayerStackReference;

// The acceptance canvas: 640 by 480, a background colour and five layers: at opacity 0.5 (moved),
// hidden, Multiply, a mask of the Multiply layer, and a translucent normal layer on top.
class LayerStackComposite : public OneStackFixture {
protected:
    void build()
    {
        stack = newStack(640, 480);
        stack->SetBackgroundColor(PaintColor{0.2f, 0.4f, 0.6f, 1.0f}, false);
        const struct {
            unsigned seed;
            ilTile area;
            int x, y;
            float opacity;
            bool visible, mask;
            PSDBlendMode mode;
        } specs[] = {
            {1, ilTile(-30, 20, 0, 400, 300, 1), 17, -9, 0.5f, true, false, kPSDNormal},
            {2, ilTile(100, 100, 0, 300, 300, 1), 0, 0, 1.0f, false, false, kPSDNormal},
            {3, ilTile(200, 50, 0, 420, 400, 1), -5, 3, 1.0f, true, false, kPSDMultiply},
            {4, ilTile(150, 150, 0, 200, 200, 1), 0, 0, 1.0f, true, true, kPSDNormal},
            {5, ilTile(0, 0, 0, 640, 240, 1), 2, 0, 1.0f, true, false, kPSDNormal},
        };
        for (const auto& s : specs) {
            RefLayer r;
            // Mask values stay below 255: there every form of the painter's multiply by a
            // one-channel source gives D s / 256 (at 255 some forms keep D as it is).
            r.pixel = s.mask ? [f = refNoise(s.seed, s.area, 0)](int x, int y) { return std::min(f(x, y) & 0xFFu, 254u); }
                             : refNoise(s.seed, s.area, 40);
            r.x = s.x;
            r.y = s.y;
            r.opacity = s.opacity;
            r.visible = s.visible;
            r.mask = s.mask;
            r.mode = s.mode;
            Layer* l = addLayer(stack.get(), s.area, r.pixel, s.mask, s.x, s.y);
            ASSERT_NE(l, nullptr);
            const int index = stack->GetIndexFromLayer(l);
            stack->SetLayerOpacity(index, s.opacity);
            stack->SetLayerActive(index, s.visible, 0);
            stack->setLayerBlendMode(s.mode, index);
            reference.push_back(r);
        }
    }

    std::vector<RefLayer> reference;
};

TEST_F(LayerStackComposite, ImagePlaneEqualsTheReferenceForEveryCurrentLayer)
{
    build();
    ASSERT_EQ(stack->GetLayerCount(), 5);
    for (int current = 1; current <= stack->GetLayerCount() + 1; ++current) {
        SCOPED_TRACE(current);
        stack->SetCurrentLayer(current, true, false);
        ASSERT_EQ(stack->GetCurrentLayer(), current);
        expectPlaneEquals(stack.get(), reference, static_cast<std::size_t>(current - 1));
        // The same again through a damaged region and the host's bracket.
        stack->DamageRegion(*stack->GetCanvasBounds());
        ilSPMemoryImg* plane = stack->GetUpdateImage(false);
        EXPECT_EQ(plane, stack->GetImagePlane());
        stack->EndUpdate();
        expectPlaneEquals(stack.get(), reference, static_cast<std::size_t>(current - 1));
    }
}

TEST_F(LayerStackComposite, AboveCompositeIsUnusableBelowAMultiplyLayerEvenWhenHidden)
{
    build();
    stack->SetCurrentLayer(1, true, false);
    EXPECT_FALSE(stack->IsAboveCompositeUsable());
    EXPECT_EQ(stack->GetAboveComposite(), nullptr);
    stack->SetLayerActive(3, false, 0);
    stack->SetCurrentLayer(2, true, false);
    EXPECT_FALSE(stack->IsAboveCompositeUsable());
    reference[2].visible = false;
    expectPlaneEquals(stack.get(), reference, 1);
    // Above the Multiply layer only normal layers: the composite is built (the mask is left out).
    stack->SetCurrentLayer(4, true, false);
    EXPECT_TRUE(stack->IsAboveCompositeUsable());
    EXPECT_NE(stack->GetAboveComposite(), nullptr);
}

TEST_F(LayerStackComposite, StrokeRedrawsFromTheCompositesWithoutRebuildingThem)
{
    build();
    stack->SetCurrentLayer(3, true, false);
    ilSmartImage* below = stack->GetBelowComposite();
    ilSmartImage* above = stack->GetAboveComposite();
    ASSERT_NE(below, nullptr);
    ASSERT_NE(above, nullptr);
    const int cached = stack->GetBlendCache().entryCount();

    PaintOps* painter = stack->GetCurrentLayerPainter();
    ASSERT_NE(painter, nullptr);
    PaintCore.m_inBrushStroke = true;
    // A dab's worth of paint, in the current layer's pixels (offset (-5, 3)), where its mask
    // (canvas 150 to 350) leaves painting open.
    const std::uint32_t paint = 0xC0402010u;
    EXPECT_EQ(painter->rect_fill(400, 300, 40, 30, const_cast<std::uint32_t*>(&paint), nullptr), 0);
    const auto old = reference[2].pixel;
    reference[2].pixel = [old, paint](int x, int y) {
        return x >= 400 && x < 440 && y >= 300 && y < 330 ? paint : old(x, y);
    };
    stack->GetUpdateImage(false);
    stack->EndUpdate();
    EXPECT_EQ(stack->GetBelowComposite(), below);
    EXPECT_EQ(stack->GetAboveComposite(), above);
    EXPECT_EQ(stack->GetBlendCache().entryCount(), cached);
    expectPlaneEquals(stack.get(), reference, 2);

    // Missing composites stay missing during a stroke.
    aw::Reference<ilSmartImage> noAbove, noBelow;
    stack->DamageRegion(ilTile(0, 0, 0, 50, 50, 1));
    stack->UpdateImagePlaneBits(noAbove, noBelow, true, stack->GetImagePlanePainter());
    EXPECT_EQ(noAbove.get(), nullptr);
    EXPECT_EQ(noBelow.get(), nullptr);
    PaintCore.m_inBrushStroke = false;
    stack->UpdateImagePlaneBits(noAbove, noBelow, true, stack->GetImagePlanePainter());
    EXPECT_NE(noAbove.get(), nullptr);
    EXPECT_NE(noBelow.get(), nullptr);
}

TEST_F(LayerStackComposite, SelectingALayerReusesTheLongestCachedRun)
{
    stack = newStack(640, 64);
    // Twelve layers, each with its own column band, so a change to one shows by itself.
    std::vector<Layer*> layers;
    for (int i = 0; i < 12; ++i) {
        const std::uint32_t value = 0xFF000000u | static_cast<std::uint32_t>(20 * i + 10);
        layers.push_back(addLayer(
            stack.get(), ilTile(i * 50, 0, 0, 50, 64, 1), [value](int, int) { return value; }));
    }
    stack->SetCurrentLayer(10, true, false);
    // The runs of 3, 6 and 9 layers are kept (lengths at least 3 apart).
    ASSERT_EQ(stack->GetBlendCache().entryCount(), 3);
    EXPECT_EQ(stack->GetBlendCache().entry(2).layerIds.size(), 9);

    // Change layers 5 and 10 behind the cache's back: the run of 9 is reused, so only layer 10
    // is composited afresh.
    LayerTestSupport::paint(layers[4]->GetImage(), ilTile(200, 0, 0, 50, 64, 1), 0xFF0000FFu);
    LayerTestSupport::paint(layers[9]->GetImage(), ilTile(450, 0, 0, 50, 64, 1), 0xFF00FF00u);
    stack->SetCurrentLayer(11, true, false);
    const std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    EXPECT_EQ(plane[10 * 640 + 210], 0xFF000000u | 90u); // the cached layer 5
    EXPECT_EQ(plane[10 * 640 + 460], 0xFF00FF00u);       // layer 10, composited now
}

TEST_F(LayerStackComposite, GetUpdateImageRendersThePlaneIntoTheFrameBuffer)
{
    stack = newStack(64, 48);
    addLayer(stack.get(), ilTile(0, 0, 0, 64, 48, 1), [](int x, int y) {
        return 0xFF000000u | static_cast<std::uint32_t>(x * 3) | static_cast<std::uint32_t>(y * 5) << 8;
    });
    std::vector<std::uint32_t> frame(100 * 80, 0x12345678u);
    stack->SetVirtualFrameBuffer(frame.data(), 100, 80);
    stack->DamageRegion(*stack->GetCanvasBounds());
    PaintCore.m_dabsDrawn = true;
    EXPECT_EQ(stack->GetUpdateImage(true), stack->GetVirtualFrameBuffer());
    EXPECT_FALSE(PaintCore.m_dabsDrawn);
    // At scale 1 the frame buffer receives the plane pixel for pixel; the rest is untouched.
    const std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    for (int y : {0, 20, 47})
        for (int x : {0, 33, 63})
            EXPECT_EQ(frame[static_cast<std::size_t>(y) * 100 + x], plane[static_cast<std::size_t>(y) * 64 + x]);
    EXPECT_EQ(frame[50 * 100 + 90], 0x12345678u);

    // Without render the image plane comes back and the frame buffer is left alone.
    std::fill(frame.begin(), frame.end(), 0u);
    stack->DamageRegion(*stack->GetCanvasBounds());
    EXPECT_EQ(stack->GetUpdateImage(false), stack->GetImagePlane());
    EXPECT_EQ(frame[0], 0u);
}

TEST_F(LayerStackComposite, ZeroViewScaleDrawsUnfiltered)
{
    stack = newStack(32, 32);
    addLayer(stack.get(), ilTile(0, 0, 0, 32, 32, 1), [](int, int) { return 0xFF808080u; });
    std::vector<std::uint32_t> frame(32 * 32, 0);
    stack->SetVirtualFrameBuffer(frame.data(), 32, 32);
    LayerStackTransform t;
    t.scaleX = 0.0f;
    t.RegenMatrix();
    stack->SetTransform(t);
    stack->DamageRegion(*stack->GetCanvasBounds());
    (void)stack->GetUpdateImage(true);
    EXPECT_EQ(stack->GetImagePlane()->getMinFilter(), eFilterPoint);
    EXPECT_EQ(stack->GetImagePlane()->getMagFilter(), eFilterPoint);

    // At scale 1 the paint manager's filters are handed over, 2 as 1.
    PaintCore.m_displayFilters[0] = 2;
    PaintCore.m_displayFilters[1] = 0;
    stack->SetTransform(LayerStackTransform::sIdentity());
    stack->DamageRegion(*stack->GetCanvasBounds());
    (void)stack->GetUpdateImage(true);
    EXPECT_EQ(stack->GetImagePlane()->getMinFilter(), eFilterBilinear);
    EXPECT_EQ(stack->GetImagePlane()->getMagFilter(), eFilterPoint);
}

TEST_F(LayerStackComposite, StacksSharingTheDisplayBufferSurviveADisplaySizeChange)
{
    host->setDisplaySize(320, 200);
    aw::Reference<LayerStack> a = newStack(64, 64, 0);
    aw::Reference<LayerStack> b = newStack(64, 64, 1);
    for (LayerStack* s : {a.get(), b.get()})
        addLayer(s, ilTile(0, 0, 0, 64, 64, 1), [](int, int) { return 0xFF336699u; });
    // Both draw into the shared buffer.
    for (LayerStack* s : {a.get(), b.get()}) {
        s->DamageRegion(*s->GetCanvasBounds());
        (void)s->GetUpdateImage(true);
        s->EndUpdate();
    }
    ilSPMemoryImg* first = LayerStack::sSharedDisplayBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(a->GetVirtualFrameBuffer(), first);
    EXPECT_EQ(b->GetVirtualFrameBuffer(), first);

    // The display grows: a's update replaces the shared buffer while b still wraps the old one.
    host->setDisplaySize(400, 300);
    a->RedrawEntireCanvas(false, false);
    ilSPMemoryImg* second = LayerStack::sSharedDisplayBuffer();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->getWidth(), 400);
    EXPECT_EQ(a->GetVirtualFrameBuffer(), second);

    // b draws its plane into the buffer it still holds (its own count keeps it), reads it back,
    // and follows the new buffer at its next recomposite.
    b->DamageVFBRegion(*b->GetCanvasBounds());
    EXPECT_EQ(b->GetUpdateImage(true), b->GetVirtualFrameBuffer());
    EXPECT_NE(b->GetVirtualFrameBuffer(), second);
    std::uint32_t pixel = 0;
    EXPECT_EQ(b->GetVirtualFrameBuffer()->getTile3D(10, 10, 0, 1, 1, 1, &pixel), ilStatusOK);
    EXPECT_EQ(pixel, 0xFF336699u);
    b->RedrawEntireCanvas(false, false);
    EXPECT_EQ(b->GetVirtualFrameBuffer(), second);
}

TEST_F(LayerStackComposite, CompositeImageHoldsEveryLayerWithoutTheSelection)
{
    build();
    stack->SetCurrentLayer(2, true, false);
    aw::Reference<ilSPMemoryImg> image = stack->GetCompositeImage();
    ASSERT_NE(image.get(), nullptr);
    EXPECT_EQ(image->getWidth(), 640);
    const std::vector<std::uint32_t> pixels = readAll(image.get());
    const std::uint32_t background = stack->GetPackedBackgroundColor();
    for (int y : {0, 100, 250, 479})
        for (int x : {0, 160, 320, 639})
            EXPECT_EQ(pixels[static_cast<std::size_t>(y) * 640 + x], refComposite(reference, 1, background, x, y));
}

TEST_F(LayerStackComposite, MaskedStrokeShowsAsTheMaskWillLeaveIt)
{
    stack = newStack(128, 64);
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 128, 64, 1), [](int, int) { return 0xFF204060u; });
    // A mask above it protects the left half entirely.
    addLayer(
        stack.get(), ilTile(0, 0, 0, 64, 64, 1), [](int, int) { return 255u; }, true);
    stack->SetCurrentLayer(1, true, false);
    auto* masking = dynamic_cast<MaskingPaintOps*>(stack->GetCurrentLayerPainter());
    ASSERT_NE(masking, nullptr);
    stack->SetCurrentLayer(2, false, false);
    EXPECT_EQ(dynamic_cast<MaskingPaintOps*>(stack->GetCurrentLayerPainter()), nullptr);
    stack->SetCurrentLayer(1, false, false);
    masking = dynamic_cast<MaskingPaintOps*>(stack->GetCurrentLayerPainter());
    ASSERT_NE(masking, nullptr);

    // Within a stroke's operation the snapshot is pending while the raw paint sits in the layer.
    PaintCore.m_inBrushStroke = true;
    masking->BeginOperation();
    masking->PreMask(ilTile(0, 0, 0, 128, 64, 1));
    ASSERT_NE(masking->getSnapshot(), nullptr);
    LayerTestSupport::paint(layer->GetImage(), ilTile(0, 0, 0, 128, 64, 1), 0xFFFFFFFFu);
    stack->DamageRegion(*stack->GetCanvasBounds());
    stack->ForceUpdate();
    std::vector<std::uint32_t> plane = readAll(stack->GetImagePlane());
    EXPECT_EQ(plane[10 * 128 + 10], 0xFF204060u);  // protected: as before the stroke
    EXPECT_EQ(plane[10 * 128 + 100], 0xFFFFFFFFu); // open: the paint
    masking->EndOperation();
    PaintCore.m_inBrushStroke = false;
    EXPECT_EQ(LayerTestSupport::pixel(layer->GetImage(), 10, 10), 0xFF204060u);
}

// Paint while the composites are suspended: updates meanwhile composite nothing and drop their
// damage, and a second stroke resets what its painter modified. The resume then shows every
// pixel as the reference does: only what was painted is damaged while the composites still
// hold, and the whole canvas after a change that asked for them to be made again, or when the
// paint went through a mask's painter.
TEST_F(LayerStackComposite, ResumedCompositesShowWhatWasPaintedWhileSuspended)
{
    const struct {
        const char* name;
        int current;
        bool changeOpacity; // layer 2's opacity changes while suspended
        bool partial;       // only the paint is damaged
    } cases[] = {{"paint only", 5, false, true},
                 {"a layer below changed", 5, true, false},
                 {"paint through a mask", 3, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reference.clear();
        build();
        stack->SetCurrentLayer(c.current, true, false);
        const std::size_t current = static_cast<std::size_t>(c.current - 1);
        expectPlaneEquals(stack.get(), reference, current);
        ilSmartImage* below = stack->GetBelowComposite();
        ilSmartImage* above = stack->GetAboveComposite();

        stack->SuspendComposites();
        // Three strokes: an update after the first; the third's start resets the second's.
        const std::uint32_t paints[3] = {0xC0402010u, 0xFF0080FFu, 0x80808080u};
        const ilTile areas[3] = {ilTile(400, 300, 0, 40, 30, 1), ilTile(20, 40, 0, 25, 60, 1),
                                 ilTile(300, 420, 0, 10, 10, 1)};
        for (int k = 0; k < 3; ++k) {
            // As a stroke begins: the painter, its modified region reset; then the paint.
            PaintOps* painter = stack->GetCurrentLayerPainter();
            ASSERT_NE(painter, nullptr);
            painter->reset_tile_modified();
            const ilTile a = areas[k];
            EXPECT_EQ(painter->rect_fill(a.x, a.y, a.nx, a.ny, const_cast<std::uint32_t*>(&paints[k]), nullptr), 0);
            const auto old = reference[current].pixel;
            reference[current].pixel = [old, a, p = paints[k]](int x, int y) {
                return x >= a.x && x < a.x + a.nx && y >= a.y && y < a.y + a.ny ? p : old(x, y);
            };
            if (k == 0)
                stack->ForceUpdate(); // composites nothing; its damage is kept for the resume
        }
        if (c.changeOpacity) {
            stack->SetLayerOpacity(3, 0.25f);
            reference[2].opacity = 0.25f;
        }
        stack->ResumeComposites();
        const ilTile damaged = *stack->GetUpdateRegion();
        stack->ForceUpdate();
        expectPlaneEquals(stack.get(), reference, current);
        if (c.partial) {
            // The strokes' boxes in canvas pixels (the layer's offset (2, 0)), not the canvas.
            EXPECT_NE(below, nullptr);
            EXPECT_EQ(stack->GetBelowComposite(), below);
            EXPECT_EQ(stack->GetAboveComposite(), above);
            EXPECT_TRUE(damaged.contains(ilTile(22, 40, 0, 25, 60, 1)));
            EXPECT_TRUE(damaged.contains(ilTile(402, 300, 0, 40, 30, 1)));
            EXPECT_LT(std::int64_t(damaged.nx) * damaged.ny, 640 * 480);
        } else {
            EXPECT_EQ(damaged.nx, 640);
            EXPECT_EQ(damaged.ny, 480);
        }
    }
}
