// The PSD format at document size: saving and opening a 4000 by 3000 canvas of 10 full layers
// with PackBits (time per save or open, the file's size and the process's peak resident memory
// as counters), PackBits alone on flat and on noisy rows (bytes per second), and, in the same run,
// ImageMagick (Debian's /usr/bin/convert) reading and writing the same ten layers as an RLE PSD,
// timed beside ours.

#include "LayeredBenchSupport.h"
#include "PSD/awPhotoshopFileExporter.h"
#include "PSD/awPhotoshopFileImporter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace PsdBench {

using namespace LayeredBenchSupport;

constexpr int kLayers = 10;

// kLayers full layers: soft gradients with a little noise, as painted layers are.
int makeCanvas()
{
    return LayeredBenchSupport::makeCanvas(kLayers, 17, [](int x, int y, int l, std::mt19937& random) {
        const std::uint32_t a = (x / 64 + l) % 5 ? 255u : 128u + ((x + y) & 63u);
        const std::uint32_t r = ((x >> 5) + ((random() & 15u) == 0 ? 1u : 0u)) % (a + 1);
        const std::uint32_t g = ((y >> 5) + l * 9) % (a + 1);
        return r | g << 8 | (l * 20u % (a + 1)) << 16 | a << 24;
    });
}

aw::Reference<ilSPMemoryImg> makeComposite()
{
    return LayeredBenchSupport::makeComposite(
        [](int i) { return 0xFF000000u | static_cast<std::uint32_t>((i % kWidth) / 16 * 0x010203u & 0xFFFFFFu); });
}

bool saveCanvas(int slot, const std::string& file)
{
    aw::Reference<ilSPMemoryImg> composite = makeComposite();
    awPhotoshopFileExporter exporter;
    return exporter.savePSDImg(*composite, filename(file), slot, nullptr, false, nullptr);
}

void BM_PsdSave(benchmark::State& state)
{
    const int slot = makeCanvas();
    aw::Reference<ilSPMemoryImg> composite = makeComposite();
    const std::string file = benchFile("vqPsdBench.psd");
    for (auto _ : state) {
        awPhotoshopFileExporter exporter;
        if (!exporter.savePSDImg(*composite, filename(file), slot, nullptr, false, nullptr))
            state.SkipWithError("the save failed");
    }
    finishFileBench(state, file, slot);
}
BENCHMARK(BM_PsdSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PsdOpen(benchmark::State& state)
{
    const int source = makeCanvas();
    const std::string file = benchFile("vqPsdBench.psd");
    if (!saveCanvas(source, file))
        state.SkipWithError("the save failed");
    PaintCore.DeleteLayerStack(source);
    ViewerParms parms;
    const int target = PaintCore.AddLayerStack(parms);
    for (auto _ : state) {
        awPhotoshopFileImporter importer;
        bool loaded = false;
        importer.openPSDImage(filename(file), target, loaded, nullptr, nullptr);
        if (!loaded)
            state.SkipWithError("the open failed");
    }
    finishFileBench(state, file, target);
}
BENCHMARK(BM_PsdOpen)->Unit(benchmark::kMillisecond)->Iterations(3);

// ImageMagick on the same document: reading our file and writing it again as an RLE PSD, and
// reading that file alone; the write's time is the difference.
void BM_ImageMagickPsdReadWrite(benchmark::State& state)
{
    const int source = makeCanvas();
    const std::string ours = benchFile("vqPsdBenchOurs.psd");
    const std::string theirs = benchFile("vqPsdBenchImageMagick.psd");
    if (!saveCanvas(source, ours))
        state.SkipWithError("the save failed");
    PaintCore.DeleteLayerStack(source);
    double readSeconds = 0.0;
    int runs = 0;
    for (auto _ : state) {
        if (std::system(("/usr/bin/convert '" + ours + "' -compress RLE '" + theirs + "'").c_str()) != 0) {
            state.SkipWithError("ImageMagick's convert failed or is missing");
            break;
        }
        state.PauseTiming();
        const auto start = std::chrono::steady_clock::now();
        if (std::system(("/usr/bin/convert '" + theirs + "' null:").c_str()) != 0)
            state.SkipWithError("ImageMagick could not read its own file");
        readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        state.ResumeTiming();
    }
    if (runs) {
        state.counters["imagemagick_read_ms"] = 1000.0 * readSeconds / runs;
        state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(theirs));
    }
    std::filesystem::remove(ours);
    std::filesystem::remove(theirs);
}
BENCHMARK(BM_ImageMagickPsdReadWrite)->Unit(benchmark::kMillisecond)->Iterations(2);

void packRows(benchmark::State& state, bool noisy)
{
    constexpr std::uint32_t kRow = 4000;
    std::vector<std::uint8_t> row(kRow);
    std::mt19937 random(3);
    for (std::uint32_t x = 0; x < kRow; ++x)
        row[x] = noisy ? static_cast<std::uint8_t>(random()) : static_cast<std::uint8_t>(x / 500);
    std::vector<std::uint8_t> out(2 * kRow + 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(awPhotoshopFileExporter::PackRow(row.data(), kRow, out.data(), out.size()));
    state.SetBytesProcessed(state.iterations() * kRow);
}

void BM_PackBitsFlatRows(benchmark::State& state)
{
    packRows(state, false);
}
BENCHMARK(BM_PackBitsFlatRows);

void BM_PackBitsNoisyRows(benchmark::State& state)
{
    packRows(state, true);
}
BENCHMARK(BM_PackBitsNoisyRows);

} // namespace PsdBench
