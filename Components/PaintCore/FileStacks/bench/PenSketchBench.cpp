// Pen sketches: parsing a WPI file of 200,000 points and importing it onto a 1000 by 800 canvas
// on the engine's fake host (points a second; the model's bytes a point as a counter).

#include "FakePaintHost.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PenSketch/Tests/WpiBytes.h"
#include "PenSketch/VuvaWpi.h"
#include "PenSketch/awTarvexImporter.h"
#include "ViewerParms.h"
#include "awOSFilename.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// 4 layers of 100 strokes of 500 points.
constexpr int kSketchLayers = 4, kSketchStrokes = 100, kSketchPoints = 500;
// 4 x 100 x 500 = 200,000 points, the factor that turns iterations into points for both
// benchmarks.
constexpr double kSketchPointCount = double(kSketchLayers) * kSketchStrokes * kSketchPoints;

// The first call writes the sketch and later calls return the same path, so both benchmarks read
// one file. The process id in the name keeps concurrent runs apart.
const std::string& sketchFile()
{
    static const std::string path = [] {
        const std::string p = "/tmp/vq-bench-sketch-" + std::to_string(getpid()) + ".wpi";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(p, std::ios::binary) << WpiBytes::sketch(kSketchLayers, kSketchStrokes, kSketchPoints);
        // An atexit handler is a plain function and can't capture p, so it builds the name again;
        // the two expressions must stay alike.
        std::atexit([] { std::remove(("/tmp/vq-bench-sketch-" + std::to_string(getpid()) + ".wpi").c_str()); });
        return p;
    }();
    return path;
}

void BM_WpiParse(benchmark::State& state)
{
    for (auto _ : state) {
        // A new parser for each pass, so no pass reuses an earlier document.
        Vuva::WpiParser parser(sketchFile().c_str());
        benchmark::DoNotOptimize(parser.document()->elements.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(double(state.iterations()) * kSketchPointCount));
    // What a point costs in the model, as its stroke holds it.
    state.counters["model_bytes_per_point"] = double(sizeof(Vuva::Point));
}
BENCHMARK(BM_WpiParse)->Unit(benchmark::kMillisecond);

void BM_WpiImport(benchmark::State& state)
{
    FakePaintHost& host = FakePaintHost::sInstall();
    PaintCore.InitPaintManager();
    host.setDefaultViewerSize(1000, 800);
    // Keeps the previous undo setting, which is put back after the loop.
    const bool undo = PaintCore.SuspendUndo(true);
    for (auto _ : state) {
        // Making and deleting the canvas stay outside the timing, leaving only the import and its
        // small argument objects.
        state.PauseTiming();
        const int slot = PaintCore.AddLayerStack(ViewerParms());
        PaintCore.GetLayerStack(slot)->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0,
                                                false);
        state.ResumeTiming();
        awString::CString kind("WPI");
        awTarvexImporter().openTarvexFile(awOS::Filename(awString::IString(sketchFile().c_str(), awString::eUTF8)), slot, kind, 1.0f,
                                          0.0f);
        state.PauseTiming();
        // The viewer is fetched while the slot still exists, then released once the layer stack is
        // gone.
        void* viewer = PaintCore.GetViewer(slot);
        PaintCore.DeleteLayerStack(slot);
        host.table().UnReferenceViewer(viewer);
        state.ResumeTiming();
    }
    PaintCore.SuspendUndo(undo);
    // With the two iterations set below, this reports 400,000 points.
    state.SetItemsProcessed(static_cast<std::int64_t>(double(state.iterations()) * kSketchPointCount));
}
BENCHMARK(BM_WpiImport)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
