// One paint through the memory back end: the crop veil, the selection's ants, overlays at the
// edges, an empty update region and the update-image-only paint.

#include "CanvasTestSupport.h"
#include "FakeLinks.h"
#include "LayerStackScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {
std::uint32_t pixelOfImage(ilSPMemoryImg* image, int x, int y)
{
    return static_cast<const std::uint32_t*>(image->getDataPtr())[static_cast<std::size_t>(y) * image->getWidth() + x];
}

std::vector<std::uint32_t> screenPixels(ilSPMemoryImg* image)
{
    std::vector<std::uint32_t> out(static_cast<std::size_t>(image->getWidth()) * image->getHeight());
    std::memcpy(out.data(), image->getDataPtr(), out.size() * 4);
    return out;
}
} // namespace

namespace {
// A line tool drawing an open stroke along screen row 5.
class DrawingLineTool final : public TpShapeToolRole {
public:
    int getToolName() const override { return eToolLine; }
    bool isOn() const override { return true; }
    void OnPenDown(const TpPenEvent&) override {}
    void OnPenDrag(const TpPenEvent&) override {}
    bool getOutline(std::vector<float>& points, bool& closed) override
    {
        points = {10.5f, 5.5f, 30.5f, 5.5f};
        closed = false;
        return true;
    }
};
} // namespace

using TpLayerStackPaintTest = CanvasFixture;
using namespace LayerStackScene;

TEST_F(TpLayerStackPaintTest, TheCropVeilDarkensWhiteOutsideTheRegionOnly)
{
    makeCanvas(kWidth, kHeight);
    Scene scene;
    view->redrawAll();
    ilSPMemoryImg* screen = view->viewer()->screen();
    EXPECT_EQ(pixelOfImage(screen, kCropX + 5, kCropY + 5), 0xFFFFFFFFu) << "inside";
    EXPECT_EQ(pixelOfImage(screen, kCropX + 5, kCropY - 1), 0xFFBFBFBFu) << "below";
    EXPECT_EQ(pixelOfImage(screen, kCropX + kCropWidth, kCropY + 5), 0xFFBFBFBFu) << "right";
    EXPECT_EQ(pixelOfImage(screen, 90, 60), 0xFFBFBFBFu) << "far corner";
}

TEST_F(TpLayerStackPaintTest, ASelectionEdgeAlternatesWhiteAndBlackEveryFourPixels)
{
    makeCanvas(kWidth, kHeight);
    Scene scene;
    view->redrawAll();
    ilSPMemoryImg* screen = view->viewer()->screen();
    // The top edge in view coordinates is the row kHeight - 41 from the bottom, from x 60 on.
    const int row = kHeight - 41;
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(pixelOfImage(screen, 60 + i, row), (i / 4) % 2 == 0 ? 0xFFFFFFFFu : 0xFF000000u);
    }
    // The ants crawl: one turn shifts the dashes by a pixel.
    view->viewer()->marchAntsTrigger();
    view->redrawAll();
    EXPECT_EQ(pixelOfImage(view->viewer()->screen(), 60, row), 0xFF000000u);
    for (int i = 0; i < 15; ++i)
        view->viewer()->marchAntsTrigger();
}

TEST_F(TpLayerStackPaintTest, OverlaysPuckAndInterfaceAreDrawnOverTheCanvasAlsoPastTheEdge)
{
    makeCanvas(kWidth, kHeight);
    Scene scene;
    scene.install(view->viewer());
    view->redrawAll();
    ilSPMemoryImg* screen = view->viewer()->screen();
    EXPECT_EQ(pixelOfImage(screen, 0, 0), 0xFFFF0000u) << "the part of the overlay past the corner is cut away";
    EXPECT_EQ(pixelOfImage(screen, 6, 8), 0xFFFF0000u);
    EXPECT_NE(pixelOfImage(screen, 7, 9), 0xFFFF0000u);
    // Premultiplied over: half-transparent green over white.
    const std::uint32_t half = pixelOfImage(screen, 31, 21);
    EXPECT_EQ((half >> 8) & 0xFFu, 0x40u + (0xFFu * 0x7Fu + 127u) / 255u) << "inside the crop region";
    // Opacity 0.5 at paint time: alpha 142 of yellow over veiled white.
    EXPECT_EQ(pixelOfImage(screen, 51, 5) >> 16 & 0xFFu, (0xBFu * 113u + 127u) / 255u);
    EXPECT_EQ(pixelOfImage(screen, 0, 50), 0xFF336699u) << "the interface overlay";
    EXPECT_EQ(pixelOfImage(screen, 70, 30), 0xFF000000u) << "the puck outline over the puck";
    EXPECT_NE(pixelOfImage(screen, 73, 30), pixelOfImage(screen, 90, 30)) << "the puck";
}

TEST_F(TpLayerStackPaintTest, AnEmptyUpdateRegionUploadsNothingAndStillDrawsAll)
{
    makeCanvas(kWidth, kHeight);
    paintStroke();
    Scene scene;
    scene.install(view->viewer());
    view->redrawAll();
    TpMemoryLayerStackView* viewer = view->viewer();
    const int uploads = viewer->uploadCount();
    const std::vector<std::uint32_t> first = screenPixels(viewer->screen());
    ilTile area;
    viewer->PaintHandler(area, false, false);
    EXPECT_EQ(viewer->uploadCount(), uploads);
    EXPECT_TRUE(viewer->lastUpload().empty());
    EXPECT_EQ(screenPixels(viewer->screen()), first);
}

// A forced update composites at once and forgets its region: the next paint still uploads it,
// once, and asks nothing of its own paint.
TEST_F(TpLayerStackPaintTest, WhatAForcedUpdateCompositedIsUploadedByTheNextPaint)
{
    makeCanvas(kWidth, kHeight);
    view->redrawAll();
    TpMemoryLayerStackView* viewer = view->viewer();
    ASSERT_TRUE(viewer->unshownRegion().empty());
    const int uploads = viewer->uploadCount();
    const ilTile block(20, 10, 0, 30, 20, 1);
    std::vector<std::uint8_t> red(static_cast<std::size_t>(block.nx) * block.ny * 4u);
    for (std::size_t i = 0; i < red.size(); i += 4)
        red[i] = 255, red[i + 3] = 255;
    ilImage* layer = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->setTile3D(block.x, block.y, 0, block.nx, block.ny, 1, red.data()), ilStatusOK);
    PaintCore.DamageRegion(block, PaintManager::kCurrentSlot);
    PaintCore.ForceUpdate();
    EXPECT_TRUE(PaintCore.GetUpdateRegion(PaintManager::kCurrentSlot).empty()) << "the engine forgot it";
    const ilTile unshown = viewer->unshownRegion();
    EXPECT_LE(unshown.x, block.x);
    EXPECT_LE(unshown.y, block.y);
    EXPECT_GE(unshown.x + unshown.nx, block.x + block.nx);
    EXPECT_GE(unshown.y + unshown.ny, block.y + block.ny);

    ilTile area;
    viewer->PaintHandler(area, false, false);
    EXPECT_EQ(viewer->uploadCount(), uploads + 1);
    EXPECT_TRUE(viewer->unshownRegion().empty()) << "its own composite is not kept for later";
    ilSPMemoryImg* plane = PaintCore.GetUpdateImage(PaintManager::kCurrentSlot, false);
    ASSERT_NE(plane, nullptr);
    const std::uint32_t shown = pixelOfImage(viewer->canvasCopy(), block.x + 5, block.y + 5);
    EXPECT_EQ(shown, pixelOfImage(plane, block.x + 5, block.y + 5));
    EXPECT_EQ(shown & 0xFFu, 255u) << "red on the canvas textures";
    viewer->PaintHandler(area, false, false);
    EXPECT_EQ(viewer->uploadCount(), uploads + 1) << "uploaded once";
}

TEST_F(TpLayerStackPaintTest, TheUpdateImageOnlyPaintDrawsTheUpdateImageItself)
{
    makeCanvas(kWidth, kHeight);
    paintStroke();
    PaintCore.UpdateImagePlaneBits(true, true);
    TpMemoryLayerStackView* viewer = view->viewer();
    // A paint takes up what that forced update composited; then the canvas textures are cleared:
    // only the update image can show the stroke.
    ilTile first;
    viewer->PaintHandler(first, false, false);
    EXPECT_TRUE(viewer->unshownRegion().empty());
    controller->requestRenewCanvasTextures();
    controller->validateCanvasTextures();
    ilTile area;
    viewer->PaintHandler(area, true, false);
    // The update image is the frame buffer the engine composited into; the textures are clear.
    ilSPMemoryImg* update = viewer->GetCanvasImage();
    EXPECT_EQ(viewer->canvasCopy()->getWidth(), kWidth);
    EXPECT_EQ(*static_cast<std::uint32_t*>(viewer->canvasCopy()->getDataPtr()), 0u);
    for (int y = 0; y < kHeight; y += 7)
        for (int x = 0; x < kWidth; x += 5)
            ASSERT_EQ(pixelOfImage(viewer->screen(), x, y), pixelOfImage(update, x, y)) << x << "," << y;
}

TEST_F(TpLayerStackPaintTest, TheShapeOutlineShowsWhileDrawingWithOrWithoutTheLagoonUnlessTheResizeToolIsUp)
{
    makeCanvas(kWidth, kHeight);
    ScopedFakeToolLink tools;
    ScopedFakeLinks links;
    DrawingLineTool line;
    tools.link.addTool(&line);
    const struct {
        const char* name;
        bool executing, lagoonShowing;
        int momentary;
        bool drawn;
    } cases[] = {
        {"drawing", true, false, -1, true},
        {"not drawing", false, false, -1, false},
        {"lagoon showing", true, true, -1, true},
        {"lagoon showing, not drawing", false, true, -1, false},
        {"brush resize held", true, false, eToolBrushResize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tools.link.shapeExecuting = c.executing;
        tools.link.momentaryTool = c.momentary;
        links.panels.lagoonShown = c.lagoonShowing;
        view->redrawAll();
        ilSPMemoryImg* screen = view->viewer()->screen();
        EXPECT_EQ(pixelOfImage(screen, 10, 5) == 0xFFFFFFFFu && pixelOfImage(screen, 14, 5) == 0xFF000000u, c.drawn);
        EXPECT_EQ(pixelOfImage(screen, 30, 5), 0xFFFFFFFFu) << "the strip's end is left out";
    }
}

namespace {
// The screen a paint of the canvas copy and one overlay must show, worked out pixel by pixel in
// the plainest way: the grey ground; every screen pixel whose centre maps into the canvas (in
// 32.32 fixed point from the pixel's centre, as the viewer walks it) takes that canvas pixel;
// then the overlay, premultiplied over, each pixel tested against the screen on its own.
std::vector<std::uint32_t> referenceScreen(const std::vector<std::uint32_t>& canvas, int cw, int ch, int sw, int sh,
                                           const LayerStackTransform& t, const std::vector<std::uint32_t>& overlay,
                                           int ow, int oh, int ox, int oy)
{
    const auto over = [](std::uint32_t src, std::uint32_t dst) {
        const std::uint32_t inverse = 255u - (src >> 24);
        std::uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t v = ((src >> shift) & 0xFFu) + (((dst >> shift) & 0xFFu) * inverse + 127u) / 255u;
            out |= (v > 255u ? 255u : v) << shift;
        }
        return out;
    };
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(sw) * sh, 0xFF808080u);
    TpViewAffine toCanvas;
    EXPECT_TRUE(TpViewAffine::sFromTransform(t).inverse(toCanvas));
    const auto fixed = [](double v) { return static_cast<std::int64_t>(std::llround(v * 4294967296.0)); };
    for (int j = 0; j < sh; ++j) {
        double x = 0.5, y = j + 0.5;
        toCanvas.apply(x, y);
        std::int64_t fx = fixed(x), fy = fixed(y);
        for (int i = 0; i < sw; ++i, fx += fixed(toCanvas.a), fy += fixed(toCanvas.b)) {
            const std::int64_t cx = fx >> 32, cy = fy >> 32;
            if (cx >= 0 && cy >= 0 && cx < cw && cy < ch)
                screen[static_cast<std::size_t>(j) * sw + i] = canvas[static_cast<std::size_t>(cy * cw + cx)];
        }
    }
    for (int r = 0; r < oh; ++r)
        for (int c = 0; c < ow; ++c) {
            const int x = ox + c, y = oy + r;
            if (x >= 0 && y >= 0 && x < sw && y < sh) {
                std::uint32_t& d = screen[static_cast<std::size_t>(y) * sw + x];
                d = over(overlay[static_cast<std::size_t>(r) * ow + c], d);
            }
        }
    return screen;
}
} // namespace

// The viewer finds the run of screen pixels over the canvas on each row and blends overlays
// without testing each pixel: on an odd-sized canvas and view, under unturned, turned, half
// turned (columns running backwards) and zoomed views with the canvas partly off the screen, and
// with an overlay of clear, opaque and partly covering pixels hanging over two screen edges, the
// screen is the pixel-by-pixel reference's byte for byte.
TEST_F(TpLayerStackPaintTest, TheScreenIsThePixelByPixelPaintsOnOddSizesAndEveryTurn)
{
    constexpr int kViewWidth = 101, kViewHeight = 67;
    makeCanvas(kViewWidth, kViewHeight);
    TpMemoryLayerStackView* viewer = view->viewer();
    ilImage* layer = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
    ASSERT_NE(layer, nullptr);
    int canvasX = 0, canvasY = 0, canvasWidth = 0, canvasHeight = 0;
    PaintCore.GetCanvasBounds(canvasX, canvasY, canvasWidth, canvasHeight, PaintManager::kCurrentSlot);
    ASSERT_GT(canvasWidth, 0);
    ASSERT_GT(canvasHeight, 0);
    std::uint32_t seed = 12345u;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    // Premultiplied overlay pixels: a third clear, a third opaque, a third partly covering.
    constexpr int kOverlayWidth = 31, kOverlayHeight = 17;
    aw::Reference<ilSPMemoryImg> overlay = filled(kOverlayWidth, kOverlayHeight, 0u);
    auto* op = static_cast<std::uint32_t*>(overlay->getDataPtr());
    for (int k = 0; k < kOverlayWidth * kOverlayHeight; ++k) {
        const std::uint32_t alpha = k % 3 == 0 ? 0u : k % 3 == 1 ? 255u : 1u + next() % 254u;
        std::uint32_t p = alpha << 24;
        for (int shift = 0; shift < 24; shift += 8)
            p |= (alpha == 0u ? 0u : next() % (alpha + 1u)) << shift;
        op[k] = p;
    }
    const std::vector<std::uint32_t> overlayPixels(op, op + kOverlayWidth * kOverlayHeight);
    struct Case {
        const char* name;
        float scale, rotation, offsetX, offsetY;
        int overlayX, overlayY;
    };
    const Case cases[] = {
        {"scale 1, whole-pixel shift", 1.0f, 0.0f, -7.0f, -3.0f, -9, -5},
        {"zoomed out, off the left and bottom", 0.5f, 0.0f, 13.25f, 9.75f, kViewWidth - 20, kViewHeight - 8},
        {"zoomed in, off the right and top", 2.5f, 0.0f, -37.3f, -41.6f, -9, kViewHeight - 8},
        {"half turned, zoomed in", 1.5f, 180.0f, 3.5f, -2.25f, 40, 30},
        {"half turned, the whole canvas on the screen", 0.75f, 180.0f, -12.5f, -9.25f, 40, 30},
        {"turned", 1.25f, 30.0f, -11.0f, 5.5f, kViewWidth - 20, -5},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Opaque noise in the layer, shown through the canvas copy the paint uploads.
        std::vector<std::uint32_t> noise(static_cast<std::size_t>(canvasWidth) * canvasHeight);
        for (auto& p : noise)
            p = 0xFF000000u | (next() & 0xFFFFFFu);
        ASSERT_EQ(layer->setTile3D(canvasX, canvasY, 0, canvasWidth, canvasHeight, 1, noise.data()), ilStatusOK);
        LayerStackTransform t;
        t.scaleX = t.scaleY = k.scale;
        t.rotation = k.rotation;
        t.centerX = kViewWidth * 0.5f;
        t.centerY = kViewHeight * 0.5f;
        t.offsetX = k.offsetX;
        t.offsetY = k.offsetY;
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
        const unsigned id = viewer->addManipOverlay(overlay.get(), k.overlayX, k.overlayY, false, 1.0f, false);
        view->redrawAll();
        (void)viewer->removeManipOverlay(overlay.get(), false, false);
        ASSERT_NE(id, 0u);
        ASSERT_EQ(viewer->screen()->getWidth(), kViewWidth);
        ASSERT_EQ(viewer->screen()->getHeight(), kViewHeight);
        ilSPMemoryImg* copy = viewer->canvasCopy();
        ASSERT_NE(copy, nullptr);
        const int cw = copy->getWidth(), ch = copy->getHeight();
        const std::vector<std::uint32_t> canvas = screenPixels(copy);
        EXPECT_GT(std::set<std::uint32_t>(canvas.begin(), canvas.end()).size(), 100u) << "the copy holds the noise";
        // The transform as the stack holds it (setting one may move it).
        const std::vector<std::uint32_t> expected = referenceScreen(canvas, cw, ch, kViewWidth, kViewHeight, transform(),
                                                                    overlayPixels, kOverlayWidth, kOverlayHeight,
                                                                    k.overlayX, k.overlayY);
        const std::vector<std::uint32_t> shown = screenPixels(viewer->screen());
        EXPECT_EQ(shown, expected);
        EXPECT_NE(std::count(shown.begin(), shown.end(), 0xFF808080u), 0) << "part of the screen shows no canvas";
    }
}
