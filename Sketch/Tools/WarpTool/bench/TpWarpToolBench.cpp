// The warp tool's costs on a memory canvas over the real engine:
// - one drag step of a corner grip on a 2048 by 2048 opaque layer: onManipDrag, which renders the
//   layer through the coarse grid, moves the grips, paints the outline again and invalidates the
//   region it touched; with the view's composite (argument 1) or without (0). It should stay
//   within a 30 Hz frame (33 ms). With the composite the view is the memory view a window without
//   OpenGL shows: the invalidation paints the whole view at once (one paint a step, as there);
//   without it the view paints in frames, as an OpenGL view does, and no frame is painted. The
//   view is 1600 by 1200 points at view scale 1, or 1280 by 800 points at view scale 2 (2560 by
//   1600 pixels), the layer shown at zoom 0.5;
// - the outline's generate, as each repaint of a changed quad runs it, at 2560 by 1600 pixels
//   (view scale 2).
// Checked once before timing: the drag changes the layer and moves the grip; the outline image
// is the window's size in pixels and holds paint. Compare Release builds without sanitizers only.

#include "RectBoundaryManipInfo.h"
#include "WarpEngine.h"
#include "WarpManip.h"

#include "PictureResources.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

#include "TpCoords.h"
#include "TpLSVBase.h"

#include "PaintManager.h"
#include "awResourceManager.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {
double s_warpToolBenchNow = 100.0;

// CPU seconds of every thread of the process so far (user and system).
double warpToolBenchProcessSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}
double warpToolBenchClock() { return s_warpToolBenchNow; }

class WarpToolBenchPictures final : public PictureResources {
public:
    aw::Reference<ilSPMemoryImg> loadImage(const awString::IString&) override
    {
        aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(24, 24, 1, 4), ilUChar, ilInterleaved));
        auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
        for (int i = 0; i < 24 * 24; ++i)
            p[i] = 0xff2040a0u;
        return image;
    }
};

// A memory view that either paints at each display pass (as a window without OpenGL shows it)
// or leaves the paint to frames (as an OpenGL view does).
class WarpToolBenchView final : public TpMemoryCanvasView {
public:
    WarpToolBenchView(int width, int height, float viewScale, bool paintsInFrames)
        : TpMemoryCanvasView(width, height, viewScale), m_paintsInFrames(paintsInFrames)
    {
    }

protected:
    bool viewerPaintsInFrames() const override { return m_paintsInFrames; }

private:
    bool m_paintsInFrames;
};

constexpr int kWarpToolBenchSide = 2048;
constexpr float kWarpToolBenchZoom = 0.5f;

// A view of width by height points at viewScale, its window the same size in pixels, and one
// layer holding kWarpToolBenchSide square of opaque pattern from the canvas origin, the whole
// layer shown at zoom 0.5 in the view's middle.
struct WarpToolBenchCanvas {
    WarpToolBenchCanvas(int width, int height, float viewScale, bool paintsInFrames = false)
    {
        awResourceManager::installPlatformManager(&pictures);
        awResourceManager::makeMeTheOne();
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&warpToolBenchClock);
        view = std::make_unique<WarpToolBenchView>(width, height, viewScale, paintsInFrames);
        ok = view->createCanvas();
        controller = std::make_unique<TpMemoryZazevaDeroController>();
        ok = ok && controller->init(view.get());
        pixelWidth = view->widthInPixel();
        pixelHeight = view->heightInPixel();
        controller->setWindowRectangle(0, 0, pixelWidth, pixelHeight);
        aw::Reference<ilSPMemoryImg> canvas(
            new ilSPMemoryImg(ilSize(kWarpToolBenchSide, kWarpToolBenchSide, 1, 4), ilUChar, ilInterleaved));
        controller->setCanvasImage(canvas.get());
        controller->requestRenewCanvasTextures();
        LayerStackTransform t;
        t.scaleX = t.scaleY = kWarpToolBenchZoom;
        t.offsetX = kWarpToolBenchSide * 0.5f * kWarpToolBenchZoom - 0.5f * float(pixelWidth);
        t.offsetY = kWarpToolBenchSide * 0.5f * kWarpToolBenchZoom - 0.5f * float(pixelHeight);
        t.RegenMatrix();
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
        std::vector<std::uint32_t> row(kWarpToolBenchSide);
        ilImage* image = PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot);
        ok = ok && image != nullptr;
        for (int y = 0; ok && y < kWarpToolBenchSide; ++y) {
            for (int x = 0; x < kWarpToolBenchSide; ++x)
                row[static_cast<std::size_t>(x)] =
                    0xff000000u | (static_cast<std::uint32_t>((x * 7) ^ (y * 13)) & 0xffffffu);
            (void)image->setTile3D(0, y, 0, kWarpToolBenchSide, 1, 1, row.data());
        }
        view->OurDrawPixels(ilTile(0, 0, 0, pixelWidth, pixelHeight, 1));
    }
    ~WarpToolBenchCanvas()
    {
        controller.reset();
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
    }
    TpLSVBase* viewer() const { return controller->getLayerStackViewer(); }
    static std::uint32_t pixel(int x, int y)
    {
        std::uint32_t p = 0;
        (void)PaintCore.GetCurrentLayerImage(PaintManager::kCurrentSlot)->getTile3D(x, y, 0, 1, 1, 1, &p);
        return p;
    }

    WarpToolBenchPictures pictures;
    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpMemoryZazevaDeroController> controller;
    int pixelWidth = 0, pixelHeight = 0;
    bool ok = false;
};

// Arguments: view scale (1 or 2); 1 with the view's composite of the invalidated region, 0 without.
void BM_WarpToolDragStep(benchmark::State& state)
{
    const bool scale2 = state.range(0) == 2;
    const bool composite = state.range(1) != 0;
    WarpToolBenchCanvas bench(scale2 ? 1280 : 1600, scale2 ? 800 : 1200, scale2 ? 2.0f : 1.0f, !composite);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    WarpManip manip(nullptr, nullptr);
    if (!manip.init()) {
        state.SkipWithError("no warp");
        return;
    }
    // The grip of corner (1, 1), the content's far corner, on the screen.
    const ButtonManipInfo& grip = manip.getButtonManipInfo(WarpManip::eGrip11);
    float sx = grip.x, sy = grip.y;
    TpCoords::convertToScreenCoords(sx, sy);
    const std::uint32_t before = WarpToolBenchCanvas::pixel(kWarpToolBenchSide - 300, kWarpToolBenchSide - 300);
    if (!manip.onManipDown(sx, sy, true) || manip.currentId() != WarpManip::eGrip11) {
        state.SkipWithError("the corner grip is not hit");
        return;
    }
    // Checked once: a step bends the layer and moves the grip.
    (void)manip.onManipDrag(sx - 150.0f, sy - 120.0f);
    if (WarpToolBenchCanvas::pixel(kWarpToolBenchSide - 300, kWarpToolBenchSide - 300) == before ||
        manip.getButtonManipInfo(WarpManip::eGrip11).x >= float(kWarpToolBenchSide) - 1.0f) {
        state.SkipWithError("the drag did not warp the layer");
        return;
    }
    const int paintsBefore = bench.viewer()->paintCount();
    const double cpuBefore = warpToolBenchProcessSeconds();
    int step = 0;
    for (auto _ : state) {
        // A new place every step, as a drag gives.
        const float d = static_cast<float>(step++ % 2) * 3.0f;
        (void)manip.onManipDrag(sx - 150.0f + d, sy - 120.0f + d);
        bench.view->display(); // damage left for a later pass, if any
    }
    state.counters["paints/step"] =
        static_cast<double>(bench.viewer()->paintCount() - paintsBefore) / static_cast<double>(step);
    // The CPU time of all threads a step (the CPU column counts the calling thread's only).
    state.counters["all_threads_ms"] = (warpToolBenchProcessSeconds() - cpuBefore) * 1e3 / static_cast<double>(step);
    (void)manip.onManipUp(sx - 150.0f, sy - 120.0f);
    manip.exit(false);
}
BENCHMARK(BM_WarpToolDragStep)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

// The outline painted again, as a repaint of a moved quad does, at 2560 by 1600 pixels.
void BM_WarpOutlineGenerate(benchmark::State& state)
{
    WarpToolBenchCanvas bench(1280, 800, 2.0f);
    if (!bench.ok) {
        state.SkipWithError("no canvas");
        return;
    }
    RectBoundaryManipInfo outline;
    outline.viewer = bench.controller->getLayerStackViewer();
    const auto place = [&](float d) {
        // The layer's corners on the screen, one of them moved by d.
        float x[4] = {0.0f, 0.0f, float(kWarpToolBenchSide), float(kWarpToolBenchSide)};
        float y[4] = {float(kWarpToolBenchSide), 0.0f, 0.0f, float(kWarpToolBenchSide)};
        x[3] -= d;
        using awLinear::PointFlt;
        outline.setPoints(PointFlt(x[0], y[0], 0.0f), PointFlt(x[1], y[1], 0.0f), PointFlt(x[2], y[2], 0.0f),
                          PointFlt(x[3], y[3], 0.0f));
    };
    place(0.0f);
    outline.update(false);
    if (!outline.outlineImage || outline.outlineImage->getWidth() != bench.pixelWidth ||
        outline.outlineImage->getHeight() != bench.pixelHeight || outline.paintCount != 1) {
        state.SkipWithError("the outline is not the window's size");
        return;
    }
    int step = 0;
    for (auto _ : state) {
        place(static_cast<float>(step++ % 2) * 40.0f);
        outline.generate();
    }
    outline.remove(false);
}
BENCHMARK(BM_WarpOutlineGenerate)->Unit(benchmark::kMillisecond);
} // namespace
