// The brush preview painter's cost per preview, with the real engine, at the pane's size
// (306 x 118) and at its double-resolution size (612 x 236): a hard round brush of radius 40 (one
// point per pixel column), a smear brush (720 points), the flood-fill preview (outline,
// scribbles, fill), the sharpen preview, the single dab at scales 1 and 2, the brush pane's copy
// of its preview canvas into the image it hands its representation (updateRepImage), and "a page
// of 30 icons": the first 30 brushes of the factory library made current and previewed in turn.
// The engine paints with helper threads: the CPU column is the whole process's.

#include "TpPreviewGenerator.h"

#include "TpBrush.h"
#include "TpBrushPreviewLayout.h"
#include "TpBrushPresetEngine.h"
#include "TpBrushPresets.h"
#include "TpEngineTimers.h"
#include "TpHostCallbacks.h"
#include "TpMemoryCanvasView.h"

#include "PaintManager.h"
#include "ViewerParms.h"
#include "awUIImage.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

double s_previewBenchNow = 0.0;
double previewBenchClock() { return s_previewBenchNow; }

// A drawing in a 1600 x 1200 view, a preview stack of w x h, and the factory library.
struct PreviewBench {
    PreviewBench(int w, int h)
    {
        PntCallBackInitialize();
        PaintCore.InitPaintManager();
        TpEngineTimers::sInstallTimeSource(&previewBenchClock);
        view = std::make_unique<TpMemoryCanvasView>(1600, 1200);
        ok = view->createCanvas();
        document = PaintCore.GetCurrentLayerStack();
        ViewerParms parms;
        parms.viewerImage = aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(w, h, 1, 4), ilUChar, ilInterleaved));
        const bool suspended = PaintCore.SuspendUndo(true);
        preview = PaintCore.AddLayerStack(parms);
        ok = ok && preview >= 0;
        if (preview >= 0) {
            (void)PaintCore.AddLayer(nullptr, nullptr, false, true, true, -2, false, 0, 0, -2, true, false, true);
            PaintCore.ClearCurrentLayer(-2);
        }
        PaintCore.SetCurrentLayerStack(document);
        PaintCore.SuspendUndo(suspended);
        TpBrushPresets::theOne()->reset();
        generator = std::make_unique<TpPreviewGenerator>(w, h, preview);
    }
    ~PreviewBench()
    {
        generator.reset();
        const bool suspended = PaintCore.SuspendUndo(true);
        if (preview >= 0)
            PaintCore.DeleteLayerStack(preview);
        if (view && view->layerStackHandle() >= 0)
            PaintCore.DeleteLayerStack(view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
        view.reset();
        PaintCore.StopTimers();
        TpEngineTimers::sTable().clear();
        TpEngineTimers::sInstallTimeSource(nullptr);
    }
    // A user brush of the media type with the edits, made current.
    bool use(awBrushPreset::eMediaType type, void (*edit)(awBrushPreset&))
    {
        awBrushPreset values = TpBrushPresetEngine::brushDefaultForMediaType(type);
        if (edit)
            edit(values);
        int group = 0;
        std::uint32_t id = 0;
        return TpBrushPresets::theOne()->addGroup(awString::IString(L"Bench"), group, true) &&
               TpBrushPresets::theOne()->createBrush(group, values, values, id, false, false, awString::IString()) &&
               TpBrush::SetAndEnqueueBrush(id);
    }

    std::unique_ptr<TpMemoryCanvasView> view;
    std::unique_ptr<TpPreviewGenerator> generator;
    int document = -1;
    int preview = -1;
    bool ok = false;
};

void hardRound(awBrushPreset& p)
{
    p.minRadius = 40.0f;
    p.maxRadius = 40.0f;
    p.smear = false;
}

void smear(awBrushPreset& p)
{
    p.smear = true;
    p.maxRadius = 30.0f;
}

void runPreview(benchmark::State& state, awBrushPreset::eMediaType type, void (*edit)(awBrushPreset&), int dabScale)
{
    const int scale = static_cast<int>(state.range(0));
    PreviewBench bench(306 * scale, 118 * scale);
    if (!bench.ok || !bench.use(type, edit)) {
        state.SkipWithError("no preview canvas");
        return;
    }
    for (auto _ : state) {
        if (dabScale > 0)
            bench.generator->generateStrokePreview(dabScale);
        else
            bench.generator->generatePreview();
    }
    state.SetLabel(std::to_string(306 * scale) + " x " + std::to_string(118 * scale));
}

void BM_PreviewHardRound40(benchmark::State& state) { runPreview(state, awBrushPreset::eBrush, &hardRound, 0); }
void BM_PreviewSmear(benchmark::State& state) { runPreview(state, awBrushPreset::eSmear, &smear, 0); }
void BM_PreviewFloodFill(benchmark::State& state) { runPreview(state, awBrushPreset::eFloodFill, nullptr, 0); }
void BM_PreviewSharpen(benchmark::State& state) { runPreview(state, awBrushPreset::eSharpen, nullptr, 0); }
void BM_PreviewSingleDab(benchmark::State& state)
{
    runPreview(state, awBrushPreset::eBrush, &hardRound, static_cast<int>(state.range(0)));
}

// "A page of 30 icons": the first 30 brushes of the library, each made current and previewed.
void BM_PreviewPageOf30(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    PreviewBench bench(306 * scale, 118 * scale);
    std::vector<std::uint32_t> ids;
    TpBrushPresets* store = TpBrushPresets::theOne();
    for (int g = 0; g < store->getGroupCount() && ids.size() < 30; ++g)
        for (int i = 0; i < store->getBrushCount(g) && ids.size() < 30; ++i)
            ids.push_back(store->getId(g, i));
    if (!bench.ok || ids.size() < 30) {
        state.SkipWithError("no preview canvas");
        return;
    }
    for (auto _ : state)
        for (std::uint32_t id : ids) {
            (void)TpBrush::SetAndEnqueueBrush(id);
            bench.generator->generatePreview();
        }
    state.SetLabel("30 previews at " + std::to_string(306 * scale) + " x " + std::to_string(118 * scale));
}

// A toolkit window of which only the scale factor is read.
class PreviewBenchWindow final : public awUI::Window {
public:
    void realizeWindow() override {}
};

// The pane's copy of its canvas (the stack's composite) into a new image for its representation.
void BM_PreviewRepImageCopy(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    PreviewBench bench(16, 16);
    if (!bench.ok) {
        state.SkipWithError("no drawing");
        return;
    }
    TpBrushPreviewLayout layout(306, 118);
    PreviewBenchWindow window;
    window.setScaleFactor(static_cast<float>(scale));
    awUI::WindowUpdateContext context(&window, nullptr);
    (void)layout.onUpdate(&context);
    if (layout.layerStack() < 0 || layout.itemRep()->image() == nullptr) {
        state.SkipWithError("no preview canvas");
        return;
    }
    for (auto _ : state)
        layout.updateRepImage();
    state.SetLabel(std::to_string(layout.pixelWidth()) + " x " + std::to_string(layout.pixelHeight()));
}

} // namespace

BENCHMARK(BM_PreviewHardRound40)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PreviewSmear)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PreviewFloodFill)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PreviewSharpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PreviewSingleDab)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PreviewRepImageCopy)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PreviewPageOf30)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
