// Single pictures: decoding and encoding 6000 x 6000 PNG and JPEG files, and the un-premultiply
// row loop every export runs, in pixels per second.
#include "awQuickTimeImageIO.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Checked once before timing: the file decodes to the picture that was encoded, exactly for PNG
// and within JPEG's loss for JPEG (a mean error of at most 2 per channel; single pixels at the
// picture's hard edges ring further).
bool benchDecodesTo(const awString::IString& path, ilSPMemoryImg& picture, bool lossy)
{
    aw::Reference<ilSPMemoryImg> decoded = awQuickTimeImageIO::toIlSPMemoryImg(path, nullptr);
    if (!decoded || decoded->getXsize() != kSide || decoded->getYsize() != kSide || decoded->getNumChans() != 4)
        return false;
    const auto* a = static_cast<const std::uint8_t*>(picture.getDataPtr());
    const auto* b = static_cast<const std::uint8_t*>(decoded->getDataPtr());
    const std::size_t bytes = std::size_t(kSide) * kSide * 4;
    if (!lossy)
        return std::memcmp(a, b, bytes) == 0;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        total += std::uint64_t(std::abs(int(a[i]) - int(b[i])));
    return total <= 2 * bytes;
}

void BM_Encode(benchmark::State& state)
{
    const std::uint32_t type = state.range(0) == 0 ? awQuickTimeImageIO::eTypePNG : awQuickTimeImageIO::eTypeJPEG;
    const std::string path = benchPath(state.range(0) == 0 ? ".png" : ".jpg");
    aw::Reference<ilSPMemoryImg> image = benchPicture();
    const awString::IString wpath(path.c_str(), awString::eUTF8);
    if (!awQuickTimeImageIO::saveImage(wpath, *image, type, nullptr, nullptr) ||
        !benchDecodesTo(wpath, *image, state.range(0) != 0)) {
        state.SkipWithError("the encoded file does not decode to the picture");
        std::remove(path.c_str());
        return;
    }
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
    aw::Reference<ilSPMemoryImg> picture = benchPicture();
    if (!awQuickTimeImageIO::saveImage(wpath, *picture, type, nullptr, nullptr) ||
        !benchDecodesTo(wpath, *picture, state.range(0) != 0)) {
        state.SkipWithError("the file does not decode to the picture encoded");
        std::remove(path.c_str());
        return;
    }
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
    // The reference row, as documented: colour * 255 / alpha + 0.5, truncated and capped; alpha 0
    // clears; opaque is copied.
    std::vector<std::uint8_t> reference(src.size());
    for (std::size_t i = 0; i < src.size(); i += 4) {
        const unsigned a = src[i + 3];
        for (std::size_t c = 0; c < 4; ++c) {
            const unsigned v = src[i + c];
            reference[i + c] = a == 0     ? 0
                               : a == 255 || c == 3 ? std::uint8_t(v)
                                                    : std::uint8_t(std::min(255u, (v * 510u + a) / (2u * a)));
        }
    }
    awQuickTimeImageIO::unpremultiplyRow(src.data(), dst.data(), kSide);
    if (dst != reference) {
        state.SkipWithError("the row differs from the reference row");
        return;
    }
    for (auto _ : state) {
        awQuickTimeImageIO::unpremultiplyRow(src.data(), dst.data(), kSide);
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["Mpixel/s"] = benchmark::Counter(double(kSide) * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UnpremultiplyRow);

} // namespace
