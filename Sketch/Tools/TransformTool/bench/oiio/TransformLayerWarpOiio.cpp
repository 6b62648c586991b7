// The layer transform's commit workload through OpenImageIO: a 4096 by 4096 RGBA8 image (the
// pattern TpTransformLayerBench.cpp paints) warped by a turn of 30 degrees and a scale of 1.4
// about its centre with a bilinear (triangle, width 2) filter, into a new image sized to the
// whole transformed box. Time and how far the resident memory grew during the warp, as the
// project's benchmark reports them. Threads: OpenImageIO's default (all processors).

#include <Imath/ImathMatrix.h> // before OpenImageIO: its matrix parameters take Imath's

#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imagebufalgo.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWarpSide = 4096;

double warpStatusMB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atof(line.c_str() + prefix.size()) / 1024.0;
    return -1.0;
}

bool warpResetPeak()
{
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

OIIO::ImageBuf warpSource()
{
    OIIO::ImageSpec spec(kWarpSide, kWarpSide, 4, OIIO::TypeDesc::UINT8);
    OIIO::ImageBuf image(spec);
    std::vector<std::uint32_t> pixels(std::size_t(kWarpSide) * kWarpSide);
    for (int y = 0; y < kWarpSide; ++y)
        for (int x = 0; x < kWarpSide; ++x)
            pixels[std::size_t(y) * kWarpSide + x] =
                0xff000000u | (static_cast<std::uint32_t>((x * 7) ^ (y * 13)) & 0xffffffu);
    image.set_pixels(OIIO::ROI(0, kWarpSide, 0, kWarpSide, 0, 1, 0, 4), OIIO::TypeDesc::UINT8, pixels.data());
    return image;
}

void BM_OiioWarpCommit(benchmark::State& state)
{
    const OIIO::ImageBuf source = warpSource();
    // Source to destination, as warp takes it: scale and turn about the centre.
    const float c = kWarpSide * 0.5f, a = 30.0f * float(M_PI) / 180.0f, s = 1.4f;
    const Imath::M33f toCentre(1, 0, 0, 0, 1, 0, -c, -c, 1);
    const Imath::M33f turnScale(s * std::cos(a), s * std::sin(a), 0, -s * std::sin(a), s * std::cos(a), 0, 0, 0, 1);
    const Imath::M33f back(1, 0, 0, 0, 1, 0, c, c, 1);
    const Imath::M33f m = toCentre * turnScale * back; // row vectors: applied left to right
    double growth = 0.0;
    bool measured = true;
    long width = 0, height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        measured = warpResetPeak() && measured;
        const double start = warpStatusMB("VmRSS");
        state.ResumeTiming();
        OIIO::ImageBuf out = OIIO::ImageBufAlgo::warp(source, m, "triangle", 2.0f, true);
        benchmark::DoNotOptimize(out.localpixels());
        state.PauseTiming();
        growth = std::max(growth, warpStatusMB("VmHWM") - start);
        width = out.spec().width;
        height = out.spec().height;
        if (out.has_error())
            state.SkipWithError(out.geterror().c_str());
        state.ResumeTiming();
    }
    if (measured)
        state.counters["commit_growth_MB"] = growth;
    state.counters["width"] = double(width);
    state.counters["height"] = double(height);
}
BENCHMARK(BM_OiioWarpCommit)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
