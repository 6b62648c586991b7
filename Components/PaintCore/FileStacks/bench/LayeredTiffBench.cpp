// The layered TIFF format at document size: saving and opening a 4000 by 3000 canvas of 10 full
// layers (time per save or open, the file's size and the process's peak resident memory as
// counters), and the logical sort of 10000 file names of the next and previous file commands.

#include "LayeredBenchSupport.h"
#include "awFileSystemManager.h"
#include "awLayeredTiffIO.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace LayeredBenchSupport;

constexpr int kLayers = 10;

// Hides the support header's function of the same name, which is why the call inside is qualified.
// Both file benchmarks use this one path, so each has to remove the file before it ends.
std::string benchFile()
{
    return LayeredBenchSupport::benchFile("vqLayeredTiffBench.tif");
}

// kLayers full layers: gradients with a little noise, as painted layers compress.
int makeCanvas()
{
    // The fixed seed 11 gives the same pixels on every call, so the save and the open benchmark
    // work on equal canvases.
    return LayeredBenchSupport::makeCanvas(kLayers, 11, [](int x, int y, int l, std::mt19937& random) {
        // Alpha runs from 160 to 223, and each colour is taken modulo a + 1 so that it never
        // exceeds alpha, as premultiplied pixels require. At x = 100, y = 50, l = 2 the sum 212 &
        // 63 is 20, so alpha is 180, green is 3 + 18 = 21 and red is 6 plus a noise of 0 to 7.
        const std::uint32_t a = 160u + ((x + y + l * 31) & 63u);
        const std::uint32_t r = ((x >> 4) + (random() & 7u)) % (a + 1);
        const std::uint32_t g = ((y >> 4) + l * 9) % (a + 1);
        return r | g << 8 | ((r ^ g) % (a + 1)) << 16 | a << 24;
    });
}

// FNV-1a of every layer's pixels, bottom to top: what a save must keep and an open bring back.
std::vector<std::uint64_t> layerHashes(int slot)
{
    std::vector<std::uint64_t> hashes;
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    std::vector<std::uint32_t> row(kWidth);
    for (int i = 0; stack && i < stack->GetLayerCount(); ++i) {
        Layer* layer = stack->GetLayerFromIndex(i);
        ilImage* image = layer ? layer->GetImage() : nullptr;
        // A layer without an image adds no hash, so the result can be shorter than the layer
        // count.
        if (!image)
            continue;
        std::uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < kHeight; ++y) {
            // One unreadable row discards all hashes; the caller takes an empty result as a
            // failure.
            if (image->getTile3D(0, y, 0, kWidth, 1, 1, row.data()) != ilStatusOK)
                return {};
            const auto* bytes = reinterpret_cast<const unsigned char*>(row.data());
            for (std::size_t k = 0; k < row.size() * 4; ++k) {
                h ^= bytes[k];
                h *= 1099511628211ull;
            }
        }
        hashes.push_back(h);
    }
    return hashes;
}

// Checked once before timing: the saved file opens to the layers that were saved.
bool savedFileOpensToTheLayers(const awOS::Filename& name, int slot)
{
    ViewerParms parms;
    const int check = PaintCore.AddLayerStack(parms);
    bool loaded = false;
    // Both the return value and the loaded flag must report success before the layers are
    // compared.
    const bool opened = awLayeredTiffIO::Instance_()->openTiffImg(name, check, loaded, nullptr, nullptr) && loaded;
    const std::vector<std::uint64_t> saved = layerHashes(slot);
    // The test for empty matters because two failed reads would otherwise compare as equal.
    const bool same = opened && !saved.empty() && layerHashes(check) == saved;
    PaintCore.DeleteLayerStack(check);
    return same;
}

aw::Reference<ilSPMemoryImg> makeComposite()
{
    // The product wraps at 32 bits, and the mask holds each colour to 0 to 63 under an alpha of
    // 255. For i = 1 the product is 0x9E3779B1, shifted 0x9E3779, masked 0x1E3739, so the pixel is
    // 0xFF1E3739.
    return LayeredBenchSupport::makeComposite(
        [](int i) { return 0xFF000000u | static_cast<std::uint32_t>(i * 2654435761u >> 8 & 0x3F3F3Fu); });
}

void BM_LayeredTiffSave(benchmark::State& state)
{
    const int slot = makeCanvas();
    aw::Reference<ilSPMemoryImg> composite = makeComposite();
    const std::string file = benchFile();
    const awOS::Filename name(awString::IString(file.c_str(), awString::eUTF8));
    // This save runs outside the timing and leaves the file that the timed saves then write again
    // under the same name.
    if (!awLayeredTiffIO::Instance_()->saveTiffImg(*composite, name, slot, nullptr, nullptr) ||
        !savedFileOpensToTheLayers(name, slot)) {
        state.SkipWithError("the saved file does not open to the layers saved");
        PaintCore.DeleteLayerStack(slot);
        std::filesystem::remove(file);
        return;
    }
    for (auto _ : state)
        if (!awLayeredTiffIO::Instance_()->saveTiffImg(*composite, name, slot, nullptr, nullptr))
            state.SkipWithError("the save failed");
    // Needs the file and the slot still in place, since it reads the file's size before removing
    // both. The peak memory is the process's high-water mark, so it also covers building the
    // canvas and the check.
    finishFileBench(state, file, slot);
}
BENCHMARK(BM_LayeredTiffSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LayeredTiffOpen(benchmark::State& state)
{
    const int source = makeCanvas();
    const std::string file = benchFile();
    const awOS::Filename name(awString::IString(file.c_str(), awString::eUTF8));
    {
        // The inner block drops this reference to the composite before the opens are timed.
        aw::Reference<ilSPMemoryImg> composite = makeComposite();
        if (!awLayeredTiffIO::Instance_()->saveTiffImg(*composite, name, source, nullptr, nullptr) ||
            !savedFileOpensToTheLayers(name, source)) {
            state.SkipWithError("the file does not open to the layers saved");
            PaintCore.DeleteLayerStack(source);
            std::filesystem::remove(file);
            return;
        }
    }
    // The source canvas goes before the target slot is made, so the timed opens don't run beside
    // it.
    PaintCore.DeleteLayerStack(source);
    ViewerParms parms;
    const int target = PaintCore.AddLayerStack(parms);
    for (auto _ : state) {
        // Reset for each open, so that a true left by an earlier one can't hide a failure. All
        // opens go into the same target slot.
        bool loaded = false;
        if (!awLayeredTiffIO::Instance_()->openTiffImg(name, target, loaded, nullptr, nullptr) || !loaded)
            state.SkipWithError("the open failed");
    }
    finishFileBench(state, file, target);
}
BENCHMARK(BM_LayeredTiffOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SortFileNames(benchmark::State& state)
{
    std::vector<awOS::Filename> names;
    std::mt19937 random(5);
    for (int i = 0; i < 10000; ++i) {
        // The first number has no padding, so plain text order would put 10 before 9, which is
        // what the logical sort must avoid. The longest name has 28 characters and fits the
        // buffer.
        char text[64];
        std::snprintf(text, sizeof text, "/pictures/%s %u-%03u.tif", (random() & 1) ? "Sketch" : "sketch",
                      static_cast<unsigned>(random() % 500), static_cast<unsigned>(random() % 1000));
        names.emplace_back(awString::IString(text, awString::eUTF8));
    }
    {
        // Checked once before timing: the sort keeps every name and puts numbers in their
        // logical order ("Sketch 9-..." before "Sketch 10-...").
        std::list<awOS::Filename> list(names.begin(), names.end());
        list.emplace_back(awString::IString("/pictures/Sketch 10-000.tif", awString::eUTF8));
        list.emplace_back(awString::IString("/pictures/Sketch 9-000.tif", awString::eUTF8));
        awFileSystemManager::sortFileNameList(list);
        std::vector<std::string> sorted;
        for (const awOS::Filename& f : list)
            sorted.push_back(f.path().asUTF8());
        const auto nine = std::find(sorted.begin(), sorted.end(), "/pictures/Sketch 9-000.tif");
        const auto ten = std::find(sorted.begin(), sorted.end(), "/pictures/Sketch 10-000.tif");
        // The size includes the two names added above. The end tests come before the comparison of
        // positions, so a missing name fails by itself.
        if (list.size() != names.size() + 2 || nine == sorted.end() || ten == sorted.end() || nine > ten) {
            state.SkipWithError("the names are not in their logical order");
            return;
        }
    }
    for (auto _ : state) {
        // The sort works in place, so each pass needs a fresh unsorted copy; the time reported
        // includes making it.
        std::list<awOS::Filename> list(names.begin(), names.end());
        awFileSystemManager::sortFileNameList(list);
        benchmark::DoNotOptimize(list.front());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SortFileNames)->Unit(benchmark::kMillisecond);

} // namespace
