// A document save end to end: a 4000 by 3000 canvas of 10 full layers composited, written as
// layered TIFF on the background worker through a temporary file and put in place, with the
// main thread waiting in the job runner (time per save, the file's size and the process's peak
// resident memory as counters); and the device save of the same canvas as QVX at the largest
// device size (1536 by 2048, 4 layers: each layer turned, scaled and the top ones merged).

#include "FakePaintHost.h"
#include "PaintManager.h"
#include "TpDocumentManager.h"
#include "TpSketchDocument.h"
#include "ViewerParms.h"
#include "awUserPreference.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kLayers = 10;

double peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// kLayers full layers added through the engine as a document's open adds them: each a copy of
// one picture of soft diagonal bands with a little noise, shifted per layer.
int makeDocumentCanvas()
{
    PaintCore.SuspendUndo(true);
    ViewerParms parms;
    const int slot = PaintCore.AddLayerStack(parms);
    aw::Reference<ilSPMemoryImg> picture(new ilSPMemoryImg(ilSize(kWidth, kHeight, 1, 4), ilUChar, ilInterleaved));
    auto* pixels = static_cast<std::uint32_t*>(picture->getDataPtr());
    std::minstd_rand noise(17);
    for (int l = 0; l < kLayers; ++l) {
        for (int i = 0; i < kWidth * kHeight; ++i) {
            const int band = ((i % kWidth) + (i / kWidth) + l * 97) / 8;
            const std::uint32_t alpha = 128u + static_cast<std::uint32_t>(band & 127);
            const std::uint32_t red = static_cast<std::uint32_t>((band * 3 + static_cast<int>(noise() & 3u)) & 255) % (alpha + 1);
            pixels[i] = red | (static_cast<std::uint32_t>(l * 20) % (alpha + 1)) << 8 | alpha << 24;
        }
        PaintCore.AddLayer(picture.get(), nullptr, false, true, false, slot, false, 0, 0, -2, false, false, true);
    }
    return slot;
}

// Saves the canvas as `name` in a folder of its own, with "Save for iOS Resolution" at
// deviceSetting (4: no device save). The device save fits the canvas's bounds, which come from a
// viewer of the canvas's size: the engine's stand-in host makes one.
void saveDocument(benchmark::State& state, const char* name, int deviceSetting)
{
    if (deviceSetting != 4)
        FakePaintHost::sInstall().setDefaultViewerSize(kWidth, kHeight);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vqDocumentSaveBench";
    std::filesystem::create_directories(folder);
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", folder.c_str(), 1);
    const int slot = makeDocumentCanvas();
    TpSketchDocument* document = TpDocumentManager::theOne()->createNewSketchDocument();
    *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = deviceSetting;
    const std::string file = (folder / name).string();
    const awString::IString path(file.c_str(), awString::eUTF8);
    for (auto _ : state) {
        document->setDirty(true);
        if (!document->saveAs(path))
            state.SkipWithError("the save failed");
    }
    if (!std::filesystem::exists(file))
        return;
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    state.counters["peak_rss_bytes"] = peakResidentBytes();
    *awUserPreferenceInt::sCreate(L"Save for iOS Resolution", 4) = 4;
    TpDocumentManager::theOne()->releaseSketchDocument(document);
    void* viewer = PaintCore.GetViewer(slot);
    PaintCore.DeleteLayerStack(slot);
    if (deviceSetting != 4 && viewer)
        FakePaintHost::sGet().table().UnReferenceViewer(viewer);
    std::filesystem::remove_all(folder);
}

void BM_DocumentSave(benchmark::State& state)
{
    saveDocument(state, "drawing.tif", 4);
}
BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DeviceSave(benchmark::State& state)
{
    saveDocument(state, "device.qvx", 3);
}
BENCHMARK(BM_DeviceSave)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
