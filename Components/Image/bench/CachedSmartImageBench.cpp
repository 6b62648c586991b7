// ns per CachedSmartImage::GetPixel as a flood fill uses it: within the page of the last pixel
// (the common case: two subtractions and two comparisons), alternating with a neighbouring page
// that a slot already holds (a search of the slots), and cycling through 33 pages, one more
// than the slots, so that every call unlocks one page and locks another. Compare Release builds
// without sanitizers only.

#include "CachedSmartImage.h"
#include "ilSmartImage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

namespace {

enum CachedBenchPattern { eCachedSamePage = 0, eCachedNextPage = 1, eCachedCycle33 = 2 };

void BM_CachedSmartImageGetPixel(benchmark::State& state)
{
    const auto pattern = static_cast<CachedBenchPattern>(state.range(0));
    const std::uint32_t paper = 0xffeeddccu;
    ilSmartImage* layer = new ilSmartImage(ilPixel(ilUChar, 4, &paper));
    layer->ref();
    (void)layer->fillTile3D(0, 0, 0, 33 * 128, 256, 1, &paper);
    {
        CachedSmartImage cache(layer, 0, 0);
        // Checked once before timing: the reads give the layer's pixel.
        const auto pixelAt = [&](int x) {
            std::uint32_t word = 0;
            if (const unsigned char* p = cache.GetPixel(x, 17))
                std::memcpy(&word, p, sizeof word);
            return word;
        };
        if (pixelAt(5) != paper || pixelAt(32 * 128 + 5) != paper)
            state.SkipWithError("the cached read does not give the layer's pixel");
        std::int64_t calls = 0;
        int step = 0;
        for (auto _ : state) {
            int x = 0;
            switch (pattern) {
            case eCachedSamePage: x = step & 127; break;
            case eCachedNextPage: x = (step & 1) * 128 + (step & 63); break;
            case eCachedCycle33: x = (step % 33) * 128 + 5; break;
            }
            ++step;
            benchmark::DoNotOptimize(cache.GetPixel(x, 17));
            ++calls;
        }
        state.SetItemsProcessed(calls);
    }
    ilImage::sRelease(layer);
}

} // namespace

BENCHMARK(BM_CachedSmartImageGetPixel)
    ->ArgName("pattern")
    ->Arg(eCachedSamePage)
    ->Arg(eCachedNextPage)
    ->Arg(eCachedCycle33)
    ->Unit(benchmark::kNanosecond);
