// The canvas-wide layer operations on a large canvas: flipping and quarter-turning every layer of
// a 4096 by 4096 canvas of ten layers, and taking the image of, and colour-adjusting, one full
// 4096 by 4096 layer. Rates are canvas pixels per second (all layers' pixels for the canvas
// operations). Checked once before timing: a flip mirrors the top layer and a second gives it
// back, a quarter turn there and back gives it back, the layer image holds the layer's pixels,
// and the inversion inverts them.

#include "ColorAdjustParm.h"
#include "FakePaintHost.h"
#include "ImageAnalysisData.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PntUndoDatabase.h"
#include "ViewerParms.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Each benchmark builds its own canvas in the global PaintCore, checks the operation once on a
// single row, and then times it on that same canvas. Rows are read through topRow, which gives an
// empty vector on failure, so the checks test for empty before trusting a comparison. The
// operations are their own inverse, or are run in opposite directions in turn, except for taking
// the layer image, so the canvas swaps between two states however many iterations run. Undo stays
// suspended from before the layers are added until the canvas is deleted.
constexpr int kOpsBenchSide = 4096;

// A canvas in a paint manager slot with layers of opaque noise over the whole canvas; removed
// (with its viewer) at the end.
class OpsBenchCanvas {
public:
    // The host and its default viewer size are set before AddLayerStack, because the new stack
    // already has its viewer when the call returns.
    explicit OpsBenchCanvas(int layers)
    {
        FakePaintHost& host = FakePaintHost::sInstall();
        host.setDefaultViewerSize(kOpsBenchSide, kOpsBenchSide);
        ViewerParms parms;
        m_slot = PaintCore.AddLayerStack(parms);
        LayerStack* stack = PaintCore.GetLayerStack(m_slot);
        m_viewer = stack ? stack->GetViewer() : nullptr;
        host.setCurrentViewer(m_viewer);
        // The previous state is kept so that the destructor can put it back.
        m_suspended = PaintCore.SuspendUndo(true);
        // The fixed seed gives the same pixels on every run, so timings compare like with like.
        std::mt19937 random(5);
        std::vector<std::uint32_t> row(static_cast<std::size_t>(kOpsBenchSide));
        for (int i = 0; stack && i < layers; ++i) {
            const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
            ilImage* image = stack->GetLayerFromIndex(index)->GetImage();
            for (int y = 0; y < kOpsBenchSide; ++y) {
                // Alpha is forced to 255 and only the colour bits are random; the inversion check
                // and the image check with background both rely on opaque pixels.
                for (auto& p : row)
                    p = 0xFF000000u | (static_cast<std::uint32_t>(random()) & 0x00FFFFFFu);
                (void)image->setTile3D(0, y, 0, kOpsBenchSide, 1, 1, row.data());
            }
        }
    }
    ~OpsBenchCanvas()
    {
        // The stack is deleted while undo is still suspended, and the viewer is released last,
        // once the stack is gone. A slot of -1 means nothing was added.
        if (m_slot >= 0)
            PaintCore.DeleteLayerStack(m_slot == PaintCore.GetCurrentLayerStack() ? -2 : m_slot);
        (void)PaintCore.SuspendUndo(m_suspended);
        if (m_viewer)
            FakePaintHost::sGet().table().UnReferenceViewer(m_viewer);
    }
    // A copy would delete the same slot and release the same viewer a second time.
    OpsBenchCanvas(const OpsBenchCanvas&) = delete;
    OpsBenchCanvas& operator=(const OpsBenchCanvas&) = delete;

    int slot() const { return m_slot; }
    // Looked up by slot on each call, so no stack pointer is held across operations.
    LayerStack* stack() const { return PaintCore.GetLayerStack(m_slot); }

    // Row y of the current (last added) layer as it shows (its offset applied); empty when it
    // cannot be read.
    std::vector<std::uint32_t> topRow(int y) const
    {
        LayerStack* s = stack();
        Layer* layer = s ? s->GetCurrentLayerPtr() : nullptr;
        std::vector<std::uint32_t> row(static_cast<std::size_t>(kOpsBenchSide));
        int dx = 0, dy = 0;
        if (layer)
            layer->GetOffset(dx, dy);
        // Canvas position minus offset gives image position: with dy = 30, canvas row 100 is image
        // row 70.
        if (!layer || layer->GetImage()->getTile3D(-dx, y - dy, 0, kOpsBenchSide, 1, 1, row.data()) != ilStatusOK)
            row.clear();
        return row;
    }

private:
    int m_slot = -1;
    void* m_viewer = nullptr;
    bool m_suspended = false;
};

void opsRate(benchmark::State& state, double pixelsPerIteration)
{
    // kIsRate divides the total by elapsed time. Ten layers make about 167.8 Mpixel per iteration,
    // so 0.5 s each shows as roughly 335.5.
    state.counters["Mpixel/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixelsPerIteration / 1e6,
                                                    benchmark::Counter::kIsRate);
}

// The library may call this function several times while it settles the iteration count; the
// canvas is built and checked each time, outside the timed loop.
void BM_PaintManagerFlipCanvas(benchmark::State& state)
{
    OpsBenchCanvas canvas(10);
    {
        const std::vector<std::uint32_t> before = canvas.topRow(100);
        PaintCore.FlipCanvas(true, false, canvas.slot());
        std::vector<std::uint32_t> once = canvas.topRow(100);
        // A horizontal flip moves pixel x to 4095 - x within the same row, so the reversed row
        // must equal the one read before.
        std::reverse(once.begin(), once.end());
        PaintCore.FlipCanvas(true, false, canvas.slot());
        if (before.empty() || once != before || canvas.topRow(100) != before) {
            // SkipWithError does not leave the function, so the return is needed to keep the timed
            // loop from starting.
            state.SkipWithError("a flip does not mirror the layers, or two do not give them back");
            return;
        }
    }
    for (auto _ : state)
        PaintCore.FlipCanvas(true, false, canvas.slot());
    opsRate(state, 10.0 * kOpsBenchSide * kOpsBenchSide);
}
BENCHMARK(BM_PaintManagerFlipCanvas)->Unit(benchmark::kMillisecond);

void BM_PaintManagerSimpleRotateLayerStack(benchmark::State& state)
{
    OpsBenchCanvas canvas(10);
    {
        const std::vector<std::uint32_t> before = canvas.topRow(100);
        PaintCore.SimpleRotateLayerStack(true, canvas.slot(), nullptr);
        // Without this test, two turns that did nothing would pass as a turn there and back.
        const bool turned = canvas.topRow(100) != before;
        PaintCore.SimpleRotateLayerStack(false, canvas.slot(), nullptr);
        if (before.empty() || !turned || canvas.topRow(100) != before) {
            state.SkipWithError("a quarter turn there and back does not give the layers back");
            return;
        }
    }
    // Alternating the direction brings the canvas back after every second iteration.
    bool clockwise = true;
    for (auto _ : state) {
        PaintCore.SimpleRotateLayerStack(clockwise, canvas.slot(), nullptr);
        clockwise = !clockwise;
    }
    opsRate(state, 10.0 * kOpsBenchSide * kOpsBenchSide);
}
BENCHMARK(BM_PaintManagerSimpleRotateLayerStack)->Unit(benchmark::kMillisecond);

void BM_LayerStackGetLayerImage(benchmark::State& state)
{
    OpsBenchCanvas canvas(1);
    // The handle must name the current layer, since topRow supplies the expected pixels.
    void* handle = canvas.stack()->GetLayerHandle(1);
    {
        int x = 0, y = 0;
        // Both arguments expect the same pixels: an opaque layer lets no background show through.
        aw::Reference<ilSmartImage> image = canvas.stack()->GetLayerImage(x, y, handle, state.range(0) != 0, false,
                                                                          false);
        const std::vector<std::uint32_t> expected = canvas.topRow(2000);
        std::vector<std::uint32_t> row(expected.size());
        // The empty test comes before the read because row takes its size from expected, and a
        // full-width read would overrun an empty buffer.
        if (!image || expected.empty() ||
            image->getTile3D(-x, 2000 - y, 0, kOpsBenchSide, 1, 1, row.data()) != ilStatusOK || row != expected) {
            state.SkipWithError("the layer image does not hold the layer's pixels");
            return;
        }
    }
    // The reference is dropped at the end of each iteration, so releasing the image is timed too.
    for (auto _ : state) {
        int x = 0, y = 0;
        aw::Reference<ilSmartImage> image = canvas.stack()->GetLayerImage(x, y, handle, state.range(0) != 0, false,
                                                                          false);
        benchmark::DoNotOptimize(image.get());
    }
    opsRate(state, double(kOpsBenchSide) * kOpsBenchSide);
    state.SetLabel(state.range(0) ? "with background" : "plain");
}
BENCHMARK(BM_LayerStackGetLayerImage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LayerStackColorAdjust(benchmark::State& state)
{
    OpsBenchCanvas canvas(1);
    ColorAdjustParm parm;
    parm.SetAdjustType(ColorAdjustParm::eInvert);
    aw::Reference<ImageAnalysisData> analysis;
    {
        const std::vector<std::uint32_t> before = canvas.topRow(3000);
        canvas.stack()->ColorAdjust(Layer::sHandleFromId(Layer::kCurrentLayer), &parm, analysis);
        const std::vector<std::uint32_t> inverted = canvas.topRow(3000);
        // Equal sizes are required first, because the loop indexes both rows by the length of
        // before.
        bool ok = !before.empty() && inverted.size() == before.size();
        // For example, 0xFF336699 must become 0xFFCC9966: 51 turns into 204, 102 into 153, 153
        // into 102, and alpha stays 255.
        for (std::size_t i = 0; ok && i < before.size(); ++i)
            ok = inverted[i] == (before[i] ^ 0x00FFFFFFu); // opaque: each channel 255 - c
        // Runs even when the first check failed; both results are judged together below.
        canvas.stack()->ColorAdjust(Layer::sHandleFromId(Layer::kCurrentLayer), &parm, analysis);
        if (!ok || canvas.topRow(3000) != before) {
            state.SkipWithError("the inversion does not invert the layer, or twice does not give it back");
            return;
        }
    }
    for (auto _ : state)
        canvas.stack()->ColorAdjust(Layer::sHandleFromId(Layer::kCurrentLayer), &parm, analysis);
    opsRate(state, double(kOpsBenchSide) * kOpsBenchSide);
    state.SetLabel("invert");
}
BENCHMARK(BM_LayerStackColorAdjust)->Unit(benchmark::kMillisecond);

} // namespace
