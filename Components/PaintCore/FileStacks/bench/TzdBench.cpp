// The TZD format at document size: saving and opening a 4000 by 3000 canvas of 20 full layers
// (time per save or open, the file's size and the process's peak resident memory as counters: a
// save holds the document two or three times over, the record and main streams and the deflated
// copy), and the data stream's compress and uncompress alone on a layer's worth of stored pixels
// (bytes per second).

#include "LayeredBenchSupport.h"
#include "TZD/awDataStream.h"
#include "TZD/awTzdFileIO.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace TzdBench {

using namespace LayeredBenchSupport;

constexpr int kLayers = 20;

// kLayers full layers: soft gradients, a few transparent bands and a little noise.
int makeCanvas()
{
    return LayeredBenchSupport::makeCanvas(kLayers, 23, [](int x, int y, int l, std::mt19937& random) {
        const std::uint32_t a = (x / 128 + l) % 7 ? 255u : 96u + ((x + y) & 127u);
        const std::uint32_t r = ((x >> 5) + ((random() & 31u) == 0 ? 1u : 0u)) % (a + 1);
        const std::uint32_t g = ((y >> 5) + l * 11) % (a + 1);
        return r | g << 8 | (l * 12u % (a + 1)) << 16 | a << 24;
    });
}

aw::Reference<ilSPMemoryImg> makeComposite()
{
    return LayeredBenchSupport::makeComposite(
        [](int i) { return 0xFF000000u | static_cast<std::uint32_t>((i / kWidth) / 12 * 0x030201u & 0xFFFFFFu); });
}

void BM_TzdSave(benchmark::State& state)
{
    const int slot = makeCanvas();
    aw::Reference<ilSPMemoryImg> composite = makeComposite();
    const std::string file = benchFile("vqTzdBench.tzd");
    awTzdFileIO format;
    for (auto _ : state)
        if (!format.save(*composite, filename(file), slot, nullptr, false, nullptr))
            state.SkipWithError("the save failed");
    finishFileBench(state, file, slot);
}
BENCHMARK(BM_TzdSave)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_TzdOpen(benchmark::State& state)
{
    const std::string file = benchFile("vqTzdBench.tzd");
    awTzdFileIO format;
    {
        const int source = makeCanvas();
        aw::Reference<ilSPMemoryImg> composite = makeComposite();
        const bool saved = format.save(*composite, filename(file), source, nullptr, false, nullptr);
        PaintCore.DeleteLayerStack(source);
        if (!saved) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    ViewerParms parms;
    const int target = PaintCore.AddLayerStack(parms);
    for (auto _ : state) {
        bool loaded = false;
        ilSize size;
        (void)format.open(filename(file), target, loaded, size, nullptr, nullptr);
        if (!loaded || PaintCore.GetLayerCount(target) != kLayers)
            state.SkipWithError("the open failed");
    }
    finishFileBench(state, file, target);
}
BENCHMARK(BM_TzdOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

// One layer's stored words (A, R, G, B) in a stream, as the writer builds them.
void fillWithALayer(awDataStream& s)
{
    std::mt19937 random(29);
    std::vector<std::uint32_t> row(kWidth);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            row[static_cast<std::size_t>(x)] =
                0xFF000000u | (static_cast<std::uint32_t>(x >> 4) + ((random() & 15u) == 0 ? 1u : 0u)) << 16 |
                static_cast<std::uint32_t>(y >> 4) << 8;
        s.writeColors(row.data(), kWidth);
    }
}

void BM_DataStreamCompress(benchmark::State& state)
{
    awDataStream source(nullptr, 0);
    fillWithALayer(source);
    const int length = source.getLength();
    for (auto _ : state) {
        state.PauseTiming();
        awDataStream s(nullptr, 0);
        s.writeBuffer(source.getData(), length);
        state.ResumeTiming();
        s.compress();
        benchmark::DoNotOptimize(s.getLength());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(length));
}
BENCHMARK(BM_DataStreamCompress)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DataStreamUncompress(benchmark::State& state)
{
    awDataStream packed(nullptr, 0);
    fillWithALayer(packed);
    const std::int64_t inflated = packed.getLength();
    packed.compress();
    for (auto _ : state) {
        state.PauseTiming();
        awDataStream s(nullptr, 0);
        s.writeBuffer(packed.getData(), packed.getLength());
        state.ResumeTiming();
        if (!s.uncompress() || s.getLength() != inflated)
            state.SkipWithError("the data did not inflate back");
    }
    state.SetBytesProcessed(state.iterations() * inflated);
}
BENCHMARK(BM_DataStreamUncompress)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace TzdBench
