// Single pictures: decoding and encoding 6000 x 6000 PNG and JPEG files, decoding a PNG of 16 bits
// per sample, a JPEG turned by its Exif orientation and a TIFF upright and turned by its
// Orientation tag, and the un-premultiply row loop every export runs, in pixels per second.
#include "awQuickTimeImageIO.h"
#include "ilSPMemoryImg.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>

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

// Writes the bench picture's rows into png; false when libpng gives up (its error jumps back here).
bool benchPng16Rows(png_structp png, png_infop info, std::FILE* f, std::uint8_t* row)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, f);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, kSide, kSide, 16, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    for (int y = 0; y < kSide; ++y) {
        // The file's row y is the picture's row kSide - 1 - y counted from the bottom.
        const int up = kSide - 1 - y;
        for (int x = 0; x < kSide; ++x) {
            const std::uint8_t v[4] = {std::uint8_t(x), std::uint8_t(up), std::uint8_t((x + up) / 32), 255};
            for (int c = 0; c < 4; ++c)
                row[x * 8 + c * 2] = row[x * 8 + c * 2 + 1] = v[c];
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    return true;
}

// The bench picture as a 16-bit R G B A PNG of sRGB samples (each byte v written as v * 257),
// written with libpng itself; true when written.
bool benchWritePng16(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> row(std::size_t(kSide) * 8);
    const bool ok = png && info && benchPng16Rows(png, info, f, row.data());
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return ok;
}

// The bench picture as a camera turned a quarter stores it, for orientation 6: the stored first
// row is the picture's right side, the first column its top. Decoding it puts every stored row in
// a column.
aw::Reference<ilSPMemoryImg> benchStoredTurned(ilSPMemoryImg& picture)
{
    aw::Reference<ilSPMemoryImg> stored = new ilSPMemoryImg(ilSize(kSide, kSide, 1, 4), ilUChar, ilInterleaved);
    const auto* from = static_cast<const std::uint32_t*>(picture.getDataPtr());
    auto* to = static_cast<std::uint32_t*>(stored->getDataPtr());
    // Rows bottom first in both: stored (x, y from the top) is the picture's (kSide - 1 - y, x).
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            to[std::size_t(kSide - 1 - y) * kSide + x] = from[std::size_t(kSide - 1 - x) * kSide + (kSide - 1 - y)];
    return stored;
}

// The stored picture (benchStoredTurned) as a TIFF whose Orientation tag turns it upright; true
// when written.
bool benchWriteTurnedTiff(const std::string& path, ilSPMemoryImg& stored)
{
    const awString::IString wpath(path.c_str(), awString::eUTF8);
    if (!awQuickTimeImageIO::saveImage(wpath, stored, awQuickTimeImageIO::eTypeTIFF, nullptr, nullptr))
        return false;
    TIFF* tif = TIFFOpen(path.c_str(), "r+");
    if (!tif)
        return false;
    const bool ok = TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_RIGHTTOP) == 1 && TIFFRewriteDirectory(tif) == 1;
    TIFFClose(tif);
    return ok;
}

// The turned picture as a JPEG whose Exif segment says so; true when written.
bool benchWriteTurnedJpeg(const std::string& path, ilSPMemoryImg& picture)
{
    const awString::IString wpath(path.c_str(), awString::eUTF8);
    if (!awQuickTimeImageIO::saveImage(wpath, *benchStoredTurned(picture), awQuickTimeImageIO::eTypeJPEG, nullptr, nullptr))
        return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> bytes;
    for (int c; f && (c = std::fgetc(f)) != EOF;)
        bytes.push_back(char(c));
    if (f)
        std::fclose(f);
    // APP1: "Exif", two zero bytes, an Intel TIFF header and one directory of the orientation.
    static const char kExif[] = "\xFF\xE1\x00\x22" "Exif\0\0" "II*\0\x08\0\0\0" "\x01\0" "\x12\x01\x03\0\x01\0\0\0\x06\0\0\0"
                                "\0\0\0\0";
    if (bytes.size() < 2)
        return false;
    bytes.insert(bytes.begin() + 2, kExif, kExif + sizeof kExif - 1);
    f = std::fopen(path.c_str(), "wb");
    const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return f && std::fclose(f) == 0 && ok;
}

// 0: PNG, 1: JPEG, 2: PNG of 16 bits per sample, reduced to 8 bits on reading (the same picture,
// exactly), 3: JPEG turned a quarter by its Exif orientation, 4: TIFF of the turned picture's
// stored pixels, read as they are, 5: the same TIFF turned a quarter by its Orientation tag (the
// same bytes to decode: the difference is the turn).
void BM_Decode(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const bool jpeg = kind == 1 || kind == 3;
    const bool tiff = kind == 4 || kind == 5;
    const std::string path = benchPath(jpeg ? ".jpg" : tiff ? ".tiff" : ".png");
    const awString::IString wpath(path.c_str(), awString::eUTF8);
    aw::Reference<ilSPMemoryImg> picture = benchPicture();
    if (kind == 4)
        picture = benchStoredTurned(*picture);
    const std::uint32_t type = jpeg ? awQuickTimeImageIO::eTypeJPEG : tiff ? awQuickTimeImageIO::eTypeTIFF : awQuickTimeImageIO::eTypePNG;
    const bool written = kind == 2   ? benchWritePng16(path)
                         : kind == 3 ? benchWriteTurnedJpeg(path, *picture)
                         : kind == 5 ? benchWriteTurnedTiff(path, *benchStoredTurned(*picture))
                                     : awQuickTimeImageIO::saveImage(wpath, *picture, type, nullptr, nullptr);
    if (!written || !benchDecodesTo(wpath, *picture, jpeg)) {
        state.SkipWithError("the file does not decode to the picture encoded");
        std::remove(path.c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(awQuickTimeImageIO::toIlSPMemoryImg(wpath, nullptr));
    state.counters["Mpixel/s"] = benchmark::Counter(double(kSide) * kSide * 1e-6 * double(state.iterations()), benchmark::Counter::kIsRate);
    std::remove(path.c_str());
}
BENCHMARK(BM_Decode)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(2);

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
