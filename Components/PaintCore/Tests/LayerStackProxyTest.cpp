// The layer stack's proxies (their end signals, the working images of the layers they cover and
// the painter's extra-precision image), the transforms and flips of layers, pivots, layer bounds
// and the coordinate conversions.

#include "LayerStackTestSupport.h"
#include "awRTBSignalClient.h"

#include <vector>

using namespace LayerStackTestSupport;
using LayerTestSupport::pixel;

namespace {

constexpr std::uint32_t kProxyRed = 0xFF0000FFu;
constexpr std::uint32_t kProxyBlue = 0xFFFF0000u;

// Records what the end signals of one record delivered; the query slot answers `accept`.
struct ProxyListener : awRTB::SignalClient {
    bool accept = true;
    int queries = 0;
    std::vector<std::vector<int>> ends;

    void connect(ProxyParameters& parameters, bool withQuerySlot)
    {
        parameters.GetEndSignal()->connect(*this, [this](int count, int* indices) {
            ends.emplace_back(indices, indices + count);
        });
        if (withQuerySlot && parameters.GetEndQuerySignal())
            parameters.GetEndQuerySignal()->connect(*this, [this](bool* ok, int, int*) {
                ++queries;
                *ok = accept;
            });
    }
};

// The whole image plane after a full redraw.
std::vector<std::uint32_t> proxyScreen(LayerStack* stack)
{
    stack->RedrawEntireCanvas(true, true);
    return readAll(stack->GetImagePlane());
}

std::uint32_t proxyScreenPixel(LayerStack* stack, int x, int y) { return pixel(stack->GetImagePlane(), x, y); }

// The layer's pixel at canvas (x, y).
std::uint32_t proxyCanvasPixel(Layer* layer, int x, int y)
{
    return pixel(layer->GetImage(), x - layer->getXOffset(), y - layer->getYOffset());
}

// A square of value at canvas (x, y), side 10, on a new layer above the current one.
Layer* proxySquare(LayerStack* stack, int x, int y, std::uint32_t value)
{
    return addLayer(stack, ilTile(x, y, 0, 10, 10, 1), [value](int, int) { return value; });
}

} // namespace

class LayerStackProxy : public OneStackFixture {};

TEST_F(LayerStackProxy, ASecondProxyEndsTheFirstAndItsSignalsGo)
{
    stack = newStack(100, 100);
    proxySquare(stack.get(), 10, 10, kProxyRed);
    proxySquare(stack.get(), 40, 10, kProxyBlue);
    ProxyListener first, second;
    {
        ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
        first.connect(parameters, true);
        int indices[] = {2, 1};
        stack->BeginProxy(parameters, 2, indices);
        // The stack took the signals over.
        EXPECT_EQ(parameters.GetEndSignal(), nullptr);
        EXPECT_EQ(parameters.GetEndQuerySignal(), nullptr);
    }
    EXPECT_TRUE(stack->InProxy());
    EXPECT_TRUE(stack->GetLayerFromIndex(1)->IsInProxy());
    EXPECT_TRUE(first.hasConnections());

    ProxyParameters parameters(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer);
    second.connect(parameters, true);
    int index = -2;
    stack->BeginProxy(parameters, 1, &index);
    EXPECT_EQ(first.queries, 1);
    EXPECT_EQ(first.ends, (std::vector<std::vector<int>>{{2, 1}}));
    // Destroying the first record's signals cut the listener's connections.
    EXPECT_FALSE(first.hasConnections());
    EXPECT_FALSE(stack->GetLayerFromIndex(1)->IsInProxy());
    EXPECT_TRUE(stack->GetLayerFromIndex(2)->IsInProxy());
    EXPECT_TRUE(second.ends.empty());

    stack->EndProxy();
    EXPECT_EQ(second.ends, (std::vector<std::vector<int>>{{-2}}));
    EXPECT_FALSE(stack->InProxy());
    EXPECT_FALSE(second.hasConnections());
    // Ending again, and ending a stack that is not in proxy, sends nothing.
    stack->EndProxy();
    EXPECT_EQ(second.ends.size(), 1u);
    EXPECT_EQ(stack->GetProxiedLayerCount(), 0);
}

TEST_F(LayerStackProxy, TheEndSignalGoesOnlyWhenTheQueryAccepts)
{
    stack = newStack(64, 64);
    proxySquare(stack.get(), 0, 0, kProxyRed);
    const struct {
        const char* name;
        bool querySignal;
        bool querySlot;
        bool accept;
        bool sent;
    } cases[] = {
        {"query without connections", true, false, false, false},
        {"query slot refuses", true, true, false, false},
        {"query slot accepts", true, true, true, true},
        {"no query signal", false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProxyListener listener;
        listener.accept = c.accept;
        ProxyParameters parameters;
        if (!c.querySignal)
            (void)parameters.TakeEndQuerySignal();
        listener.connect(parameters, c.querySlot);
        int index = 1;
        stack->BeginProxy(parameters, 1, &index);
        stack->EndProxy();
        EXPECT_EQ(listener.ends.size(), c.sent ? 1u : 0u);
        EXPECT_EQ(listener.queries, c.querySlot ? 1 : 0);
    }
}

TEST_F(LayerStackProxy, ASlotMayStartTheNextProxy)
{
    stack = newStack(64, 64);
    proxySquare(stack.get(), 0, 0, kProxyRed);
    ProxyListener listener;
    ProxyParameters first, second;
    first.GetEndQuerySignal()->connect(listener, [](bool* ok, int, int*) { *ok = true; });
    first.GetEndSignal()->connect(listener, [this, &second](int, int*) {
        int index = 1;
        stack->BeginProxy(second, 1, &index);
    });
    int index = 1;
    stack->BeginProxy(first, 1, &index);
    stack->EndProxy();
    // The proxy the slot started runs, with its own signals.
    EXPECT_TRUE(stack->InProxy());
    EXPECT_EQ(stack->GetProxiedLayerCount(), 1);
    EXPECT_TRUE(stack->GetLayerFromIndex(1)->IsInProxy());
    EXPECT_NE(stack->GetProxyParameters().GetEndSignal(), nullptr);
    stack->EndProxy();
    EXPECT_FALSE(stack->GetLayerFromIndex(1)->IsInProxy());
}

TEST_F(LayerStackProxy, ProxiedLayersEachShowTheirOwnPixelsAndComeBack)
{
    const struct {
        const char* name;
        ProxyParameters::ScopeHint hint;
        int count;
        int indices[2];
    } cases[] = {
        {"whole layers, current first", ProxyParameters::eScopeWholeLayers, 2, {3, 1}},
        {"whole layers, current second", ProxyParameters::eScopeWholeLayers, 2, {1, 3}},
        {"preview, current second", ProxyParameters::eScopePreview, 2, {1, -2}},
        {"preview, neither current", ProxyParameters::eScopePreview, 2, {1, 2}},
        {"whole layers, one below the current", ProxyParameters::eScopeWholeLayers, 1, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stack = newStack(100, 40);
        // Squares at canvas x 10, 70 and 40 (row 10) on layers 1, 2 and 3 (current).
        const struct {
            int x;
            std::uint32_t colour;
        } squares[] = {{10, kProxyRed}, {70, 0xFF00FF00u}, {40, kProxyBlue}};
        for (const auto& q : squares)
            proxySquare(stack.get(), q.x, 10, q.colour);
        Layer* red = stack->GetLayerFromIndex(1);
        Layer* blue = stack->GetLayerFromIndex(3);
        ilImage* redImage = red->GetImage();
        ilImage* blueImage = blue->GetImage();
        const std::vector<std::uint32_t> before = proxyScreen(stack.get());

        ProxyParameters parameters(c.hint, ProxyParameters::eImagesLayer);
        int indices[2] = {c.indices[0], c.indices[1]};
        stack->BeginProxy(parameters, c.count, indices);
        LayerStackTransform t;
        t.offsetX = 5.0f;
        t.offsetY = 3.0f;
        t.RegenMatrix();
        stack->ProxyXFormLayers(t, eFilterPoint, eFilterPoint);
        // The image plane was redrawn at once: the proxied layers moved, each with its own
        // colour.
        for (int i = 0; i < c.count; ++i) {
            const int index = c.indices[i];
            const auto& q = squares[(index == -2 ? 3 : index) - 1];
            EXPECT_EQ(proxyScreenPixel(stack.get(), q.x + 5 + 9, 10 + 3 + 9), q.colour);
            EXPECT_EQ(proxyScreenPixel(stack.get(), q.x + 5, 10 + 3), q.colour);
            EXPECT_NE(proxyScreenPixel(stack.get(), q.x + 2, 10 + 1), q.colour);
        }
        stack->EndProxy();
        EXPECT_EQ(proxyScreen(stack.get()), before);
        if (c.hint != ProxyParameters::eScopeWholeLayers) {
            // A preview works on copies: the very images come back.
            EXPECT_EQ(red->GetImage(), redImage);
            EXPECT_EQ(blue->GetImage(), blueImage);
        }
        stack = nullptr;
    }
}

TEST_F(LayerStackProxy, APreviewDabShowsAndLeavesTheLayerAsItWas)
{
    stack = newStack(64, 64);
    Layer* layer = proxySquare(stack.get(), 0, 0, kProxyRed);
    PaintOps* painter = stack->GetCurrentLayerPainter();
    ASSERT_NE(painter, nullptr);
    // The painter's extra-precision image, as a stroke leaves it.
    aw::Reference<ilSmartImage> lowBits = LayerTestSupport::image(4);
    painter->SetLowOrderBitImage(lowBits.get());
    ASSERT_EQ(painter->GetLowOrderBitImage(), lowBits.get());
    const std::vector<std::uint32_t> before = proxyScreen(stack.get());
    ilImage* image = layer->GetImage();

    ProxyParameters parameters(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer);
    int index = -2;
    stack->BeginProxy(parameters, 1, &index);
    painter = stack->GetCurrentLayerPainter();
    // The painter draws into the working image, without the parked low bits.
    EXPECT_EQ(painter->target_img(), layer->GetImage());
    EXPECT_NE(layer->GetImage(), image);
    EXPECT_EQ(painter->GetLowOrderBitImage(), nullptr);
    std::uint32_t dab = 0xFF00FF00u;
    ASSERT_EQ(painter->rect_fill(30, 30, 4, 4, &dab, nullptr), 0);
    stack->DamageRegion(ilTile(30, 30, 0, 4, 4, 1));
    stack->ForceUpdate();
    EXPECT_EQ(proxyScreenPixel(stack.get(), 31, 31), dab);

    stack->EndProxy();
    painter = stack->GetCurrentLayerPainter();
    EXPECT_EQ(layer->GetImage(), image);
    EXPECT_EQ(painter->target_img(), image);
    EXPECT_EQ(painter->GetLowOrderBitImage(), lowBits.get());
    EXPECT_EQ(pixel(image, 31, 31), 0u);
    EXPECT_EQ(proxyScreen(stack.get()), before);
}

// A turned and scaled layer larger than the display: the live preview is resampled where the
// display shows the canvas (and a margin), pixel for pixel as a preview of the whole layer gives
// it; the part a moved display shows is resampled when the display is next drawn, and a full
// composite makes the preview whole. The layer comes back unchanged.
TEST_F(LayerStackProxy, ALivePreviewIsResampledWhereTheDisplayLooks)
{
    stack = newStack(1024, 768);
    host->setDisplaySize(160, 120);
    const auto pattern = [](int x, int y) {
        return 0xFF000000u | (static_cast<std::uint32_t>(x * 7) & 0xFFu) |
               ((static_cast<std::uint32_t>(y * 13) & 0xFFu) << 8) | (static_cast<std::uint32_t>((x ^ y) & 0xFF) << 16);
    };
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 1024, 768, 1), pattern);
    ASSERT_NE(layer, nullptr);
    const std::vector<std::uint32_t> before = readAll(layer->GetImage());
    LayerStackTransform t;
    t.scaleX = t.scaleY = 1.3f;
    t.rotation = 30.0f;
    t.offsetX = 7.0f;
    t.RegenMatrix();

    // The whole preview, as a layer without a display draws it.
    ProxyParameters whole(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
    int index = -2;
    stack->BeginProxy(whole, 1, &index);
    layer->ProxyXForm(t, eFilterPoint, eFilterPoint, false);
    EXPECT_TRUE(layer->GetProxyCovered().empty());
    const int wholeX = layer->getXOffset(), wholeY = layer->getYOffset();
    const std::vector<std::uint32_t> all = readAll(layer->GetImage());
    const int allWidth = layer->GetImage()->getWidth();
    stack->EndProxy();
    ASSERT_EQ(readAll(layer->GetImage()), before);

    // The preview a canvas pixel shows, whole or cut.
    const auto wholeAt = [&](int x, int y) {
        const int ox = x - wholeX, oy = y - wholeY;
        if (ox < 0 || oy < 0 || ox >= allWidth || std::size_t(oy) * allWidth + ox >= all.size())
            return 0u;
        return all[std::size_t(oy) * allWidth + ox];
    };
    const auto cutAt = [&](int x, int y) { return proxyCanvasPixel(layer, x, y); };
    const auto sameOver = [&](const ilTile& area) {
        int differing = 0;
        for (int y = area.y; y < area.y + area.ny; y += 3)
            for (int x = area.x; x < area.x + area.nx; x += 3)
                differing += cutAt(x, y) != wholeAt(x, y);
        return differing;
    };

    ProxyParameters cut(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
    stack->BeginProxy(cut, 1, &index);
    stack->ProxyXFormLayers(t, eFilterPoint, eFilterPoint);
    EXPECT_EQ(layer->getXOffset(), wholeX);
    EXPECT_EQ(layer->getYOffset(), wholeY);
    const ilTile covered = layer->GetProxyCovered();
    EXPECT_TRUE(covered.contains(ilTile(0, 0, 0, 160, 120, 1)));
    EXPECT_FALSE(covered.contains(ilTile(0, 0, 0, 1024, 768, 1)));
    EXPECT_EQ(sameOver(ilTile(0, 0, 0, 160, 120, 1)), 0);
    EXPECT_EQ(layer->GetImage()->getWidth(), allWidth) << "the bounds are the whole transformed box";
    ASSERT_NE(wholeAt(800, 600), 0u);
    EXPECT_EQ(cutAt(800, 600), 0u) << "not resampled: the display does not show it";

    // The display moves to (700, 500): its next drawing resamples what it shows.
    LayerStackTransform view;
    view.offsetX = 700.0f;
    view.offsetY = 500.0f;
    view.RegenMatrix();
    stack->SetTransform(view);
    (void)stack->GetUpdateImage(false);
    EXPECT_TRUE(layer->GetProxyCovered().contains(ilTile(700, 500, 0, 160, 120, 1)));
    EXPECT_EQ(sameOver(ilTile(700, 500, 0, 160, 120, 1)), 0);
    EXPECT_EQ(proxyScreenPixel(stack.get(), 800, 600), wholeAt(800, 600)) << "composited";

    // A full composite shows the whole preview.
    (void)stack->GetCompositeImage();
    EXPECT_EQ(sameOver(ilTile(0, 0, 0, 1024, 768, 1)), 0);

    stack->EndProxy();
    EXPECT_EQ(readAll(layer->GetImage()), before);
    host->setDisplaySize(1920, 1280);
}

// While a live preview cut to the display runs, the layer's bounds (asked for with a shrink, as
// the transform tool asks) are the whole transformed box, as the uncut preview gives them, not
// the few pages resampled around the display.
TEST_F(LayerStackProxy, ACutPreviewKeepsTheBoundsOfTheWholeTransformedBox)
{
    const struct {
        const char* name;
        float scale, rotation;
    } cases[] = {{"turned", 1.3f, 30.0f}, {"shrunk", 0.5f, 0.0f}, {"moved only", 1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stack = newStack(1000, 800);
        host->setDisplaySize(160, 120);
        Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 1000, 800, 1), [](int, int) { return 0xFF2040C0u; });
        ASSERT_NE(layer, nullptr);
        LayerStackTransform t;
        t.scaleX = t.scaleY = c.scale;
        t.rotation = c.rotation;
        t.offsetX = 7.0f;
        t.RegenMatrix();
        int index = -2;
        const auto boundsUnder = [&](bool viewCut) {
            ProxyParameters parameters(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
            stack->BeginProxy(parameters, 1, &index);
            // Cut to the display through the stack; whole as a layer without a display draws it.
            if (viewCut)
                stack->ProxyXFormLayers(t, eFilterPoint, eFilterPoint);
            else
                layer->ProxyXForm(t, eFilterPoint, eFilterPoint, false);
            EXPECT_EQ(layer->IsProxyCut(), viewCut);
            ilTile b;
            stack->GetLayerBounds(b.x, b.y, b.nx, b.ny, true, -2, true, true);
            stack->EndProxy();
            return b;
        };
        const ilTile whole = boundsUnder(false);
        const ilTile cut = boundsUnder(true);
        // The whole preview's bounds shrink to its pixels; the cut one's are the transformed box,
        // at most a few pixels larger.
        EXPECT_GT(whole.nx, 160);
        EXPECT_NEAR(cut.x, whole.x, 4);
        EXPECT_NEAR(cut.y, whole.y, 4);
        EXPECT_NEAR(cut.nx, whole.nx, 4);
        EXPECT_NEAR(cut.ny, whole.ny, 4);
    }
    host->setDisplaySize(1920, 1280);
}

// A drag updates one live preview many times, and the preview keeps its buffers from one update
// to the next: each update must show its own transform only, as a fresh whole preview would,
// with nothing left of an earlier, larger one (nor of what a moved display had resampled).
TEST_F(LayerStackProxy, EveryUpdateOfALivePreviewShowsItsOwnTransformOnly)
{
    stack = newStack(1024, 768);
    host->setDisplaySize(160, 120);
    const auto pattern = [](int x, int y) {
        return 0xFF000000u | (static_cast<std::uint32_t>(x * 5) & 0xFFu) |
               ((static_cast<std::uint32_t>(y * 11) & 0xFFu) << 8) | (static_cast<std::uint32_t>((x + y) & 0xFF) << 16);
    };
    Layer* layer = addLayer(stack.get(), ilTile(0, 0, 0, 1024, 768, 1), pattern);
    ASSERT_NE(layer, nullptr);
    const std::vector<std::uint32_t> before = readAll(layer->GetImage());
    struct Step {
        float scale, rotation, offsetX, offsetY;
        bool lookElsewhereFirst; // the display visits (600, 400) before the update
    };
    const Step steps[] = {
        {1.3f, 30.0f, 7.0f, 0.0f, false},   {1.3f, 30.25f, 7.0f, 0.0f, true}, {0.4f, 0.0f, 0.0f, 0.0f, false},
        {2.0f, 75.0f, -40.0f, 25.0f, false}, {1.0f, 0.0f, 90.0f, 60.0f, true}, {0.2f, 10.0f, 0.0f, 0.0f, false},
        {0.9f, 200.0f, 3000.0f, 0.0f, false}, {1.1f, 5.0f, 0.0f, 0.0f, false},
    };
    const auto transform = [](const Step& step) {
        LayerStackTransform t;
        t.scaleX = t.scaleY = step.scale;
        t.rotation = step.rotation;
        t.offsetX = step.offsetX;
        t.offsetY = step.offsetY;
        t.RegenMatrix();
        return t;
    };
    struct Whole {
        std::vector<std::uint32_t> pixels;
        int x = 0, y = 0, width = 0, height = 0;
    };
    const auto read = [&] {
        Whole w;
        w.pixels = readAll(layer->GetImage());
        w.x = layer->getXOffset();
        w.y = layer->getYOffset();
        w.width = layer->GetImage()->getWidth();
        w.height = layer->GetImage()->getHeight();
        return w;
    };
    const auto at = [](const Whole& w, int x, int y) {
        const int ox = x - w.x, oy = y - w.y;
        if (ox < 0 || oy < 0 || ox >= w.width || oy >= w.height)
            return 0u;
        return w.pixels[std::size_t(oy) * w.width + ox];
    };
    int index = -2;
    std::vector<Whole> wholes;
    for (const Step& step : steps) {
        ProxyParameters whole(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
        stack->BeginProxy(whole, 1, &index);
        layer->ProxyXForm(transform(step), eFilterPoint, eFilterPoint, false);
        wholes.push_back(read());
        stack->EndProxy();
    }

    LayerStackTransform home;
    home.RegenMatrix();
    LayerStackTransform away;
    away.offsetX = 600.0f;
    away.offsetY = 400.0f;
    away.RegenMatrix();
    ProxyParameters cut(ProxyParameters::eScopeWholeLayers, ProxyParameters::eImagesLayer);
    stack->BeginProxy(cut, 1, &index);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(testing::Message() << "step " << i);
        if (steps[i].lookElsewhereFirst) {
            stack->SetTransform(away);
            (void)stack->GetUpdateImage(false);
            stack->SetTransform(home);
        }
        stack->ProxyXFormLayers(transform(steps[i]), eFilterPoint, eFilterPoint);
        const Whole shown = read();
        const Whole& expected = wholes[i];
        EXPECT_EQ(shown.x, expected.x);
        EXPECT_EQ(shown.y, expected.y);
        EXPECT_EQ(shown.width, expected.width) << "the bounds are the whole transformed box";
        EXPECT_EQ(shown.height, expected.height);
        const ilTile covered = layer->GetProxyCovered();
        ASSERT_TRUE(covered.contains(ilTile(0, 0, 0, 160, 120, 1)));
        // Resampled whole pages reach up to two pages past the covered area.
        const int reach = 2 * 128;
        int differing = 0, leftOver = 0;
        for (int y = shown.y; y < shown.y + shown.height; ++y)
            for (int x = shown.x; x < shown.x + shown.width; ++x) {
                const std::uint32_t value = at(shown, x, y);
                const bool inside = x >= covered.x && y >= covered.y && x < covered.x + covered.nx &&
                                    y < covered.y + covered.ny;
                const bool near = x >= covered.x - reach && y >= covered.y - reach &&
                                  x < covered.x + covered.nx + reach && y < covered.y + covered.ny + reach;
                if (inside)
                    differing += value != at(expected, x, y);
                else
                    leftOver += value != 0u && (!near || value != at(expected, x, y));
            }
        EXPECT_EQ(differing, 0) << "where the display looks, as a fresh whole preview";
        EXPECT_EQ(leftOver, 0) << "elsewhere nothing, whatever an earlier update drew there";
    }
    stack->EndProxy();
    EXPECT_EQ(readAll(layer->GetImage()), before);
    host->setDisplaySize(1920, 1280);
}

TEST_F(LayerStackProxy, TransformsForGoodMoveTheListedLayersOnly)
{
    stack = newStack(100, 40);
    Layer* red = proxySquare(stack.get(), 10, 10, kProxyRed);
    Layer* blue = proxySquare(stack.get(), 40, 10, kProxyBlue);
    LayerStackTransform t;
    t.offsetX = 20.0f;
    t.RegenMatrix();
    int index = 1;
    stack->XFormImageLayers(t, 1, &index, eFilterPoint, eFilterPoint, true);
    EXPECT_FALSE(stack->InProxy());
    EXPECT_EQ(proxyCanvasPixel(red, 30, 10), kProxyRed);
    EXPECT_EQ(proxyCanvasPixel(red, 39, 19), kProxyRed);
    EXPECT_EQ(proxyCanvasPixel(red, 29, 10), 0u);
    EXPECT_EQ(proxyCanvasPixel(blue, 40, 10), kProxyBlue);
    // The image plane was redrawn: the red square now lies at 30.
    EXPECT_EQ(proxyScreenPixel(stack.get(), 35, 15), kProxyRed);
    EXPECT_EQ(proxyScreenPixel(stack.get(), 15, 15), stack->GetPackedBackgroundColor());
}

TEST_F(LayerStackProxy, AFlipMirrorsTheLayerAboutTheCanvasCentre)
{
    const struct {
        bool horizontal, vertical;
        int x, y; // where the content's first column and row go
    } cases[] = {{true, false, 70, 5}, {false, true, 10, 45}, {true, true, 70, 45}, {false, false, 10, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.horizontal << c.vertical);
        stack = newStack(100, 60);
        addEmptyLayer(stack.get());
        // Columns 10 to 29, rows 5 to 14, a different value in each.
        Layer* layer = addLayer(stack.get(), ilTile(10, 5, 0, 20, 10, 1), LayerTestSupport::patternValue);
        stack->FlipImageLayer(c.horizontal, c.vertical, layer->GetLayerHandle());
        layer->ShrinkBounds(true, false);
        int x = 0, y = 0, w = 0, h = 0;
        stack->GetLayerBounds(x, y, w, h, false, 2, true, true);
        EXPECT_EQ(ilTile(x, y, 0, w, h, 1), ilTile(c.x, c.y, 0, 20, 10, 1));
        // The corner pixel that was at the content's first column and row.
        const int fx = c.horizontal ? c.x + 19 : c.x, fy = c.vertical ? c.y + 9 : c.y;
        EXPECT_EQ(proxyCanvasPixel(layer, fx, fy), LayerTestSupport::patternValue(10, 5));
        stack = nullptr;
    }
}

TEST_F(LayerStackProxy, CoordinatesBoundsAndPivots)
{
    stack = newStack(200, 100);
    addLayer(
        stack.get(), ilTile(0, 0, 0, 10, 10, 1), [](int, int) { return kProxyRed; }, false, 30, 20);
    stack->SetLayerStackOffset(4, 6);
    LayerStackTransform view;
    view.scaleX = view.scaleY = 2.0f;
    view.offsetX = 8.0f;
    view.RegenMatrix();
    stack->SetTransform(view);

    // Screen to canvas and back; a layer's pixel to the screen through its offset.
    float x = 100.0f, y = 50.0f;
    stack->ScreenToLayerStackCoords(x, y);
    float sx = x, sy = y;
    stack->LayerStackToScreenCoords(sx, sy);
    EXPECT_FLOAT_EQ(sx, 100.0f);
    EXPECT_FLOAT_EQ(sy, 50.0f);
    float lx = x - 30.0f, ly = y - 20.0f;
    stack->CurrentLayerToScreenCoords(lx, ly, 1);
    EXPECT_FLOAT_EQ(lx, 100.0f);
    EXPECT_FLOAT_EQ(ly, 50.0f);
    float cx = 1.0f, cy = 2.0f;
    stack->ScreenToCurrentLayerCoords(cx, cy, 1);
    stack->CurrentLayerToScreenCoords(cx, cy, 1);
    EXPECT_FLOAT_EQ(cx, 1.0f);
    EXPECT_FLOAT_EQ(cy, 2.0f);

    // The whole image plane in the layer's pixels.
    EXPECT_EQ(stack->GetLayerStackBndInLayerCoord(Layer::sHandleFromId(Layer::kCurrentLayer)),
              ilTile(-34, -26, 0, 200, 100, 1));
    EXPECT_EQ(stack->GetLayerStackBndInLayerCoord(Layer::sHandleFromId(999)), ilTile(0, 0, 0, 0, 0, 0));

    int bx = 1, by = 1, bw = 1, bh = 1;
    stack->GetLayerBounds(bx, by, bw, bh, true, 1, true, true);
    EXPECT_EQ(ilTile(bx, by, 0, bw, bh, 1), ilTile(30, 20, 0, 10, 10, 1));
    stack->GetLayerBounds(bx, by, bw, bh, true, 1, false, true);
    EXPECT_EQ(ilTile(bx, by, 0, bw, bh, 1), ilTile(0, 0, 0, 10, 10, 1));
    stack->GetLayerBounds(bx, by, bw, bh, true, 5, true, true);
    EXPECT_EQ(ilTile(bx, by, 0, bw, bh, 1), ilTile(0, 0, 0, 0, 0, 1));

    // A pivot in image-plane coordinates is kept in canvas coordinates.
    stack->SetCurrentLayerPivot(LayerPivot{50.0f, 40.0f, true}, 1);
    const LayerPivot p = stack->GetLayerFromIndex(1)->GetPivot();
    EXPECT_EQ(p.x, 46.0f);
    EXPECT_EQ(p.y, 34.0f);
    EXPECT_TRUE(p.set);
}

TEST(ProxyParameters, AssignmentMovesTheSignals)
{
    ProxyParameters preview(ProxyParameters::eScopePreview, ProxyParameters::eImagesLayer);
    ProxyParameters record;
    ProxyListener onRecord, onPreview;
    onRecord.connect(record, true);
    onPreview.connect(preview, true);
    ProxyParameters::EndSignal* endSignal = preview.GetEndSignal();
    ProxyParameters::EndQuerySignal* querySignal = preview.GetEndQuerySignal();

    record = preview;
    EXPECT_EQ(record.GetScopeHint(), ProxyParameters::eScopePreview);
    EXPECT_EQ(record.GetImages(), ProxyParameters::eImagesLayer);
    EXPECT_EQ(record.GetEndSignal(), endSignal);
    EXPECT_EQ(record.GetEndQuerySignal(), querySignal);
    EXPECT_EQ(preview.GetEndSignal(), nullptr);
    EXPECT_EQ(preview.GetEndQuerySignal(), nullptr);
    // The record's own signals went, and with them their connections.
    EXPECT_FALSE(onRecord.hasConnections());
    EXPECT_TRUE(onPreview.hasConnections());

    ProxyParameters& same = record;
    record = same; // keeps its signals
    EXPECT_EQ(record.GetEndSignal(), endSignal);
    int index = 4;
    record.GetEndSignal()->send(1, &index);
    EXPECT_EQ(onPreview.ends, (std::vector<std::vector<int>>{{4}}));
}
