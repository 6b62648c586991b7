// Decoding speed of the IFF tile compressions, in bytes of decoded pixels per second.
#include "IFF/ILImageFile.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Mixes runs with changing pixels, so that a packer meets both. Blocks of 16 by 16 are flat where
// the sum of their block column and row divides by 3: on the top row, x 0 to 15 is flat, 16 to 47
// varies, and 48 to 63 is flat again.
std::vector<std::uint8_t> benchTile(int w, int h)
{
    std::vector<std::uint8_t> abgr(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &abgr[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            const bool flat = (x / 16 + y / 16) % 3 == 0;
            p[0] = 255;
            p[1] = flat ? 40 : std::uint8_t(x ^ y);
            p[2] = flat ? 80 : std::uint8_t(x * 3);
            p[3] = flat ? 120 : std::uint8_t(y * 5);
        }
    return abgr;
}

// Packs one tile up front and times only the unpacking.
void BM_UnpackTile(benchmark::State& state)
{
    const int compression = int(state.range(0));
    ILtilegeometry g;
    g.width = g.stride = 256;
    g.height = 256;
    g.channelMask = 15;
    const auto pixels = benchTile(g.width, g.height);
    ILpacker pack = nullptr;
    ILunpacker unpack = nullptr;
    ILfindcompressor(std::uint32_t(compression), nullptr, &pack, &unpack);
    const auto packed = pack(pixels.data(), g);
    std::vector<std::uint8_t> out(pixels.size());
    // Checked before timing, both the returned length and the bytes, so a wrong decoder yields an
    // error and no speed.
    if (unpack(packed.data(), std::int64_t(packed.size()), out.data(), g) != std::int64_t(out.size()) || out != pixels) {
        state.SkipWithError("the tile does not decode to what was packed");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(unpack(packed.data(), std::int64_t(packed.size()), out.data(), g));
    // Counts decoded bytes, 256 * 256 * 4 = 262144 per pass, which keeps the compressions
    // comparable whatever their packed size.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
    state.counters["packed_ratio"] = double(packed.size()) / double(out.size());
}
BENCHMARK(BM_UnpackTile)->Arg(IL_COMP_RLE)->Arg(IL_COMP_QRL)->Arg(IL_COMP_QR4);

} // namespace
