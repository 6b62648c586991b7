// The layered TIFF format at document size: saving and opening a 4000 by 3000 canvas of 10 full
// layers (time per save or open, the file's size and the process's peak resident memory as
// counters), and the logical sort of 10000 file names of the next and previous file commands.

#include "Layer.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "awFileSystemManager.h"
#include "awLayeredTiffIO.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// At 4 bytes per pixel one layer is 48,000,000 bytes, and the ten together 480,000,000.
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr int kLayers = 10;

// Linux gives ru_maxrss in kilobytes, hence the 1024. It is a high-water mark that never falls, so
// the figure also covers building the canvas and whatever benchmark ran earlier in the same
// process.
double peakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

std::string benchFile()
{
    return (std::filesystem::temp_directory_path() / "vqLayeredTiffBench.tif").string();
}

// A canvas slot of kLayers full layers: gradients with a little noise, as painted layers compress.
int makeCanvas()
{
    PaintCore.SuspendUndo(true);
    ViewerParms parms;
    const int slot = PaintCore.AddLayerStack(parms);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    // The fixed seed gives the same noise in every run, so file sizes can be compared between
    // runs.
    std::mt19937 random(11);
    std::vector<std::uint32_t> row(kWidth);
    for (int l = 0; l < kLayers; ++l) {
        aw::Reference<ilSmartImage> image(new ilSmartImage(ilPixel(ilUChar, 4)));
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Alpha runs from 160 to 223. Each colour is then taken modulo a + 1, which keeps
                // it at or below alpha as premultiplied pixels require: with alpha 160 the largest
                // colour is 160.
                const std::uint32_t a = 160u + ((x + y + l * 31) & 63u);
                const std::uint32_t r = ((x >> 4) + (random() & 7u)) % (a + 1);
                const std::uint32_t g = ((y >> 4) + l * 9) % (a + 1);
                row[static_cast<std::size_t>(x)] = r | g << 8 | ((r ^ g) % (a + 1)) << 16 | a << 24;
            }
            (void)image->setTile3D(0, y, 0, kWidth, 1, 1, row.data());
        }
        aw::Reference<Layer> layer(new Layer(image.get(), nullptr, false, false, eLayerFlagsNew, 0, 0));
        stack->AddLayer(layer.get(), -2, false);
    }
    // The slot stays in PaintCore until the caller deletes it.
    return slot;
}

aw::Reference<ilSPMemoryImg> makeComposite()
{
    aw::Reference<ilSPMemoryImg> composite(new ilSPMemoryImg(ilSize(kWidth, kHeight, 1, 4), ilUChar, ilInterleaved));
    auto* p = static_cast<std::uint32_t*>(composite->getDataPtr());
    // The multiplication wraps at 32 bits and scatters the values; the mask limits each colour to
    // 0 to 63 under full alpha. For i = 1 the product 0x9E3779B1 becomes 0x9E3779 after the shift,
    // and the pixel is 0xFF1E3739.
    for (int i = 0; i < kWidth * kHeight; ++i)
        p[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8 & 0x3F3F3Fu);
    return composite;
}

// Canvas and composite are built before the loop, so only the saves are timed. Each pass writes to
// the same path, and the size is read from the last file written.
void BM_LayeredTiffSave(benchmark::State& state)
{
    const int slot = makeCanvas();
    aw::Reference<ilSPMemoryImg> composite = makeComposite();
    const std::string file = benchFile();
    const awOS::Filename name(awString::IString(file.c_str(), awString::eUTF8));
    for (auto _ : state)
        if (!awLayeredTiffIO::Instance_()->saveTiffImg(*composite, name, slot, nullptr, nullptr))
            state.SkipWithError("the save failed");
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    state.counters["peak_rss_bytes"] = peakResidentBytes();
    PaintCore.DeleteLayerStack(slot);
    std::filesystem::remove(file);
}
BENCHMARK(BM_LayeredTiffSave)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saves one file first, then times opening it again and again into a single target slot.
void BM_LayeredTiffOpen(benchmark::State& state)
{
    const int source = makeCanvas();
    const std::string file = benchFile();
    const awOS::Filename name(awString::IString(file.c_str(), awString::eUTF8));
    {
        // The inner block drops this reference to the composite before the timed opens begin.
        aw::Reference<ilSPMemoryImg> composite = makeComposite();
        if (!awLayeredTiffIO::Instance_()->saveTiffImg(*composite, name, source, nullptr, nullptr))
            state.SkipWithError("the save failed");
    }
    PaintCore.DeleteLayerStack(source);
    ViewerParms parms;
    const int target = PaintCore.AddLayerStack(parms);
    for (auto _ : state) {
        bool loaded = false;
        // Success alone is not enough: loaded must be set too, or the pass would not have measured
        // the reading of layers.
        if (!awLayeredTiffIO::Instance_()->openTiffImg(name, target, loaded, nullptr, nullptr) || !loaded)
            state.SkipWithError("the open failed");
    }
    state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file));
    state.counters["peak_rss_bytes"] = peakResidentBytes();
    PaintCore.DeleteLayerStack(target);
    std::filesystem::remove(file);
}
BENCHMARK(BM_LayeredTiffOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

// The names differ in case, in numbers of one to three digits without padding, and in a padded
// second number, as in "Sketch 42-007.tif" beside "sketch 7-120.tif". The fixed seed repeats the
// same list in each run.
void BM_SortFileNames(benchmark::State& state)
{
    std::vector<awOS::Filename> names;
    std::mt19937 random(5);
    for (int i = 0; i < 10000; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "/pictures/%s %u-%03u.tif", (random() & 1) ? "Sketch" : "sketch",
                      static_cast<unsigned>(random() % 500), static_cast<unsigned>(random() % 1000));
        names.emplace_back(awString::IString(text, awString::eUTF8));
    }
    for (auto _ : state) {
        // Sorting works in place, so each pass needs a fresh unsorted copy; making that copy is
        // part of the measured time.
        std::list<awOS::Filename> list(names.begin(), names.end());
        awFileSystemManager::sortFileNameList(list);
        benchmark::DoNotOptimize(list.front());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SortFileNames)->Unit(benchmark::kMillisecond);

} // namespace
