// Files of many small layers opened by each layered reader on the engine's fake host: a
// 32,767-layer TZD (the most the format can hold), an 8,192-layer PSD (the most the reader
// takes) and 10,000-layer WPI and InkML pen sketches (the most a pen sketch may hold), with
// half-size files beside them so that the growth shows, and the worst flood of all: PSD layers
// of the largest canvas, transparent and zip-packed (a few kilobytes each), as many as the
// reader decodes (time per open; the layer count, the pages realized and the process's peak
// resident memory as counters). Beside them the layered TIFF
// save of the opened TZD and PSD floods (what a headless open and save of them then costs).

#include "FakePaintHost.h"
#include "LayerStack.h"
#include "PCoreMemMgr.h"
#include "PSD/awPsdFileIO.h"
#include "PaintManager.h"
#include "SmartImageCache.h"
#include "PenSketch/awTarvexImporter.h"
#include "TZD/awTzdFileIO.h"
#include "awLayeredTiffIO.h"
#include "ilSPMemoryImg.h"
#include "Tests/LayerFloodFiles.h"
#include "ViewerParms.h"
#include "awOSFilename.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

enum Format { eTzd, ePsd, eWpi, eInkML, ePsdTransparent };

// The side of the canvas of the transparent PSD flood: the largest canvas's area.
constexpr int kTransparentSide = 6400;

std::string floodFile(Format format, int layers)
{
    static const char* const suffixes[] = {".tzd", ".psd", ".wpi", ".wac", ".psd"};
    const std::string path = "/tmp/vq-bench-flood-" + std::to_string(getpid()) + suffixes[format];
    std::ofstream out(path, std::ios::binary);
    switch (format) {
    case eTzd:
        out << LayerFloodFiles::tzd(layers);
        break;
    case ePsd:
        out << LayerFloodFiles::psd(layers);
        break;
    case eWpi:
        out << LayerFloodFiles::wpi(layers);
        break;
    case eInkML:
        out << LayerFloodFiles::inkml(layers);
        break;
    case ePsdTransparent:
        out << LayerFloodFiles::psdTransparent(layers, kTransparentSide);
        break;
    }
    return path;
}

// The engine on its fake host with a viewer of the floods' size, its page memory from the
// memory manager as in the program (without it every page is a system allocation, whose reuse
// and faults are not what the program pays). The manager stays for the rest of the process.
FakePaintHost& floodHost()
{
    FakePaintHost& host = FakePaintHost::sInstall();
    PCoreMemMgr::startup();
    PaintCore.InitPaintManager();
    host.setDefaultViewerSize(LayerFloodFiles::kSide, LayerFloodFiles::kSide);
    return host;
}

// A new current canvas of one layer, as a document starts.
int newFloodStack()
{
    const int slot = PaintCore.AddLayerStack(ViewerParms());
    PaintCore.SetCurrentLayerStack(slot);
    PaintCore.GetLayerStack(slot)->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
    return slot;
}

// Opens file into slot by its format's reader; false when the reader says it did not load.
bool openFlood(Format format, const awOS::Filename& file, int slot)
{
    bool loaded = true;
    ilSize size(0, 0, 1, 4);
    if (format == eTzd) {
        (void)awTzdFileIO().open(file, slot, loaded, size, nullptr, nullptr);
    } else if (format == ePsd || format == ePsdTransparent) {
        (void)awPsdFileIO().open(file, slot, loaded, size, nullptr, nullptr);
    } else {
        awString::CString kind(format == eWpi ? "WPI" : "WAC");
        (void)awTarvexImporter().openTarvexFile(file, slot, kind, 1.0f, 0.0f);
    }
    return loaded;
}

// Deletes the canvas of slot and lets its viewer go.
void deleteFloodStack(FakePaintHost& host, int slot)
{
    void* viewer = PaintCore.GetViewer(slot);
    PaintCore.DeleteLayerStack(slot);
    host.table().UnReferenceViewer(viewer);
}

void BM_LayerFloodOpen(benchmark::State& state)
{
    const auto format = static_cast<Format>(state.range(0));
    const int layers = static_cast<int>(state.range(1));
    FakePaintHost& host = floodHost();
    const bool undo = PaintCore.SuspendUndo(true);
    const std::string path = floodFile(format, layers);
    const awOS::Filename file(awString::IString(path.c_str(), awString::eUTF8));
    int opened = 0;
    SmartImageCache* cache = SmartImageCache::GetInstance();
    const int realizedBefore = cache->GetPagesRealized(), pageInsBefore = cache->GetPageIns(),
              swapWritesBefore = cache->GetSwapWrites();
    for (auto _ : state) {
        state.PauseTiming();
        const int slot = newFloodStack();
        state.ResumeTiming();
        const bool loaded = openFlood(format, file, slot);
        state.PauseTiming();
        opened = PaintCore.GetLayerCount(slot);
        if (!loaded || opened != layers)
            state.SkipWithError("the file did not open whole");
        deleteFloodStack(host, slot);
        state.ResumeTiming();
    }
    PaintCore.SuspendUndo(undo);
    std::remove(path.c_str());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["layers"] = opened;
    // The page work of the opens: pages given memory, read back from and written to the swap files.
    state.counters["pages_realized"] = cache->GetPagesRealized() - realizedBefore;
    state.counters["page_ins"] = cache->GetPageIns() - pageInsBefore;
    state.counters["swap_writes"] = cache->GetSwapWrites() - swapWritesBefore;
    state.counters["peak_rss_bytes"] = static_cast<double>(usage.ru_maxrss) * 1024.0;
}
BENCHMARK(BM_LayerFloodOpen)
    ->ArgNames({"format", "layers"})
    ->Args({eTzd, 16384})
    ->Args({eTzd, 32767})
    ->Args({ePsd, 4096})
    ->Args({ePsd, 8192})
    ->Args({eWpi, 5000})
    ->Args({eWpi, 10000})
    ->Args({eInkML, 5000})
    ->Args({eInkML, 10000})
    ->Args({ePsdTransparent, 16})
    ->Args({ePsdTransparent, 32})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The layered TIFF save of a flood opened from a TZD or PSD file (time per save).
void BM_LayerFloodSave(benchmark::State& state)
{
    const auto format = static_cast<Format>(state.range(0));
    const int layers = static_cast<int>(state.range(1));
    FakePaintHost& host = floodHost();
    const bool undo = PaintCore.SuspendUndo(true);
    const std::string path = floodFile(format, layers);
    const int slot = newFloodStack();
    if (!openFlood(format, awOS::Filename(awString::IString(path.c_str(), awString::eUTF8)), slot) ||
        PaintCore.GetLayerCount(slot) != layers)
        state.SkipWithError("the file did not open whole");
    std::remove(path.c_str());
    aw::Reference<ilSPMemoryImg> composite(
        new ilSPMemoryImg(ilSize(LayerFloodFiles::kSide, LayerFloodFiles::kSide, 1, 4), ilUChar, ilInterleaved));
    const std::string saved = path + ".tif";
    const awOS::Filename savedName(awString::IString(saved.c_str(), awString::eUTF8));
    for (auto _ : state)
        if (!awLayeredTiffIO::Instance_()->saveTiffImg(*composite, savedName, slot, nullptr, nullptr))
            state.SkipWithError("the save failed");
    std::remove(saved.c_str());
    deleteFloodStack(host, slot);
    PaintCore.SuspendUndo(undo);
    state.counters["layers"] = layers;
}
BENCHMARK(BM_LayerFloodSave)
    ->ArgNames({"format", "layers"})
    ->Args({eTzd, 16384})
    ->Args({eTzd, 32767})
    ->Args({ePsd, 8192})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
