// Canvas on OpenGL, by hand under xvfb-run (QT_QPA_PLATFORM=xcb): texture uploads, a frame of the
// largest canvas with and without checks, and five faded overlays composed at paint time.
#include "TpCanvasGLTextureManager.h"
#include "TpLSVBase.h"
#include "TpQtLayerStackView.h"

#include "ilSPMemoryImg.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {
// One application and compatibility context for the whole run, drawing into a 1920 x 1200 target.
bool benchContext()
{
    // Made once and never destroyed: they last until the process ends, after the benchmarks.
    static bool s_ready = [] {
        static int argc = 1;
        static char name[] = "Sketch_Canvas_OSQt_bench";
        static char* argv[] = {name, nullptr};
        QSurfaceFormat format;
        format.setVersion(2, 1);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        QSurfaceFormat::setDefaultFormat(format);
        new QGuiApplication(argc, argv);
        auto* context = new QOpenGLContext;
        auto* surface = new QOffscreenSurface;
        if (!context->create())
            return false;
        surface->setFormat(context->format());
        surface->create();
        if (!context->makeCurrent(surface))
            return false;
        auto* target = new QOpenGLFramebufferObject(1920, 1200, QOpenGLFramebufferObject::NoAttachment,
                                                    GL_TEXTURE_2D, GL_RGBA8);
        target->bind();
        glViewport(0, 0, 1920, 1200);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 1920, 0, 1200, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        return true;
    }();
    return s_ready;
}

aw::Reference<ilSPMemoryImg> opaqueImage(int width, int height, std::uint32_t pixel)
{
    aw::Reference<ilSPMemoryImg> image(new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(image->getDataPtr());
    std::fill(p, p + static_cast<std::size_t>(width) * height, pixel);
    return image;
}

void BM_Upload(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run with QT_QPA_PLATFORM=xcb");
        return;
    }
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    TpCanvasGLTextureManager& manager = TpCanvasGLTextureManager::instance();
    (void)manager.renewTextures(2880, 1800, 1);
    auto canvas = opaqueImage(2880, 1800, 0xFF336699u);
    for (auto _ : state) {
        manager.updateTextureContents(0, 0, width, height, canvas.get(), 0, 0);
        glFinish();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(width) * height * 4);
}
BENCHMARK(BM_Upload)->Args({64, 64})->Args({512, 512})->Args({2880, 1800})->Unit(benchmark::kMicrosecond);

void BM_FrameOfTheLargestCanvas(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run with QT_QPA_PLATFORM=xcb");
        return;
    }
    TpCanvasGLTextureManager& manager = TpCanvasGLTextureManager::instance();
    (void)manager.renewTextures(30000, 1365, 1);
    const bool checks = state.range(0) != 0;
    // The canvas at zoom 1 fills the 1920 x 1200 target; the draw list covers the whole canvas.
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        manager.drawTextures(0, 0, 30000, 1365, checks);
        glFinish();
    }
    state.SetLabel(checks ? "checks" : "plain");
}
BENCHMARK(BM_FrameOfTheLargestCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FiveFadedOverlaysPrepared(benchmark::State& state)
{
    // The cost an overlay whose opacity was never set pays at every paint: its faded copy.
    auto overlay = opaqueImage(401, 401, 0xFFFFFFFFu);
    for (auto _ : state)
        for (int i = 0; i < 5; ++i)
            benchmark::DoNotOptimize(preprocessOpacity(overlay.get(), 0.5f).get());
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_FiveFadedOverlaysPrepared)->Unit(benchmark::kMicrosecond);

void BM_PaintWithFiveFadedOverlays(benchmark::State& state)
{
    if (!benchContext()) {
        state.SkipWithError("no OpenGL context: run under xvfb-run with QT_QPA_PLATFORM=xcb");
        return;
    }
    // A viewer of no engine stack: the paint is the clear, the canvas tiles and the overlays.
    ViewerParms parms;
    parms.viewerImage = opaqueImage(1920, 1200, 0xFFFFFFFFu);
    parms.screenImage = opaqueImage(1920, 1200, 0);
    auto* viewer = new TpQtLayerStackView(-1, parms);
    viewer->ref();
    viewer->renewCanvasTextures();
    auto overlay = opaqueImage(401, 401, 0xFF336699u);
    const bool prepared = state.range(0) != 0;
    for (int i = 0; i < 5; ++i) {
        const unsigned id = viewer->addManipOverlay(overlay.get(), 100 + 300 * i, 400, false, 0.5f, false);
        if (prepared)
            (void)viewer->setManipOverlayOpacity(id, 0.5f, true);
    }
    ilTile area;
    for (auto _ : state) {
        viewer->PaintHandler(area, false, false);
        glFinish();
    }
    state.SetLabel(prepared ? "prepared" : "unprepared");
    viewer->unref();
}
BENCHMARK(BM_PaintWithFiveFadedOverlays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
