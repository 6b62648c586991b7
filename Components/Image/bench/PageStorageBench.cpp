// Throughput of the swap files: run-length coding and decoding of pages, and whole page-outs
// (code and write) and page-ins (read and decode), for the three kinds of page a canvas holds:
// transparent (empty layer), mostly transparent (the edge of a stroke) and noise (photographs,
// textures: stored raw). Compare Release builds without sanitizers only.

#include "PageFunctions.h"
#include "SwapFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

enum BenchPageKind { eBenchTransparent = 0, eBenchMostlyTransparent = 1, eBenchNoise = 2 };

const char* benchKindName(int kind)
{
    return kind == eBenchTransparent ? "transparent" : kind == eBenchMostlyTransparent ? "mostly transparent" : "noise";
}

// A 4-byte page of the kind; mostly transparent pages carry a soft-edged dab of one colour,
// premultiplied, as a brush leaves it.
std::vector<unsigned char> benchPage(int kind, std::uint32_t seed)
{
    std::vector<unsigned char> page(kBigPageBytes, 0);
    std::mt19937 random(seed);
    if (kind == eBenchNoise) {
        for (auto& b : page)
            b = static_cast<unsigned char>(random());
    } else if (kind == eBenchMostlyTransparent) {
        const float cx = static_cast<float>(random() % 128), cy = static_cast<float>(random() % 128);
        const float radius = 20.0f;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
                if (d >= radius)
                    continue;
                const unsigned a = static_cast<unsigned>(255.0f * (1.0f - d / radius));
                const unsigned word = (a * 200 / 255) | ((a * 40 / 255) << 8) | ((a * 90 / 255) << 16) | (a << 24);
                std::memcpy(&page[static_cast<std::size_t>((y * 128 + x) * 4)], &word, 4);
            }
    }
    return page;
}

// The page as run-length packets even where the coder would store it raw (noise): literal
// packets of 127 bytes, so that decoding can be measured for every kind.
std::vector<unsigned char> benchLiteralCode(const unsigned char* data, int n)
{
    std::vector<unsigned char> out;
    for (int i = 0; i < n; i += 127) {
        const int count = std::min(127, n - i);
        out.push_back(static_cast<unsigned char>(128 + count));
        out.insert(out.end(), data + i, data + i + count);
    }
    return out;
}

void benchConfigureBig(SwapFile& file)
{
    file.setRecordSize(kBigPageBytes);
    file.setPlanes(true);
    file.setCompress(true);
}

// Checked once before timing: a record written and read back gives the page.
bool benchRoundTrips(SwapFile& file, const std::vector<unsigned char>& page)
{
    SwapFileObject* object = file.GetSwapFileObj();
    std::vector<unsigned char> back(kBigPageBytes);
    const bool same = object && file.Write(object, page.data()) == 0 &&
                      file.Read(object, back.data()) == kBigPageBytes && back == page;
    file.ReleaseSwapFileObj(object);
    return same;
}

void BM_RunLengthEncode(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::vector<unsigned char> page = benchPage(kind, 1);
    SwapFile file;
    benchConfigureBig(file);
    const int coded = file.encodeRLE(page.data(), kBigPageBytes);
    if ((kind == eBenchNoise) != (coded == kBigPageBytes) || !benchRoundTrips(file, page)) {
        state.SkipWithError("the page does not code as its kind should, or its code does not decode");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(file.encodeRLE(page.data(), kBigPageBytes));
    state.SetBytesProcessed(state.iterations() * kBigPageBytes);
    state.SetLabel(benchKindName(kind));
}
BENCHMARK(BM_RunLengthEncode)->DenseRange(0, 2);

void BM_RunLengthDecode(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::vector<unsigned char> page = benchPage(kind, 2);
    SwapFile file;
    benchConfigureBig(file);
    const int coded = file.encodeRLE(page.data(), kBigPageBytes);
    const std::vector<unsigned char> stream =
        coded < kBigPageBytes ? std::vector<unsigned char>(SwapFile::codedRecord(), SwapFile::codedRecord() + coded)
                              : benchLiteralCode(page.data(), kBigPageBytes);
    std::vector<unsigned char> out(kBigPageBytes);
    {
        // The stream decodes to a record that codes back to the same stream (the noise stream,
        // literal packets of the page itself, decodes to the page).
        const int decoded =
            SwapFile::sDecodeRLE(stream.data(), static_cast<int>(stream.size()), out.data(), kBigPageBytes);
        std::vector<unsigned char> again(kBigPageBytes);
        const bool same = decoded == kBigPageBytes &&
                          (coded == kBigPageBytes
                               ? out == page
                               : SwapFile::sEncodeRLE(out.data(), kBigPageBytes, again.data()) == coded &&
                                     std::equal(stream.begin(), stream.end(), again.begin()));
        if (!same) {
            state.SkipWithError("the stream does not decode to its record");
            return;
        }
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            SwapFile::sDecodeRLE(stream.data(), static_cast<int>(stream.size()), out.data(), kBigPageBytes));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBigPageBytes);
    state.SetLabel(benchKindName(kind));
}
BENCHMARK(BM_RunLengthDecode)->DenseRange(0, 2);

constexpr int kBenchPages = 64; // 4 MB of pages per round

// Page-out: 64 pages coded and appended to the big swap file; the records are released after
// each round, so every round writes from offset 0 again.
void BM_PageOut(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    std::vector<std::vector<unsigned char>> pages;
    for (int i = 0; i < kBenchPages; ++i)
        pages.push_back(benchPage(kind, static_cast<std::uint32_t>(i)));
    SwapFile file;
    benchConfigureBig(file);
    if (!benchRoundTrips(file, pages[0])) {
        state.SkipWithError("a page written to the swap file does not read back");
        return;
    }
    std::vector<SwapFileObject*> objects(kBenchPages);
    for (auto _ : state) {
        for (int i = 0; i < kBenchPages; ++i) {
            objects[static_cast<std::size_t>(i)] = file.GetSwapFileObj();
            if (file.Write(objects[static_cast<std::size_t>(i)], pages[static_cast<std::size_t>(i)].data()) != 0)
                state.SkipWithError("swap write failed");
        }
        state.PauseTiming();
        for (SwapFileObject* object : objects)
            file.ReleaseSwapFileObj(object);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBenchPages * kBigPageBytes);
    state.SetLabel(benchKindName(kind));
}
BENCHMARK(BM_PageOut)->DenseRange(0, 2)->UseRealTime();

// What BM_PageOut sets itself beside: the same 64 pages written raw with pwrite at the same
// offsets of the same kind of file (the swap file's own descriptor), no coding.
void BM_PageOutRawPwrite(benchmark::State& state)
{
    std::vector<std::vector<unsigned char>> pages;
    for (int i = 0; i < kBenchPages; ++i)
        pages.push_back(benchPage(eBenchNoise, static_cast<std::uint32_t>(i)));
    SwapFile file;
    benchConfigureBig(file);
    const int fd = file.Init();
    std::vector<unsigned char> back(kBigPageBytes);
    if (fd < 0 || ::pwrite(fd, pages[0].data(), kBigPageBytes, 0) != kBigPageBytes ||
        ::pread(fd, back.data(), kBigPageBytes, 0) != kBigPageBytes || back != pages[0]) {
        state.SkipWithError("a raw page does not read back");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kBenchPages; ++i) {
            const off_t offset = static_cast<off_t>(i) * kBigPageBytes;
            if (::pwrite(fd, pages[static_cast<std::size_t>(i)].data(), kBigPageBytes, offset) != kBigPageBytes)
                state.SkipWithError("pwrite failed");
        }
        state.PauseTiming();
        if (::ftruncate(fd, 0) != 0)
            state.SkipWithError("ftruncate failed");
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kBenchPages * kBigPageBytes);
    state.SetLabel("noise, raw");
}
BENCHMARK(BM_PageOutRawPwrite)->UseRealTime();

// Page-in: the same 64 records read back in file order, through the read-ahead buffer.
void BM_PageIn(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    SwapFile file;
    benchConfigureBig(file);
    std::vector<SwapFileObject*> objects;
    for (int i = 0; i < kBenchPages; ++i) {
        const std::vector<unsigned char> page = benchPage(kind, static_cast<std::uint32_t>(i));
        objects.push_back(file.GetSwapFileObj());
        if (file.Write(objects.back(), page.data()) != 0) {
            state.SkipWithError("swap write failed");
            return;
        }
    }
    std::vector<unsigned char> page(kBigPageBytes);
    for (int i = 0; i < kBenchPages; ++i) {
        if (file.Read(objects[static_cast<std::size_t>(i)], page.data()) != kBigPageBytes ||
            page != benchPage(kind, static_cast<std::uint32_t>(i))) {
            state.SkipWithError("a record does not read back as the page written");
            return;
        }
    }
    for (auto _ : state) {
        for (SwapFileObject* object : objects)
            benchmark::DoNotOptimize(file.Read(object, page.data()));
    }
    for (SwapFileObject* object : objects)
        file.ReleaseSwapFileObj(object);
    state.SetBytesProcessed(state.iterations() * kBenchPages * kBigPageBytes);
    state.SetLabel(benchKindName(kind));
}
BENCHMARK(BM_PageIn)->DenseRange(0, 2)->UseRealTime();

} // namespace
