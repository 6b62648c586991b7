// Single pictures: decoding and encoding 6000 x 6000 PNG and JPEG files, and the un-premultiply
// row loop every export runs, in pixels per second.
#include "awQuickTimeImageIO.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSide = 6000;

aw::Reference<ilSPMemoryImg> benchPicture()
{
    aw::Reference<ilSPMemoryImg> image = new ilSPMemoryImg(ilSize(kSide, kSide, 1, 4), ilUChar, ilInterleaved);
    auto* p = static_cast<std::uint8_t*>(image->getDataPtr());
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x, p += 4) {
            p[0] = std::uint8_t(x);
            p[1] = std::uint8_t(y);
            p[2] = std::uint8_t((x + y) / 32);
            p[3] = 255;
        }
    return image;
}

std::string benchPath(const char* suffix) { return "/tmp/vq-bench-" + std::to_string(::getpid()) + suffix; }

void BM_Encode(benchmark::State& state)
{
    const std::uint32_t type = state.range(0) == 0 ? awQuickTimeImageIO::eTypePNG : awQuickTimeImageIO::eTypeJPEG;
    const std::string path = benchPath(state.range(0) == 0 ? ".png" : ".jpg");
    aw::Reference<ilSPMemoryImg> image = benchPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(awQuickTimeImageIO::saveImage(awString::IString(path.c_str(), awString::eUTF8), *image, type, nullptr, nullptr));
    state.counters["Mpixel/s"] = benchmark::Counter(double(kSide) * kSide * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(BM_Encode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Decode(benchmark::State& state)
{
    const std::uint32_t type = state.range(0) == 0 ? awQuickTimeImageIO::eTypePNG : awQuickTimeImageIO::eTypeJPEG;
    const std::string path = benchPath(state.range(0) == 0 ? ".png" : ".jpg");
    const awString::IString wpath(path.c_str(), awString::eUTF8);
    awQuickTimeImageIO::saveImage(wpath, *benchPicture(), type, nullptr, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(awQuickTimeImageIO::toIlSPMemoryImg(wpath, nullptr));
    state.counters["Mpixel/s"] = benchmark::Counter(double(kSide) * kSide * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_UnpremultiplyRow(benchmark::State& state)
{
    std::vector<std::uint8_t> src(kSide * 4), dst(kSide * 4);
    for (std::size_t i = 0; i < src.size(); i += 4) {
        src[i + 3] = std::uint8_t(i / 4);
        src[i] = src[i + 1] = src[i + 2] = std::uint8_t(src[i + 3] / 2);
    }
    for (auto _ : state) {
        awQuickTimeImageIO::unpremultiplyRow(src.data(), dst.data(), kSide);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(double(kSide) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnpremultiplyRow);

} // namespace
