// Scaled reads of the in-memory image, the interpolation kernels, thumbnails and
// ScaleImageBilinear.

#include "ilSPMemoryImg.h"

#include "ApplyScaleAndOffset.h"
#include "ilBands.h"
#include "ilInterpKernels.h"
#include "ilSPMemoryImgTestUtil.h"

#include "awReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::uint32_t>;
using Bytes = std::vector<std::uint8_t>;

template <class F>
std::unique_ptr<ilSPMemoryImg> scaleGrey(int w, int h, F value)
{
    return spTestImage<std::uint8_t>(w, h, value);
}

template <class F>
std::unique_ptr<ilSPMemoryImg> scaleColour(int w, int h, F value)
{
    return spTestImage<std::uint32_t>(w, h, value);
}

// A caller buffer with guard cells on both sides, to see writes outside it.
template <class T>
class ScaleGuarded {
public:
    static constexpr int kGuard = 32;
    static constexpr T kMark = static_cast<T>(0xA5A5A5A5u);

    ScaleGuarded(int w, int h) : m_w(w), m_h(h), m_all(std::size_t(kGuard) * 2 + std::size_t(w) * h, kMark) {}
    T* data() { return m_all.data() + kGuard; }
    T at(int x, int y) const { return m_all[kGuard + std::size_t(y) * m_w + x]; }
    bool guardsIntact() const
    {
        for (int i = 0; i < kGuard; ++i)
            if (m_all[std::size_t(i)] != kMark || m_all[m_all.size() - 1 - std::size_t(i)] != kMark)
                return false;
        return true;
    }

private:
    int m_w, m_h;
    std::vector<T> m_all;
};

// The 1-channel test row: pixel k is 20k + 5, so means of neighbours are whole numbers.
std::uint8_t scaleRowByte(int k) { return static_cast<std::uint8_t>(20 * k + 5); }
std::uint32_t scaleRowWord(int k)
{
    return 0xFF000000u | (std::uint32_t(200 - 20 * k) << 16) | (std::uint32_t(k) << 8) | scaleRowByte(k);
}

// A patterned colour pixel with every channel different.
std::uint32_t scalePattern(int x, int y)
{
    return (std::uint32_t((x * 37 + y * 11) & 0xFF) << 24) | (std::uint32_t((x * 5 + y * 61) & 0xFF) << 16) |
           (std::uint32_t((x * x + y * 3) & 0xFF) << 8) | std::uint32_t((x * 13 + y * y * 7) & 0xFF);
}

} // namespace

TEST(ilInterpKernels, BicubicWeightsSumTo256)
{
    const std::uint32_t* table = ilBicubicWeights();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, ilBicubicWeights()); // built once
    // Entry 0 (fraction 1/512) and its mirror image at entry 255.
    EXPECT_EQ(table[0], 42u | (171u << 8) | (43u << 16) | (0u << 24));
    EXPECT_EQ(table[255], 0u | (43u << 8) | (171u << 16) | (42u << 24));
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t e = table[i];
        EXPECT_EQ((e & 0xFF) + ((e >> 8) & 0xFF) + ((e >> 16) & 0xFF) + (e >> 24), 256u) << i;
    }
    // The middle of the table: f = 257 / 512, p[0] and p[+1] equal, the outer ones small.
    EXPECT_EQ(table[128], 5u | (123u << 8) | (123u << 16) | (5u << 24)) << std::hex << table[128];
}

TEST(ilInterpKernels, BilinearInterpBlendsTwoPairs)
{
    // Four-channel: each channel truncated after the horizontal pass, then after the vertical
    // one; one channel: one truncation at the end. Extremes catch carries between channels.
    const struct { std::uint32_t tl, tr, bl, br; unsigned fx, fy; } cases[] = {
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 255, 255},
        {0xFFFFFFFFu, 0x00000000u, 0x00000000u, 0xFFFFFFFFu, 128, 128},
        {0x01020304u, 0xF0E0D0C0u, 0x7F807F80u, 0x00FF00FFu, 1, 254},
        {0x80402010u, 0x10204080u, 0xFF00FF00u, 0x00FF00FFu, 0, 0},
        {0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u, 0x87654321u, 77, 200},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0},
    };
    BeginInterp();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.tl << " " << c.tr << " " << std::dec << c.fx << "," << c.fy);
        std::uint32_t expected = 0;
        for (int k = 0; k < 4; ++k) {
            const auto ch = [k](std::uint32_t v) { return (v >> (8 * k)) & 0xFFu; };
            const unsigned t = (ch(c.tl) * (256 - c.fx) + ch(c.tr) * c.fx) >> 8;
            const unsigned b = (ch(c.bl) * (256 - c.fx) + ch(c.br) * c.fx) >> 8;
            expected |= ((t * (256 - c.fy) + b * c.fy) >> 8) << (8 * k);
        }
        unsigned top[2] = {c.tl, c.tr}, bottom[2] = {c.bl, c.br}, out = 0;
        BilinearInterp(top, bottom, static_cast<unsigned char>(c.fx), static_cast<unsigned char>(c.fy), &out);
        EXPECT_EQ(out, expected);

        const unsigned char t8[2] = {static_cast<unsigned char>(c.tl), static_cast<unsigned char>(c.tr)};
        const unsigned char b8[2] = {static_cast<unsigned char>(c.bl), static_cast<unsigned char>(c.br)};
        unsigned char out8 = 0;
        BilinearInterp(t8, b8, static_cast<unsigned char>(c.fx), static_cast<unsigned char>(c.fy), &out8);
        EXPECT_EQ(out8, ((256 - c.fy) * (t8[0] * (256 - c.fx) + t8[1] * c.fx) + (b8[0] * (256 - c.fx) + b8[1] * c.fx) * c.fy) >> 16);
    }
    EndInterp();
    // The single truncation of the byte form differs from the word form's two.
    const unsigned char t8[2] = {0, 3}, b8[2] = {0, 3};
    unsigned char out8 = 0;
    BilinearInterp(t8, b8, 128, 128, &out8);
    unsigned top[2] = {0, 3}, bottom[2] = {0, 3}, out = 0;
    BilinearInterp(top, bottom, 128, 128, &out);
    EXPECT_EQ(out8, 1);
    EXPECT_EQ(out, 1u);
}

TEST(ilSPMemoryImg, ScaleMapGrowTo)
{
    ilSPMemoryImg::ScaleMap m;
    m.scale = 2.0f;
    m.GrowTo_(0, 10, 0, 10);
    ASSERT_NE(m.map, nullptr);
    ASSERT_EQ(m.first, 0);
    ASSERT_EQ(m.last, 20);
    // Destination k reads k / 2 - 0.5, clamped to [0, 10 - 2].
    std::vector<std::uint32_t> expected;
    for (int k = 0; k <= 20; ++k)
        expected.push_back(std::uint32_t(std::min(std::max(k * 128 - 128, 0), 2048)));
    EXPECT_EQ(std::vector<std::uint32_t>(m.map, m.map + 21), expected);
    EXPECT_EQ(m.map[2], 128u);
    EXPECT_EQ(m.map[17], 2048u);

    // Magnifying with point minification leaves a margin of one pixel.
    m.minFilter = eFilterPoint;
    m.GrowTo_(0, 10, 0, 10);
    ASSERT_NE(m.map, nullptr);
    EXPECT_EQ(m.map[19], 2304u);
    EXPECT_EQ(m.map[20], 2304u);

    // A sub-range starts at its own scaled index and is clamped from below at low.
    m.minFilter = eFilterBilinear;
    m.GrowTo_(3, 5, 4, 10);
    EXPECT_EQ(m.first, 6);
    EXPECT_EQ(m.last, 10);
    EXPECT_EQ(m.srcStart, 3u);
    EXPECT_EQ(m.map[0], 4u * 256); // 2.5 clamped to 4
    EXPECT_EQ(m.map[4], 4u * 256 + 128);

    // Nothing to map: an empty range, or a scale that maps nowhere.
    m.GrowTo_(5, 5, 0, 10);
    EXPECT_EQ(m.map, nullptr);
    for (const float bad : {0.0f, -2.0f, NAN, INFINITY}) {
        SCOPED_TRACE(bad);
        m.scale = bad;
        m.GrowTo_(0, 10, 0, 10);
        EXPECT_EQ(m.map, nullptr);
    }
}

TEST(ilSPMemoryImg, ScaledReadsOfATenPixelRow)
{
    constexpr std::uint32_t kUntouched = 0xA5A5A5A5u;
    const auto grey = [] { return scaleGrey(10, 1, [](int x, int) { return scaleRowByte(x); }); };
    const auto colour = [] { return scaleColour(10, 1, [](int x, int) { return scaleRowWord(x); }); };
    const auto mean = [](int a, int b) { return std::uint32_t((scaleRowByte(a) + scaleRowByte(b)) / 2); };
    const struct {
        const char* name;
        int channels;
        float scale;
        FilterMethod filter;
        int dstX, dstY; // nine-argument read when dstX >= 0, else the seven-argument one
        int bufW, bufH;
        std::function<std::uint32_t(int i, int j)> expected; // one value per buffer pixel
    } cases[] = {
        {"scale 2 point, 1 channel", 1, 2.0f, eFilterPoint, -1, 0, 20, 2,
         [](int i, int) { return std::uint32_t(scaleRowByte(i / 2)); }},
        {"scale 2 point, 4 channels", 4, 2.0f, eFilterPoint, -1, 0, 20, 2,
         [](int i, int) { return scaleRowWord(std::min((i + 1) / 2, 9)); }},
        {"scale 0.5 bilinear, 4 channels", 4, 0.5f, eFilterBilinear, -1, 0, 5, 1,
         [](int i, int) { return scaleRowWord(2 * i); }},
        {"scale 0.5 bilinear, 1 channel", 1, 0.5f, eFilterBilinear, -1, 0, 5, 1,
         [&](int i, int) { return i == 0 ? std::uint32_t(scaleRowByte(0)) : mean(2 * i - 1, 2 * i); }},
        {"scale 1, 1 channel", 1, 1.0f, eFilterBicubic, -1, 0, 10, 1,
         [](int i, int) { return std::uint32_t(scaleRowByte(i)); }},
        {"scale 1, 4 channels", 4, 1.0f, eFilterBicubic, -1, 0, 10, 1, [](int i, int) { return scaleRowWord(i); }},
        {"scale 1 from pixel 3 at (2, 1)", 4, 1.0f, eFilterPoint, 2, 1, 6, 3,
         [](int i, int j) { return j == 1 && i >= 2 ? scaleRowWord(i + 1) : kUntouched; }},
        {"magnification 5000 from (2, 1)", 4, 5000.0f, eFilterBilinear, 2, 1, 6, 3,
         [](int i, int j) { return j >= 1 && i >= 2 ? scaleRowWord(3) : kUntouched; }},
        {"magnification 5000, 1 channel", 1, 5000.0f, eFilterBilinear, 2, 1, 6, 3,
         [](int i, int j) { return j >= 1 && i >= 2 ? std::uint32_t(scaleRowByte(3)) : kUntouched & 0xFF; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto img = c.channels == 1 ? grey() : colour();
        img->SetScaleAndRotation(c.scale, c.scale, 0.0f, 0.0f, 0.0f);
        spTestFilters(*img, c.filter);
        const float x = c.dstX >= 0 ? 3.0f : 0.0f; // the nine-argument reads start at pixel 3
        Words got;
        const auto readInto = [&](auto& buf) {
            const ilStatus st = c.dstX >= 0 ? img->getScaleTile(x, 0, 10 - x, 1, buf.data(), c.dstX, c.dstY, c.bufW, c.bufH)
                                            : img->getScaleTile(x, 0, 10, 1, buf.data(), c.bufW, c.bufH);
            EXPECT_EQ(st, ilStatusOK);
            EXPECT_TRUE(buf.guardsIntact());
            for (int j = 0; j < c.bufH; ++j)
                for (int i = 0; i < c.bufW; ++i)
                    got.push_back(buf.at(i, j));
        };
        if (c.channels == 1) {
            ScaleGuarded<std::uint8_t> buf(c.bufW, c.bufH);
            readInto(buf);
        } else {
            ScaleGuarded<std::uint32_t> buf(c.bufW, c.bufH);
            readInto(buf);
        }
        Words expected;
        for (int j = 0; j < c.bufH; ++j)
            for (int i = 0; i < c.bufW; ++i)
                expected.push_back(c.expected(i, j));
        EXPECT_EQ(got, expected);
    }
}

TEST(ilSPMemoryImg, ScaledReadStatusLastsUntilTheNextRead)
{
    auto img = scaleGrey(10, 2, [](int x, int) { return scaleRowByte(x); });
    img->SetScaleAndRotation(2.0f, 2.0f, 0.0f, 0.0f, 0.0f);
    std::uint8_t out[20 * 4] = {};

    EXPECT_EQ(img->getScaleTile(0, 0, 10, 2, nullptr, 20, 4), ilStatusBadInput);
    EXPECT_EQ(img->getStatus(), ilStatusBadInput);
    std::uint8_t px = 0;
    EXPECT_EQ(img->getTile3D(0, 0, 0, 1, 1, 1, &px), ilStatusBadInput); // statuses stick
    // An attribute change runs the reset in full and keeps the read's status.
    const std::uint8_t fill = 9;
    (void)img->setFill(ilPixel(ilUChar, 1, &fill));
    EXPECT_EQ(img->getStatus(), ilStatusBadInput);

    EXPECT_EQ(img->getScaleTile(0, 0, 10, 2, out, 20, 4), ilStatusOK);
    EXPECT_EQ(img->getStatus(), ilStatusOK);
    EXPECT_EQ(img->getTile3D(1, 0, 0, 1, 1, 1, &px), ilStatusOK);
    EXPECT_EQ(px, scaleRowByte(1));
    EXPECT_EQ(img->getFill(), ilPixel(ilUChar, 1, &fill));

    EXPECT_EQ(img->getScaleTile(0, 0, 10, 2, nullptr, 0, 0, 20, 4), ilStatusBadInput);
    EXPECT_EQ(img->getScaleTile(0, 0, 10, 2, out, 0, 0, 20, 4), ilStatusOK);
    EXPECT_EQ(img->getStatus(), ilStatusOK);

    // A status a reset left is the image's own: reads return it and never clear it.
    ilSPMemoryImg empty;
    EXPECT_EQ(empty.getScaleTile(0, 0, 1, 1, out, 1, 1), ilStatusUndefinedImage);
    EXPECT_EQ(empty.getScaleTile(0, 0, 1, 1, nullptr, 1, 1), ilStatusUndefinedImage);
    EXPECT_EQ(empty.getStatus(), ilStatusUndefinedImage);

    // Layouts the readers do not handle write nothing and leave the status alone.
    ilSPMemoryImg two(ilSize(3, 3, 1, 2), ilUChar, ilInterleaved);
    std::uint8_t marks[18];
    std::memset(marks, 0x5A, sizeof marks);
    EXPECT_EQ(two.getScaleTile(0, 0, 3, 3, marks, 3, 3), ilStatusNotSupported);
    EXPECT_EQ(two.getStatus(), ilStatusOK);
    EXPECT_EQ(marks[0], 0x5A);
}

TEST(ilSPMemoryImg, ScaledReadsStayInsideTheBuffer)
{
    constexpr int kW = 9, kH = 6;
    const float scales[][2] = {{0.3f, 0.7f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {1.7f, 2.2f}, {3.3f, 3.3f}, {5000.0f, 1.0f}};
    const float rects[][4] = {{0, 0, kW, kH}, {-2.5f, -1, kW + 5, kH + 3}, {kW - 1.5f, kH - 0.5f, 4, 4},
                              {3.2f, 1.7f, 2.6f, 1.1f}, {2, 2, -3, 5}};
    const float offsets[][2] = {{0, 0}, {-3, -2}, {5, 3}};
    const int bufs[][2] = {{7, 5}, {1, 1}, {13, 9}};
    const int dsts[][2] = {{0, 0}, {-3, -2}, {5, 4}, {-1000, 0}, {INT_MIN, INT_MIN}, {INT_MAX, 0}};
    auto grey = scaleGrey(kW, kH, [](int x, int y) { return std::uint8_t(x * 29 + y * 7); });
    auto colour = scaleColour(kW, kH, scalePattern);
    int reads = 0;
    for (ilSPMemoryImg* img : {grey.get(), colour.get()}) {
        const bool packed = img->getNumChans() == 4;
        for (const FilterMethod f : {eFilterPoint, eFilterBilinear, eFilterBicubic})
            for (const auto& s : scales)
                for (const bool tint : {false, true}) {
                    spTestFilters(*img, f);
                    img->SetScaleAndRotation(s[0], s[1], 0.0f, 0.0f, 0.0f);
                    img->SetRGBAScaleAndOffset(1, 1, 1, 1, tint ? 0.2f : 0.0f, 0, 0, 0);
                    for (const auto& r : rects)
                        for (const auto& b : bufs) {
                            const auto check = [&](const std::function<ilStatus(void*)>& read, const char* what) {
                                SCOPED_TRACE(testing::Message() << what << " channels " << img->getNumChans() << " filter "
                                                                << f << " scale " << s[0] << "," << s[1] << " rect "
                                                                << r[0] << "," << r[1] << "," << r[2] << "," << r[3]
                                                                << " buffer " << b[0] << "x" << b[1]);
                                ++reads;
                                if (packed) {
                                    ScaleGuarded<std::uint32_t> buf(b[0], b[1]);
                                    EXPECT_EQ(read(buf.data()), ilStatusOK);
                                    EXPECT_TRUE(buf.guardsIntact());
                                } else {
                                    ScaleGuarded<std::uint8_t> buf(b[0], b[1]);
                                    EXPECT_EQ(read(buf.data()), ilStatusOK);
                                    EXPECT_TRUE(buf.guardsIntact());
                                }
                            };
                            for (const auto& o : offsets) {
                                img->setDestOffset(o[0], o[1]);
                                check([&](void* p) { return img->getScaleTile(r[0], r[1], r[2], r[3], p, b[0], b[1]); },
                                      "seven");
                            }
                            for (const auto& d : dsts)
                                check([&](void* p) {
                                    return img->getScaleTile(r[0], r[1], r[2], r[3], p, d[0], d[1], b[0], b[1]);
                                }, "nine");
                        }
                }
    }
    EXPECT_GT(reads, 3000);
}

// Columns and rows of the scaled rectangle that fall before the buffer are skipped: what is
// written is the same as the matching part of a read at the origin.
TEST(ilSPMemoryImg, ScaledReadSkipsWhatFallsBeforeTheBuffer)
{
    constexpr int kW = 9, kH = 6, kBW = 24, kBH = 16;
    constexpr std::uint32_t kMark = 0xA5A5A5A5u;
    auto grey = scaleGrey(kW, kH, [](int x, int y) { return std::uint8_t(x * 29 + y * 7); });
    auto colour = scaleColour(kW, kH, scalePattern);
    for (ilSPMemoryImg* img : {grey.get(), colour.get()})
        for (const FilterMethod f : {eFilterPoint, eFilterBilinear, eFilterBicubic})
            for (const float s : {0.5f, 1.0f, 2.0f}) {
                SCOPED_TRACE(testing::Message() << "channels " << img->getNumChans() << " filter " << f << " scale " << s);
                spTestFilters(*img, f);
                img->SetScaleAndRotation(s, s, 0.0f, 0.0f, 0.0f);
                const bool packed = img->getNumChans() == 4;
                // Every read goes into a buffer of words; a 1-channel read uses its bytes.
                const auto read = [&](bool nine, int dx, int dy) {
                    Words buf(std::size_t(kBW) * kBH, kMark);
                    img->setDestOffset(nine ? 0.0f : float(dx), nine ? 0.0f : float(dy));
                    const ilStatus st = nine ? img->getScaleTile(0, 0, kW, kH, buf.data(), -dx, -dy, kBW, kBH)
                                             : img->getScaleTile(0, 0, kW, kH, buf.data(), kBW, kBH);
                    EXPECT_EQ(st, ilStatusOK);
                    Words px;
                    for (int i = 0; i < kBW * kBH; ++i)
                        px.push_back(packed ? buf[std::size_t(i)] : reinterpret_cast<const std::uint8_t*>(buf.data())[i]);
                    return px;
                };
                for (const bool nine : {true, false}) {
                    SCOPED_TRACE(nine ? "nine" : "seven");
                    // The two forms differ in their 1-channel bicubic sampler.
                    const Words whole = read(nine, 0, 0);
                    const Words shifted = read(nine, 3, 2);
                    const std::uint32_t untouched = packed ? kMark : 0xA5u;
                    for (int j = 0; j < kBH; ++j)
                        for (int i = 0; i < kBW; ++i) {
                            const std::uint32_t want = i + 3 < kBW && j + 2 < kBH && whole[std::size_t(j + 2) * kBW + i + 3] != untouched
                                                           ? whole[std::size_t(j + 2) * kBW + i + 3]
                                                           : untouched;
                            ASSERT_EQ(shifted[std::size_t(j) * kBW + i], want) << i << "," << j;
                        }
                }
            }
}

TEST(ilSPMemoryImg, ScaledReadClampsTheSourceAndCutsToTheBuffer)
{
    ilSPMemoryImg img(ilSize(10, 8, 1, 4), ilUChar, ilInterleaved);
    img.SetScaleAndRotation(2.0f, 0.5f, 0.0f, 0.0f, 0.0f);
    const struct { const char* name; float x, y, w, h; int dstX, dstY, bufW, bufH; int outX, outY; unsigned outW, outH; } cases[] = {
        {"whole", 0, 0, 10, 8, 0, 0, 100, 100, 0, 0, 20, 4},
        {"over the right and top edges", 7, 6, 10, 10, 0, 0, 100, 100, 14, 3, 6, 1},
        {"before the image", -4, -1, 6, 3, 0, 0, 100, 100, 0, 0, 12, 2},
        {"beyond the image", 12, 9, 3, 3, 0, 0, 100, 100, 18, 4, 2, 1},
        {"near the buffer's end", 0, 0, 10, 8, 95, 98, 100, 100, 0, 0, 5, 2},
        {"at the buffer's end", 0, 0, 10, 8, 100, 0, 100, 100, 0, 0, 0, 4},
        {"negative extent", 2, 2, -5, 4, 0, 0, 100, 100, 4, 1, 0, 2},
        {"not a number", NAN, NAN, NAN, NAN, 0, 0, 100, 100, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int outX = -1, outY = -1;
        unsigned outW = 99, outH = 99;
        img.calculateDestRect(c.x, c.y, c.w, c.h, c.dstX, c.dstY, c.bufW, c.bufH, outX, outY, outW, outH);
        EXPECT_EQ(outX, c.outX);
        EXPECT_EQ(outY, c.outY);
        EXPECT_EQ(outW, c.outW);
        EXPECT_EQ(outH, c.outH);
    }
}

// The bicubic sum puts the weights of a table entry on p[-1] to p[+2] in that order, along both
// axes, on bytes and on each channel of a word alike.
TEST(ilSPMemoryImg, BicubicReadsWeighTheRightNeighbours)
{
    const std::uint32_t* table = ilBicubicWeights();
    const auto w = [&](int entry, int k) { return int((table[entry] >> (8 * k)) & 0xFF); };
    // Scale 2: destination k reads source k / 2 - 0.5, so an impulse at pixel 4 shows in
    // destinations 6 (as p[+2], fraction 128) to 12 (as p[-1], fraction 128).
    std::vector<int> expected(20, 0);
    expected[6] = w(128, 3);
    expected[7] = w(0, 2);
    expected[8] = w(128, 2);
    expected[9] = w(0, 1);
    expected[10] = w(128, 1);
    expected[11] = w(0, 0);
    expected[12] = w(128, 0);
    for (const bool vertical : {false, true})
        for (const int channels : {1, 4}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "column" : "row") << ", channels " << channels);
            const int iw = vertical ? 1 : 10, ih = vertical ? 10 : 1;
            const auto at4 = [vertical](int x, int y) { return (vertical ? y : x) == 4; };
            std::unique_ptr<ilSPMemoryImg> img =
                channels == 1 ? scaleGrey(iw, ih, [&](int x, int y) { return std::uint8_t(at4(x, y) ? 255 : 0); })
                              : scaleColour(iw, ih, [&](int x, int y) { return at4(x, y) ? 0xFFFFFF80u : 0u; });
            img->SetScaleAndRotation(2.0f, 2.0f, 0.0f, 0.0f, 0.0f);
            spTestFilters(*img, eFilterBicubic);
            Words out(40, 0);
            ASSERT_EQ(img->getScaleTile(0, 0, float(iw), float(ih), out.data(), 0, 0, vertical ? 2 : 20, vertical ? 20 : 2),
                      ilStatusOK);
            for (int k = 0; k < 20; ++k) {
                const std::size_t at = vertical ? std::size_t(k) * 2 : std::size_t(k);
                if (channels == 1) {
                    EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(out.data())[at], expected[k] * 255 >> 8) << k;
                } else {
                    const std::uint32_t e = std::uint32_t(expected[k] * 255 >> 8);
                    EXPECT_EQ(out[at], (e << 24) | (e << 16) | (e << 8) | std::uint32_t(expected[k] * 128 >> 8)) << k;
                }
            }
        }
}

TEST(ilSPMemoryImg, BicubicReadsAgreeAcrossChannelCounts)
{
    constexpr int kW = 8, kH = 7;
    const auto v = [](int x, int y) { return std::uint8_t((x * 53 + y * 97 + x * y * 11) & 0xFF); };
    auto grey = scaleGrey(kW, kH, v);
    auto inverse = scaleGrey(kW, kH, [&](int x, int y) { return std::uint8_t(255 - v(x, y)); });
    auto colour = scaleColour(kW, kH, [&](int x, int y) {
        return 0xC8000000u | (std::uint32_t(v(x, y) / 2) << 16) | (std::uint32_t(255 - v(x, y)) << 8) | v(x, y);
    });
    auto flat = scaleColour(kW, kH, [](int, int) { return 0x80402010u; });
    for (const float s : {0.6f, 1.7f, 3.0f}) {
        SCOPED_TRACE(s);
        for (ilSPMemoryImg* img : {grey.get(), inverse.get(), colour.get(), flat.get()}) {
            img->SetScaleAndRotation(s, s, 0.0f, 0.0f, 0.0f);
            spTestFilters(*img, eFilterBicubic);
        }
        constexpr int kBW = 26, kBH = 24;
        Bytes g(kBW * kBH), n(kBW * kBH);
        Words c(kBW * kBH), f(kBW * kBH, 0);
        ASSERT_EQ(grey->getScaleTile(0, 0, kW, kH, g.data(), 0, 0, kBW, kBH), ilStatusOK);
        ASSERT_EQ(inverse->getScaleTile(0, 0, kW, kH, n.data(), 0, 0, kBW, kBH), ilStatusOK);
        ASSERT_EQ(colour->getScaleTile(0, 0, kW, kH, c.data(), 0, 0, kBW, kBH), ilStatusOK);
        ASSERT_EQ(flat->getScaleTile(0, 0, kW, kH, f.data(), kBW, kBH), ilStatusOK);
        const int ow = std::min(kBW, int(std::ceil(kW * s))), oh = std::min(kBH, int(std::ceil(kH * s)));
        for (int j = 0; j < oh; ++j)
            for (int i = 0; i < ow; ++i) {
                const std::size_t at = std::size_t(j) * kBW + i;
                ASSERT_EQ(c[at] & 0xFF, g[at]) << i << "," << j;
                ASSERT_EQ((c[at] >> 8) & 0xFF, n[at]) << i << "," << j;
                ASSERT_EQ(c[at] >> 24, 0xC8u) << i << "," << j;
                ASSERT_EQ(f[at], 0x80402010u) << i << "," << j; // weights sum to 256
            }
        // The seven-argument read turns 1-channel bicubic into bilinear.
        Bytes seven(kBW * kBH), bilinear(kBW * kBH);
        ASSERT_EQ(grey->getScaleTile(0, 0, kW, kH, seven.data(), kBW, kBH), ilStatusOK);
        spTestFilters(*grey, eFilterBilinear);
        ASSERT_EQ(grey->getScaleTile(0, 0, kW, kH, bilinear.data(), kBW, kBH), ilStatusOK);
        EXPECT_EQ(seven, bilinear);
    }
}

TEST(ilSPMemoryImg, ScaledReadAppliesTheColourTransform)
{
    constexpr int kW = 5, kH = 4, kBW = 12, kBH = 10;
    constexpr std::uint32_t kMark = 0xA5A5A5A5u;
    auto img = scaleColour(kW, kH, [](int x, int y) { return scalePattern(x, y) | 0x80000000u; });
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        img->SetScaleAndRotation(s, s, 0.0f, 0.0f, 0.0f);
        img->SetRGBAScaleAndOffset(1, 1, 1, 1, 0, 0, 0, 0);
        Words plain(kBW * kBH, kMark), tinted(kBW * kBH, kMark), alphaOnly(kBW * kBH, kMark);
        ASSERT_EQ(img->getScaleTile(0, 0, kW, kH, plain.data(), 1, 1, kBW, kBH), ilStatusOK);
        img->SetRGBAScaleAndOffset(0.5f, 1.0f, 0.25f, 1.0f, 0.1f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(img->getScaleTile(0, 0, kW, kH, tinted.data(), 1, 1, kBW, kBH), ilStatusOK);
        for (std::size_t i = 0; i < plain.size(); ++i) {
            std::uint32_t want = plain[i];
            if (want != kMark)
                ApplyScaleAndOffset(&want, 1, img->getRGBAScale(), img->getRGBAOffset());
            ASSERT_EQ(tinted[i], want) << i;
        }
        // An offset on alpha alone is no transform.
        img->SetRGBAScaleAndOffset(1, 1, 1, 1, 0, 0, 0, 0.5f);
        ASSERT_EQ(img->getScaleTile(0, 0, kW, kH, alphaOnly.data(), 1, 1, kBW, kBH), ilStatusOK);
        EXPECT_EQ(alphaOnly, plain);
    }
}

TEST(ilSPMemoryImg, TargetSizeAndOffset)
{
    const struct { const char* name; float sx, sy, angle, px, py; int x, y, w, h; int outW, outH, outX, outY; } cases[] = {
        // cos 90 comes out slightly negative: one pixel more each way than 2 x 4.
        {"quarter turn", 1, 1, 90, 0, 0, 0, 0, 4, 2, 3, 5, -3, -1},
        {"45 degrees", 1, 1, 45, 0, 0, 0, 0, 4, 2, 5, 5, -2, 0},
        {"halved", 0.5f, 0.5f, 0, 0, 0, 0, 0, 5, 3, 3, 2, 0, 0},
        {"doubled about a pivot", 2, 2, 0, 1, 1, 1, 1, 4, 2, 8, 4, 2, 2},
        {"not a number", NAN, 1, 0, 0, 0, 0, 0, 4, 2, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ilSPMemoryImg img(ilSize(8, 8, 1, 4), ilUChar, ilInterleaved);
        img.SetScaleAndRotation(c.sx, c.sy, c.angle, c.px, c.py);
        int w = -7, h = -7, x = -7, y = -7;
        EXPECT_EQ(img.getTargetSizeAndOffset(c.x, c.y, c.w, c.h, w, h, x, y), c.outY);
        EXPECT_EQ(w, c.outW);
        EXPECT_EQ(h, c.outH);
        EXPECT_EQ(x, c.outX);
        EXPECT_EQ(y, c.outY);
    }
}

TEST(ilSPMemoryImg, CalculateThumbnailKeepsTheAspectRatio)
{
    constexpr std::uint32_t kColour = 0xC0804020u, kMark = 0x11223344u;
    auto img = scaleColour(1024, 768, [](int, int) { return kColour; });
    img->setMinFilter(eFilterPoint);
    ilSPMemoryImg thumb(ilSize(100, 100, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(thumb.fillTile3D(0, 0, 0, 100, 100, 1, &kMark), ilStatusOK);
    img->CalculateThumbnail(&thumb);
    // Halved to 256 x 192, then scaled by 100 / 256: 100 x 75 written, 25 rows kept.
    Words px(100 * 100);
    ASSERT_EQ(thumb.getTile3D(0, 0, 0, 100, 100, 1, px.data()), ilStatusOK);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(px[std::size_t(y) * 100 + x], y < 75 ? kColour : kMark) << x << "," << y;
    EXPECT_EQ(img->getScaleX(), 0.5f); // the last scale set on the image itself: a halving
    EXPECT_EQ(img->getMinFilter(), eFilterBilinear);
    EXPECT_EQ(img->getMagFilter(), eFilterBilinear);
    EXPECT_EQ(img->getStatus(), ilStatusOK);

    // At least half the size: no halving, one read at the final factor.
    ilSPMemoryImg half(ilSize(600, 600, 1, 4), ilUChar, ilInterleaved);
    img->CalculateThumbnail(&half);
    EXPECT_EQ(img->getScaleX(), 600.0f / 1024.0f);
}

// Halving step by step: bilinear halves, then bicubic halves, then one bilinear read.
TEST(ilSPMemoryImg, CalculateThumbnailHalvesStepByStep)
{
    for (const int channels : {1, 4}) {
        SCOPED_TRACE(channels);
        const auto make = [channels](int w, int h) {
            return aw::Reference<ilSPMemoryImg>(new ilSPMemoryImg(ilSize(w, h, 1, channels), ilUChar, ilInterleaved));
        };
        const auto paint = [channels](ilSPMemoryImg& img) {
            const int w = img.getXsize(), h = img.getYsize();
            Words px(std::size_t(w) * h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    px[std::size_t(y) * w + x] = scalePattern(x, y);
            if (channels == 1) {
                Bytes b(px.begin(), px.end());
                ASSERT_EQ(img.setTile3D(0, 0, 0, w, h, 1, b.data()), ilStatusOK);
            } else {
                ASSERT_EQ(img.setTile3D(0, 0, 0, w, h, 1, px.data()), ilStatusOK);
            }
        };
        auto img = make(64, 48);
        paint(*img);
        auto thumb = make(6, 6);
        const std::uint32_t mark = 0x5A5A5A5Au;
        ASSERT_EQ(thumb->fillTile3D(0, 0, 0, 6, 6, 1, &mark), ilStatusOK);
        img->CalculateThumbnail(thumb.get());

        // The same steps by hand: 64 x 48 -> 32 x 24 (bilinear) -> 16 x 12 (bicubic), then
        // min(6 / 16, 6 / 12) = 0.375 bilinear into 6 x 5 of the thumbnail.
        auto source = make(64, 48);
        paint(*source);
        auto a = make(32, 24), b = make(16, 12), expected = make(6, 6);
        ASSERT_EQ(expected->fillTile3D(0, 0, 0, 6, 6, 1, &mark), ilStatusOK);
        spTestFilters(*source, eFilterBilinear);
        source->SetScaleAndRotation(0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(source->getScaleTile(0, 0, 64, 48, a->getDataPtr(), 32, 24), ilStatusOK);
        spTestFilters(*a, eFilterBicubic);
        a->SetScaleAndRotation(0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(a->getScaleTile(0, 0, 32, 24, b->getDataPtr(), 16, 12), ilStatusOK);
        spTestFilters(*b, eFilterBilinear);
        b->SetScaleAndRotation(0.375f, 0.375f, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(b->getScaleTile(0, 0, 16, 12, expected->getDataPtr(), 6, 6), ilStatusOK);

        const std::size_t bytes = std::size_t(6) * 6 * channels;
        const auto* got = static_cast<const std::uint8_t*>(thumb->getDataPtr());
        const auto* want = static_cast<const std::uint8_t*>(expected->getDataPtr());
        EXPECT_EQ(Bytes(got, got + bytes), Bytes(want, want + bytes));
        EXPECT_EQ(got[bytes - 1], 0x5A); // the sixth row is beyond the scaled area
    }
}

TEST(ilSPMemoryImg, CalculateThumbnailRefusesWhatItCannotFill)
{
    auto img = scaleColour(40, 30, scalePattern);
    // A 1-channel thumbnail of a 4-channel image would be written four bytes per pixel.
    auto bytes = std::make_unique<std::uint8_t[]>(100 + 64);
    std::memset(bytes.get(), 0x5A, 100 + 64);
    ilSPMemoryImg wrapped(bytes.get(), ilSize(10, 10, 1, 1), ilUChar, ilInterleaved);
    img->CalculateThumbnail(&wrapped);
    for (int i = 0; i < 100 + 64; ++i)
        ASSERT_EQ(bytes[std::size_t(i)], 0x5A) << i;
    // Nothing to fill: nothing read, no status left on the image.
    ilSPMemoryImg empty(ilSize(0, 0, 1, 4), ilUChar, ilInterleaved);
    img->CalculateThumbnail(&empty);
    img->CalculateThumbnail(nullptr);
    EXPECT_EQ(img->getStatus(), ilStatusOK);
    EXPECT_EQ(img->getScaleX(), 1.0f);
}

TEST(ScaleImageBilinear, SizesAndCopies)
{
    auto colour = scaleColour(5, 3, scalePattern);
    ilSPMemoryImg* half = ScaleImageBilinear(colour.get(), 0.5f, 0.5f);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->getRefCount(), 1);
    EXPECT_EQ(half->getXsize(), 3);
    EXPECT_EQ(half->getYsize(), 2);
    EXPECT_EQ(half->getNumChans(), 4);
    // Bilinear at 0.5 on four channels reads every second pixel.
    Words px(6);
    ASSERT_EQ(half->getTile3D(0, 0, 0, 3, 2, 1, px.data()), ilStatusOK);
    EXPECT_EQ(px, (Words{scalePattern(0, 0), scalePattern(2, 0), scalePattern(4, 0), scalePattern(0, 2),
                         scalePattern(2, 2), scalePattern(4, 2)}));
    ilImage::sRelease(half);

    // Factor 1: a pixel-exact copy, from any kind of image.
    ilMemoryImg plain(ilSize(5, 3, 1, 4), ilUChar, ilInterleaved);
    ASSERT_EQ(plain.copyTile3D(0, 0, 0, 5, 3, 1, colour.get(), 0, 0, 0), ilStatusOK);
    for (ilImage* source : {static_cast<ilImage*>(colour.get()), static_cast<ilImage*>(&plain)}) {
        ilSPMemoryImg* same = ScaleImageBilinear(source, 1.0f, 1.0f);
        ASSERT_NE(same, nullptr);
        Words a(15), b(15);
        ASSERT_EQ(same->getTile3D(0, 0, 0, 5, 3, 1, a.data()), ilStatusOK);
        ASSERT_EQ(colour->getTile3D(0, 0, 0, 5, 3, 1, b.data()), ilStatusOK);
        EXPECT_EQ(a, b);
        ilImage::sRelease(same);
    }

    auto grey = scaleGrey(5, 3, [](int x, int y) { return std::uint8_t(x * 40 + y); });
    ilSPMemoryImg* wide = ScaleImageBilinear(grey.get(), 2.0f, 1.0f);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->getNumChans(), 1);
    EXPECT_EQ(wide->getXsize(), 10);
    EXPECT_EQ(wide->getYsize(), 3);
    ilImage::sRelease(wide);

    EXPECT_EQ(ScaleImageBilinear(nullptr, 1.0f, 1.0f), nullptr);
    ilSPMemoryImg* none = ScaleImageBilinear(grey.get(), NAN, 0.0f);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->getXsize(), 0);
    ilImage::sRelease(none);
}

namespace {

// FNV-1a over a frame's bytes.
std::uint64_t scaleFrameHash(const void* data, std::size_t bytes)
{
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < bytes; ++i) {
        h ^= static_cast<const unsigned char*>(data)[i];
        h *= 1099511628211ull;
    }
    return h;
}

// A canvas with gradients, a fine pattern and hard edges, every channel different.
std::uint32_t scaleFramePixel(int x, int y)
{
    const std::uint32_t noise = (std::uint32_t(x) * 2654435761u) ^ (std::uint32_t(y) * 40503u);
    const std::uint32_t band = ((x / 37 + y / 23) & 1) ? 0xFFu : 0x10u;
    return (((noise >> 7) & 0xFFu) << 24) | (band << 16) | (std::uint32_t((x * 3 + y) & 0xFF) << 8) |
           std::uint32_t((y * 255 / 701) & 0xFF);
}

} // namespace

// The display reads frame by frame: the frames of every filter at the display's zooms, from
// whole and odd (fractional) origins, through both forms of the read, with a destination
// offset and past the image's edges, in colour and grey, keep the bytes they were recorded with
// (FNV-1a of each frame, from the row-by-row reads before the reads ran in bands on threads).
TEST(ilSPMemoryImg, DisplayFramesKeepTheirRecordedBytes)
{
    constexpr int kCanvasW = 1103, kCanvasH = 701;
    constexpr int kFrameW = 389, kFrameH = 223;
    auto colour = scaleColour(kCanvasW, kCanvasH, scaleFramePixel);
    auto grey = scaleGrey(kCanvasW, kCanvasH, [](int x, int y) { return scaleFramePixel(x, y) >> 24; });
    const struct {
        float zoom;
        float x, y;  // source origin
        // The nine-argument read's destination offset (the display's form); -1: the seven-argument
        // read, which places the frame at the scaled origin and so is read from near the origin.
        int dstX, dstY;
    } reads[] = {
        {0.25f, 0.0f, 0.0f, -1, -1}, {0.25f, 37.3f, 51.7f, 0, 0}, {0.25f, 13.0f, 9.0f, 7, 3},
        {0.5f, 0.0f, 0.0f, -1, -1},  {0.5f, 101.9f, 33.1f, 0, 0},  {0.5f, 3.5f, 5.5f, 11, 0},
        {2.0f, 0.0f, 0.0f, -1, -1},  {2.0f, 211.3f, 97.7f, 0, 0},  {2.0f, 999.0f, 650.0f, 0, 0},
        {3.3f, 0.0f, 0.0f, -1, -1},  {3.3f, 17.7f, 401.3f, 0, 0},  {3.3f, 1033.5f, 655.25f, 5, 9},
        {3.3f, 301.0f, 203.0f, 0, 0}, {3.3f, 0.5f, 0.5f, -1, -1},
    };
    const FilterMethod filters[] = {eFilterPoint, eFilterBilinear, eFilterBicubic};
    std::vector<std::uint64_t> hashes;
    for (const auto& r : reads) {
        for (FilterMethod f : filters) {
            for (ilSPMemoryImg* img : {colour.get(), grey.get()}) {
                const int bytesPerPixel = img == colour.get() ? 4 : 1;
                spTestFilters(*img, f);
                img->SetScaleAndRotation(r.zoom, r.zoom, 0.0f, 0.0f, 0.0f);
                std::vector<std::uint8_t> frame(std::size_t(kFrameW) * kFrameH * bytesPerPixel, 0x5A);
                const float w = kFrameW / r.zoom, h = kFrameH / r.zoom;
                const ilStatus st = r.dstX < 0
                                        ? img->getScaleTile(r.x, r.y, w, h, frame.data(), kFrameW, kFrameH)
                                        : img->getScaleTile(r.x, r.y, w, h, frame.data(), r.dstX, r.dstY, kFrameW,
                                                            kFrameH);
                EXPECT_EQ(st, ilStatusOK);
                hashes.push_back(scaleFrameHash(frame.data(), frame.size()));
            }
        }
    }
    // Per read: point, bilinear, bicubic, each in colour then grey.
    const std::uint64_t recorded[] = {
        0x0981a3866d954c07ull, 0x3006d22a68aff72bull, 0x0981a3866d954c07ull, 0x6295171d44f268b1ull, 0x26322e198f5ca27aull, 0x6295171d44f268b1ull,
        0x0ecb6db63a63bc4bull, 0xa119923e53a7ca6bull, 0x0ecb6db63a63bc4bull, 0x45c6197dd08c5b0dull, 0xffb7e19a65b28914ull, 0x7ee87fb90f7e2bcbull,
        0x17f5913caaada071ull, 0x74f55d48afd563a6ull, 0x17f5913caaada071ull, 0xce39a96b0a2333caull, 0x6af33e138612ef80ull, 0x56da48bc5ef8d81dull,
        0xe35c50e08a634228ull, 0x67c2362920d89558ull, 0xe35c50e08a634228ull, 0x0c10d7050543ef1eull, 0x01aa0d3b7591ebc0ull, 0x0c10d7050543ef1eull,
        0x8d7d796bd9c714a5ull, 0x3f07ab9f54a4afe4ull, 0x8d7d796bd9c714a5ull, 0x0b0fb68efcda332aull, 0x0358c18d73376681ull, 0x1f1f20ba2bcd28ceull,
        0xf3e15c39dfa9b52bull, 0xeacba6721da24f85ull, 0xf3e15c39dfa9b52bull, 0xe58ef12167a28bddull, 0x909b4d211d85d423ull, 0x6e02ed954cfd1feeull,
        0x921ad5052e453923ull, 0x5ce0ae17da20d974ull, 0xce12f83779be3f61ull, 0xf06ee85afcb7f7f1ull, 0x5b9c9052a55f1617ull, 0xf06ee85afcb7f7f1ull,
        0x9aea585a68e3c235ull, 0xcd26d479f2d00ec1ull, 0xadea13c50f573086ull, 0x70379cb0f9645a50ull, 0xa81c190b6d8ae877ull, 0x9b0753acd0f1fa4bull,
        0xa43fad89a37dd343ull, 0x562c991a086b078full, 0xb71e81d635dcd197ull, 0x4b496797b1d6a867ull, 0x95f74528894aeac3ull, 0x72e09e22f883d890ull,
        0x9db005b20de92ea5ull, 0xca835d4397602e80ull, 0x0baa23a0ec0b3cafull, 0x0111ab2dd5785c62ull, 0x46e9048a98563dedull, 0x0111ab2dd5785c62ull,
        0x419d0e6a66cc4fe1ull, 0xfe38dd88aebbe492ull, 0x4ea28455b122c49full, 0xaab554e0403e8e1dull, 0xe977d48ae462fed2ull, 0x23b38a6791860321ull,
        0xac6280e2dbdf0265ull, 0x0e697383cdae47dcull, 0xd8525af4e0c0eec8ull, 0xf07cc535c183753eull, 0x517416dbe3721e88ull, 0x2d96693dab3f7c77ull,
        0x04324e49ba2a9f44ull, 0x2dfcb06f52d64cb2ull, 0x554a928f19188350ull, 0xc103ab2310eecd42ull, 0x0f9d598f6de7b3caull, 0x778377e81c581243ull,
        0x9c5df377c3ee4a11ull, 0x9b7ed77ffefc3c9aull, 0xf49d604dc35f8e25ull, 0x011bad1c45cee524ull, 0x94853e41c3872635ull, 0x011bad1c45cee524ull,
    };
    ASSERT_EQ(std::size(recorded), hashes.size());
    for (std::size_t k = 0; k < hashes.size(); ++k)
        EXPECT_EQ(hashes[k], recorded[k]) << "read " << k / 6 << ", filter " << k / 2 % 3 << ", channels "
                                          << (k % 2 ? 1 : 4);
}

// Colour bilinear reads at zooms between the display's, different along x and y, from odd
// origins, over a canvas of noise (every fraction meets every channel value): the frames keep the
// bytes recorded from the reads that blended each output pixel from its four source pixels at
// once, before each source row came to be blended along x once for the output rows that share it.
TEST(ilSPMemoryImg, BilinearColourFramesKeepTheirRecordedBytes)
{
    constexpr int kCanvasW = 613, kCanvasH = 409;
    constexpr int kFrameW = 301, kFrameH = 197;
    auto colour = scaleColour(kCanvasW, kCanvasH, [](int x, int y) {
        std::uint32_t v = std::uint32_t(x) * 2654435761u ^ (std::uint32_t(y) * 2246822519u + 374761393u);
        v ^= v >> 15;
        return v * 2246822519u;
    });
    const struct {
        float zoomX, zoomY;
        float x, y;
        int dstX, dstY;
    } reads[] = {
        {0.3f, 0.3f, 5.3f, 7.9f, 0, 0},     {0.75f, 0.75f, 11.1f, 3.6f, 2, 5}, {1.25f, 1.25f, 0.0f, 0.0f, 0, 0},
        {1.5f, 1.5f, 101.7f, 77.2f, 0, 0},  {2.7f, 2.7f, 333.3f, 211.1f, 3, 1}, {4.0f, 4.0f, 560.5f, 360.5f, 0, 0},
        {5.9f, 5.9f, 17.2f, 390.9f, 0, 0},  {12.5f, 12.5f, 600.1f, 1.7f, 0, 0}, {1.7f, 0.6f, 41.4f, 12.3f, 0, 0},
        {0.6f, 2.4f, 9.9f, 101.1f, 4, 0},   {3.0f, 1.0f, 77.0f, 55.5f, 0, 0},   {1.0f, 3.0f, 55.5f, 77.0f, 0, 0},
    };
    std::vector<std::uint64_t> hashes;
    for (const auto& r : reads) {
        spTestFilters(*colour, eFilterBilinear);
        colour->SetScaleAndRotation(r.zoomX, r.zoomY, 0.0f, 0.0f, 0.0f);
        std::vector<std::uint8_t> frame(std::size_t(kFrameW) * kFrameH * 4, 0x5A);
        EXPECT_EQ(colour->getScaleTile(r.x, r.y, kFrameW / r.zoomX, kFrameH / r.zoomY, frame.data(), r.dstX, r.dstY,
                                       kFrameW, kFrameH),
                  ilStatusOK);
        hashes.push_back(scaleFrameHash(frame.data(), frame.size()));
    }
    const std::uint64_t recorded[] = {
        0xda44210954030456ull, 0x9b52387bce5beaf2ull, 0x25a9088adcb94884ull, 0xaba650721a666be2ull,
        0x7d5bde81b1ea5a6dull, 0x26317b347df44070ull, 0x7d6faf86c4d10dbdull, 0x97cf4f987e71402eull,
        0x82b2b3e1953e9423ull, 0x47aab7cc2ed67ae2ull, 0xd64658f1cae1ae64ull, 0x528d13fafce659f9ull,
    };
    ASSERT_EQ(std::size(recorded), hashes.size());
    for (std::size_t k = 0; k < hashes.size(); ++k)
        EXPECT_EQ(hashes[k], recorded[k]) << "read " << k;
}

// The display reads split their rows into bands on worker threads: every band count gives the
// frame that the calling thread alone reads (and runs under the thread sanitizer).
TEST(ilSPMemoryImgThreads, FramesReadInBandsMatchTheOneThreadFrame)
{
    constexpr int kCanvasW = 901, kCanvasH = 577;
    constexpr int kFrameW = 300, kFrameH = 211;
    auto colour = scaleColour(kCanvasW, kCanvasH, scaleFramePixel);
    auto grey = scaleGrey(kCanvasW, kCanvasH, [](int x, int y) { return scaleFramePixel(x, y) & 0xFF; });
    for (float zoom : {0.25f, 0.5f, 2.0f, 3.3f}) {
        for (FilterMethod f : {eFilterPoint, eFilterBilinear, eFilterBicubic}) {
            for (ilSPMemoryImg* img : {colour.get(), grey.get()}) {
                SCOPED_TRACE(testing::Message() << "zoom " << zoom << ", filter " << f << ", channels "
                                                << img->getNumChans());
                const std::size_t bytes = std::size_t(kFrameW) * kFrameH * std::size_t(img->getNumChans());
                spTestFilters(*img, f);
                img->SetScaleAndRotation(zoom, zoom, 0.0f, 0.0f, 0.0f);
                const float w = kFrameW / zoom, h = kFrameH / zoom;
                std::vector<std::uint8_t> one(bytes, 0x11);
                ilSetBandThreads(1);
                EXPECT_EQ(img->getScaleTile(7.5f, 3.25f, w, h, one.data(), 0, 0, kFrameW, kFrameH), ilStatusOK);
                for (int threads : {2, 3, 8}) {
                    ilSetBandThreads(threads);
                    std::vector<std::uint8_t> banded(bytes, 0x11);  // as one: where no source reaches
                    EXPECT_EQ(img->getScaleTile(7.5f, 3.25f, w, h, banded.data(), 0, 0, kFrameW, kFrameH),
                              ilStatusOK);
                    EXPECT_EQ(banded, one) << threads << " threads";
                }
                ilSetBandThreads(0);
            }
        }
    }
}

namespace {

// A noisy canvas pixel: every fraction meets every channel value.
std::uint32_t scaleNoisePixel(int x, int y)
{
    std::uint32_t v = std::uint32_t(x) * 2654435761u ^ (std::uint32_t(y) * 2246822519u + 374761393u);
    v ^= v >> 13;
    return v * 3266489917u;
}

std::uint32_t scaleChannel(std::uint32_t px, int c) { return (px >> (8 * c)) & 0xFFu; }

// A map entry as the read takes it: an index past the map's ends takes the nearest entry.
std::uint32_t scaleEntryAt(const ilSPMemoryImg::ScaleMap& m, std::int64_t k)
{
    return m.map[std::clamp<std::int64_t>(k, m.first, m.last) - m.first];
}

// One bicubic output pixel evaluated on its own, as the reads did before they were separated
// into kept row passes: the 4 x 4 source block around the map entries, each of its rows blended
// across (sum of value * weight, >> 8, per channel), then the four results blended down.
std::uint32_t scaleCubicPixel(const std::function<std::uint32_t(int, int)>& px, int width, int height,
                              std::uint32_t ex, std::uint32_t ey, int channels)
{
    const std::uint32_t* table = ilBicubicWeights();
    const auto taps = [](std::uint32_t e, int size, int k) {
        return std::clamp(std::min<int>(int(e >> 8), size - 1) - 1 + k, 0, size - 1);
    };
    const auto weight = [&](std::uint32_t e, int k) { return (table[e & 0xFFu] >> (8 * k)) & 0xFFu; };
    std::uint32_t out = 0;
    for (int c = 0; c < channels; ++c) {
        std::uint32_t down = 0;
        for (int k = 0; k < 4; ++k) {
            std::uint32_t across = 0;
            for (int m = 0; m < 4; ++m)
                across += scaleChannel(px(taps(ex, width, m), taps(ey, height, k)), c) * weight(ex, m);
            down += (across >> 8) * weight(ey, k);
        }
        out |= (down >> 8) << (8 * c);
    }
    return out;
}

// One colour bilinear output pixel on its own: the 16.16 position of column i (row j) from the
// single-precision reciprocal of the scale, the pixel there and its right (lower) neighbour, the
// last column (row) standing in for the one beyond it, through the shared kernel.
std::uint32_t scaleLinearWordPixel(const std::function<std::uint32_t(int, int)>& px, int width, int height,
                                   float zoom, int outX, int outY, int i, int j)
{
    const auto pos = [&](int first, int k, int size) {
        const double inv = static_cast<double>(1.0f / zoom);
        const std::int64_t start = static_cast<std::int64_t>(static_cast<double>(first) * inv * 65536.0);
        const std::int64_t step = static_cast<std::int64_t>(inv * 65536.0 + 0.5);
        return std::clamp<std::int64_t>(start + std::int64_t(k) * step, 0, std::int64_t(size - 1) << 16);
    };
    const std::int64_t px16 = pos(outX, i, width), py16 = pos(outY, j, height);
    const int c = int(px16 >> 16), r = int(py16 >> 16);
    const int right = std::min(c + 1, width - 1), below = std::min(r + 1, height - 1);
    const unsigned fx = unsigned(px16 >> 8) & 0xFFu, fy = r + 1 >= height ? 0u : unsigned(py16 >> 8) & 0xFFu;
    return ilBilinearWord(px(c, r), px(right, r), px(c, below), px(right, below), fx, fy);
}

// One grey bilinear output byte on its own, from the map entries, through the shared kernel.
std::uint32_t scaleLinearBytePixel(const std::function<std::uint32_t(int, int)>& px, int width, int height,
                                   std::uint32_t ex, std::uint32_t ey)
{
    const int c = std::min<int>(int(ex >> 8), width - 1), r = std::min<int>(int(ey >> 8), height - 1);
    const unsigned char top[2] = {std::uint8_t(px(c, r)), std::uint8_t(px(std::min(c + 1, width - 1), r))};
    const unsigned char bottom[2] = {std::uint8_t(px(c, std::min(r + 1, height - 1))),
                                     std::uint8_t(px(std::min(c + 1, width - 1), std::min(r + 1, height - 1)))};
    unsigned char out = 0;
    BilinearInterp(top, bottom, static_cast<unsigned char>(ex & 0xFFu), static_cast<unsigned char>(ey & 0xFFu), &out);
    return out;
}

} // namespace

// The display reads keep each source row's pass for the output rows that share it, keep a
// reduced row's passes in registers, and run in bands on threads: at the display's zooms and
// between them, on odd frame sizes, from odd origins, with destination offsets and up to the
// image's far edges, every pixel is the one a read of that pixel alone gives (its source block
// blended across, then down), and nothing outside the frame is written.
TEST(ilSPMemoryImgThreads, FramesMatchTheirPixelsReadOneByOne)
{
    constexpr int kCanvasW = 509, kCanvasH = 347;
    const std::function<std::uint32_t(int, int)> colourPx = scaleNoisePixel;
    const std::function<std::uint32_t(int, int)> greyPx = [](int x, int y) { return scaleNoisePixel(x, y) >> 24; };
    auto colour = scaleColour(kCanvasW, kCanvasH, colourPx);
    auto grey = scaleGrey(kCanvasW, kCanvasH, [&](int x, int y) { return std::uint8_t(greyPx(x, y)); });
    enum class Where { kInside, kFarEdges, kOrigin };
    const struct {
        float zoom;
        Where where;
        int dstX, dstY;
    } reads[] = {
        {0.25f, Where::kInside, 0, 0}, {0.25f, Where::kFarEdges, 3, 7}, {0.25f, Where::kOrigin, 5, 1},
        {0.5f, Where::kInside, 1, 0},  {0.5f, Where::kFarEdges, 0, 0},  {0.5f, Where::kOrigin, 0, 3},
        {2.0f, Where::kInside, 0, 0},  {2.0f, Where::kFarEdges, 7, 5},  {2.0f, Where::kOrigin, 0, 0},
        {3.3f, Where::kInside, 2, 9},  {3.3f, Where::kFarEdges, 0, 0},  {3.3f, Where::kOrigin, 1, 1},
        {0.2f, Where::kInside, 0, 0},  {0.3f, Where::kInside, 3, 0},    {0.125f, Where::kFarEdges, 0, 2},
        {0.7f, Where::kInside, 0, 0},  {1.4f, Where::kFarEdges, 0, 0},
    };
    for (const auto& r : reads) {
        // An odd frame as large as the canvas allows at this zoom (at most 157 by 61 pixels).
        const float margin = r.where == Where::kInside ? 13.7f : r.where == Where::kOrigin ? 0.5f : 0.0f;
        const int cols = std::min(157, int((kCanvasW - 2 * margin - 1) * r.zoom)) | 1;
        const int rows = std::min(61, int((kCanvasH - 2 * margin - 1) * r.zoom)) | 1;
        const float w = cols / r.zoom, h = rows / r.zoom;
        const float x = r.where == Where::kFarEdges ? kCanvasW - w : margin;
        const float y = r.where == Where::kFarEdges ? kCanvasH - h : margin * 0.4f;
        const int bufW = r.dstX + cols, bufH = r.dstY + rows;
        for (FilterMethod f : {eFilterBilinear, eFilterBicubic}) {
            for (ilSPMemoryImg* img : {colour.get(), grey.get()}) {
                const int channels = img->getNumChans();
                const auto& px = channels == 4 ? colourPx : greyPx;
                spTestFilters(*img, f);
                img->SetScaleAndRotation(r.zoom, r.zoom, 0.0f, 0.0f, 0.0f);
                for (int threads : {1, 3, 8}) {
                    SCOPED_TRACE(testing::Message() << "zoom " << r.zoom << " at (" << x << ", " << y << "), filter "
                                                    << f << ", channels " << channels << ", " << threads
                                                    << " threads");
                    ilSetBandThreads(threads);
                    std::vector<std::uint32_t> frame(std::size_t(bufW) * bufH, 0xA5A5A5A5u);
                    ASSERT_EQ(img->getScaleTile(x, y, w, h, frame.data(), r.dstX, r.dstY, bufW, bufH), ilStatusOK);
                    ilSetBandThreads(0);
                    const int outX = static_cast<int>(std::lround(x * r.zoom));
                    const int outY = static_cast<int>(std::lround(y * r.zoom));
                    const auto& hm = img->getHorizontalMap();
                    const auto& vm = img->getVerticalMap();
                    int wrong = 0;
                    for (int j = 0; j < bufH && wrong < 5; ++j) {
                        for (int i = 0; i < bufW && wrong < 5; ++i) {
                            const bool inFrame = i >= r.dstX && j >= r.dstY;
                            std::uint32_t want = channels == 4 ? 0xA5A5A5A5u : 0xA5u;
                            if (inFrame) {
                                const int fi = i - r.dstX, fj = j - r.dstY;
                                if (f == eFilterBicubic)
                                    want = scaleCubicPixel(px, kCanvasW, kCanvasH, scaleEntryAt(hm, outX + fi),
                                                           scaleEntryAt(vm, outY + fj), channels);
                                else if (channels == 4)
                                    want = scaleLinearWordPixel(px, kCanvasW, kCanvasH, r.zoom, outX, outY, fi, fj);
                                else
                                    want = scaleLinearBytePixel(px, kCanvasW, kCanvasH, scaleEntryAt(hm, outX + fi),
                                                                scaleEntryAt(vm, outY + fj));
                            }
                            std::uint32_t got = 0;
                            std::memcpy(&got, reinterpret_cast<const std::uint8_t*>(frame.data()) +
                                                  (std::size_t(j) * bufW + i) * std::size_t(channels),
                                        std::size_t(channels));
                            if (got != want) {
                                ++wrong;
                                ADD_FAILURE() << "pixel (" << i << ", " << j << ") is " << std::hex << got
                                              << ", read alone " << want;
                            }
                        }
                    }
                    // A grey frame fills the first quarter of the words: the rest stays as it was.
                    if (channels == 1) {
                        for (std::size_t k = (std::size_t(bufW) * bufH + 3) / 4; k < frame.size(); ++k)
                            ASSERT_EQ(frame[k], 0xA5A5A5A5u) << k;
                    }
                }
            }
        }
    }
}
