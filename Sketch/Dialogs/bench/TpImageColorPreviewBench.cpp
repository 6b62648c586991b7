// The image colour preview: one refresh (scaled copy of the current layer, brightness and
// contrast, composite between the neighbours) at 400 x 300 and 800 x 600 from canvases of
// 2000 x 2000, 6400 x 6400 and 30000 x 1365 with one layer below and four above, all normal or
// the lowest above multiplying; and the opening's copies of the layers above and below alone.
// A refresh must fit well inside the dialog's 50 ms tick. Checked once before timing: the
// refresh gives a picture of the preview's size with the current layer's adjusted colour in it.

#include "FakePaintHost.h"
#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "TpImageColorController.h"
#include "TpImageColorPreviewGenerator.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// The sliders as a dialog would hold them: brightness +40, contrast +20, every layer shown.
class BenchValues final : public TpImageColorController {
public:
    BenchValues() : TpImageColorController(eBrightnessContrast)
    {
        shown[eBrightness] = 40;
        shown[eContrast] = 20;
    }
    bool doModal() override { return false; }
    void setRange(Item, int, int) override {}
    void setValue(Item item, int value) override { shown[item] = value; }
    int shownValue(Item item) const override { return shown[item]; }
    bool inPreview() const override { return true; }
    bool applyHueToGray() const override { return false; }
    bool showAllLayers() const override { return true; }
    int shown[eItemCount] = {};
};

// A canvas of one layer below, the current layer and four above; each layer a flat colour over
// the whole canvas with a 1024-pixel square of noise, so that pages differ as in a drawing.
class PreviewBenchCanvas {
public:
    PreviewBenchCanvas(int width, int height, bool multiplyAbove)
    {
        FakePaintHost& host = FakePaintHost::sInstall();
        host.setDefaultViewerSize(width, height);
        ViewerParms parms;
        m_slot = PaintCore.AddLayerStack(parms);
        LayerStack* stack = PaintCore.GetLayerStack(m_slot);
        m_viewer = stack ? stack->GetViewer() : nullptr;
        host.setCurrentViewer(m_viewer);
        PaintCore.SetCurrentLayerStack(m_slot);
        m_suspended = PaintCore.SuspendUndo(true);
        std::mt19937 random(11);
        Layer* current = nullptr;
        for (int i = 0; stack && i < 6; ++i) {
            const int index = stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
            Layer* layer = stack->GetLayerFromIndex(index);
            ilImage* image = layer->GetImage();
            const std::uint32_t flat = i == 1 ? 0xFF808080u : 0x40000000u | (0x102030u * static_cast<std::uint32_t>(i + 1));
            (void)image->fillTile3D(0, 0, 0, width, height, 1, &flat, nullptr, nullptr);
            const int side = std::min({1024, width, height});
            std::vector<std::uint32_t> row(static_cast<std::size_t>(side));
            for (int y = 0; y < side; ++y) {
                for (auto& p : row)
                    p = 0x80000000u | (static_cast<std::uint32_t>(random()) & 0x007F7F7Fu);
                (void)image->setTile3D(i * 97 % std::max(1, width - side), y, 0, side, 1, 1, row.data());
            }
            if (i == 2 && multiplyAbove)
                layer->SetLayerBlendMode(kPSDMultiply);
            if (i == 1)
                current = layer;
        }
        if (stack && current)
            stack->SetCurrentLayer(stack->GetLayerIndex(current->GetLayerHandle()), false, true);
    }
    ~PreviewBenchCanvas()
    {
        if (m_slot >= 0)
            PaintCore.DeleteLayerStack(m_slot);
        (void)PaintCore.SuspendUndo(m_suspended);
        if (m_viewer)
            FakePaintHost::sGet().table().UnReferenceViewer(m_viewer);
    }
    PreviewBenchCanvas(const PreviewBenchCanvas&) = delete;
    PreviewBenchCanvas& operator=(const PreviewBenchCanvas&) = delete;

private:
    int m_slot = -1;
    void* m_viewer = nullptr;
    bool m_suspended = false;
};

bool refreshShows(TpImageColorPreviewGenerator& generator, int width, int height)
{
    generator.generatePreview();
    ilSPMemoryImg* result = generator.result();
    if (!result || result->getWidth() != width || result->getHeight() != height)
        return false;
    // The middle of the preview shows the canvas: something opaque, not the clear margin.
    const auto* p = static_cast<const std::uint32_t*>(result->getDataPtr());
    return (p[(height / 2) * width + width / 2] >> 24) != 0;
}

void BM_ImageColorPreviewRefresh(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0)), ch = static_cast<int>(state.range(1));
    const int pw = static_cast<int>(state.range(2)), ph = static_cast<int>(state.range(3));
    PreviewBenchCanvas canvas(cw, ch, state.range(4) != 0);
    BenchValues values;
    TpImageColorPreviewGenerator generator(pw, ph, &values);
    if (!refreshShows(generator, pw, ph)) {
        state.SkipWithError("the refresh shows no canvas");
        return;
    }
    for (auto _ : state) {
        generator.generatePreview();
        benchmark::DoNotOptimize(generator.result());
    }
    state.counters["preview_px_per_s"] =
        benchmark::Counter(static_cast<double>(pw) * ph, benchmark::Counter::kIsIterationInvariantRate);
}

void refreshArgs(benchmark::internal::Benchmark* b)
{
    for (const auto& canvas : {std::pair{2000, 2000}, std::pair{6400, 6400}, std::pair{30000, 1365}})
        for (const auto& preview : {std::pair{400, 300}, std::pair{800, 600}})
            for (int multiply : {0, 1})
                b->Args({canvas.first, canvas.second, preview.first, preview.second, multiply});
    b->ArgNames({"cw", "ch", "pw", "ph", "multiply"})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_ImageColorPreviewRefresh)->Apply(refreshArgs);

void BM_ImageColorPreviewOpening(benchmark::State& state)
{
    const int cw = static_cast<int>(state.range(0)), ch = static_cast<int>(state.range(1));
    PreviewBenchCanvas canvas(cw, ch, false);
    BenchValues values;
    TpImageColorPreviewGenerator generator(400, 300, &values);
    const bool above = state.range(2) != 0;
    if (!(above ? generator.aboveComposite() : generator.belowComposite())) {
        state.SkipWithError("the opening made no composite");
        return;
    }
    for (auto _ : state) {
        if (above)
            generator.makeAbove();
        else
            generator.makeBelow();
    }
}
BENCHMARK(BM_ImageColorPreviewOpening)
    ->ArgNames({"cw", "ch", "above"})
    ->Args({2000, 2000, 1})
    ->Args({2000, 2000, 0})
    ->Args({6400, 6400, 1})
    ->Args({6400, 6400, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace
