// The software painter's general kernels against a per-channel transcription of their formulas,
// over the four pixel pairs, every factor pair, coverage or not, one colour or a source per
// pixel, and partial write masks; then the fixed values that pin the formulas themselves.

#include "BlendDither.h"
#include "SoftPaintOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// Bit k of the value moves to bit (bits - 1 - k), and bits above that width are dropped. The
// fixture's counter of 45 is 101101 in six bits, which reads the same backwards, so v is 45; in
// eight bits 00101101 becomes 10110100, so u is 180.
unsigned kernelReverseBits(unsigned value, int bits)
{
    unsigned r = 0;
    for (int k = 0; k < bits; ++k)
        r |= ((value >> k) & 1u) << (bits - 1 - k);
    return r;
}

// --- The reference: one channel at a time, as the formulas are written.

struct KernelRef {
    // Plain ints, so the codes that no factor has are stored and compared like the rest.
    int sf, df;
    unsigned v, u; // dither in 64ths (32-bit destinations) and 256ths (8-bit)
};

// One term of the general sum: channel X weighted by factor code f. Weights count in 256ths, so
// 256 - a keeps X whole at a = 0, while code 6 at a = 255 turns 255 into 254. A code not listed
// gives zero, which is what the two odd pairs of kernelPairs expect.
unsigned kernelRefTerm(unsigned X, int f, unsigned a, unsigned Da)
{
    switch (f) {
    case 0:
        return 0;
    case 1:
        return X;
    case 6:
        return (X * a) >> 8;
    case 7:
        return a == 0 ? X : (X * (256 - a)) >> 8;
    case 8:
        return (X * Da) >> 8;
    case 9:
        return (X * (256 - Da)) >> 8;
    default:
        return 0;
    }
}

// Sums here are unsigned and cannot fall below zero, so an upper limit is enough.
unsigned kernelSat(unsigned v) { return v > 255 ? 255 : v; }

// The result channels of one pixel; false when the pixel stays as it is.
bool kernelRefPixel(const KernelRef& k, int n, const unsigned* S, const unsigned* D, unsigned Da, unsigned a, bool one,
                    bool coverage, unsigned* out)
{
    const bool wide = n == 4;
    auto is = [&](int s, int d) { return k.sf == s && k.df == d; };
    // Each return of false depends on the factors, a and the two flags but not on c, so it is
    // taken at the first channel, before out holds a partial result.
    for (int c = 0; c < n; ++c) {
        if (is(1, 7)) {
            // Without this exit, coverage 0 would still add the whole source colour, since S is
            // not scaled by a in this pair.
            if (a == 0)
                return false;
            out[c] = kernelSat(S[c] + ((D[c] * (256 - a)) >> 8));
        } else if (is(9, 1)) {
            // The source fills what the destination's alpha leaves open: S = 100 over Da = 200
            // adds (100 * 56) >> 8 = 21.
            out[c] = kernelSat(D[c] + ((S[c] * (256 - Da)) >> 8));
        } else if (is(6, 7)) {
            if (a == 0)
                return false;
            if (wide) {
                // Both products are cut to 64ths separately before the dither is added, so the low
                // two bits of each are lost. With a = 255, S = 200, D = 255 and v = 45 this is
                // 12750 + 45 + 63 = 12858, and 12858 >> 6 is 200.
                unsigned t = ((a * S[c]) >> 2) + k.v + ((D[c] * (256 - a)) >> 2);
                out[c] = (t > 16383 ? 16383 : t) >> 6;
            } else {
                // The 8-bit form keeps the products at full precision and adds its dither in
                // 256ths, so it can round differently from the 32-bit form on the same values.
                const unsigned sum = a * S[c] + k.u + D[c] * (256 - a);
                out[c] = sum > 65535 ? 255 : sum >> 8;
            }
        } else if (is(1, 0)) {
            out[c] = S[c];
        } else if (is(8, 0)) {
            out[c] = (S[c] * Da) >> 8;
        } else if (is(0, 6)) {
            // One colour at alpha 255 keeps the pixel exactly. The same alpha in the per-pixel
            // form goes through the formula and loses a step: D = 200 becomes (200 * 255) >> 8 =
            // 199.
            if (one && a == 255)
                return false;
            out[c] = (D[c] * a) >> 8;
        } else if (is(9, 0)) {
            out[c] = (S[c] * (256 - Da)) >> 8;
        } else if (is(0, 7)) {
            if (a == 0)
                return false;
            out[c] = (D[c] * (256 - a)) >> 8;
        } else if (is(9, 6)) {
            // Alpha 0 clears the channel altogether: the source term is dropped too, although S *
            // (256 - Da) may be above zero.
            if (a == 0) {
                out[c] = 0;
            } else if (wide) {
                unsigned t = ((S[c] * (256 - Da)) >> 2) + ((D[c] * a) >> 2);
                out[c] = (t > 16383 ? 16383 : t) >> 6;
            } else {
                // On an 8-bit destination D[0] is the alpha itself, so 256 - D[c] is the weight
                // 256 - Da of the wide form.
                const unsigned sum = D[c] * a + S[c] * (256 - D[c]);
                out[c] = sum > 65535 ? 255 : sum >> 8;
            }
        } else if (is(1, 1)) {
            out[c] = kernelSat(S[c] + D[c]);
        } else {
            // Among the tested pairs, (8, 7) and (9, 7) reach this test with destination code 7.
            // For one colour, coverage 0 keeps the pixel; per pixel, the source term is still
            // added.
            if (one && coverage && a == 0 && k.df == 7)
                return false;
            out[c] = kernelSat(kernelRefTerm(S[c], k.sf, a, Da) + kernelRefTerm(D[c], k.df, a, Da));
        }
    }
    return true;
}

// Splits both pixels into channels, runs kernelRefPixel and packs the result back into d. The
// write mask is applied here for 32-bit destinations; for 8-bit ones the caller must decide from
// the mask whether to call at all.
template <class Dst, class Src>
void kernelRefApply(const KernelRef& k, Dst& d, Src s, bool coverage, unsigned cov, bool one, std::uint32_t mask)
{
    unsigned S[4] = {}, D[4] = {};
    int n = 1;
    if constexpr (sizeof(Dst) == 4) {
        n = 4;
        for (int c = 0; c < 4; ++c) {
            D[c] = (d >> (8 * c)) & 255u;
            // Channel 3, the top byte, is alpha. An 8-bit source is alpha without colour, so its
            // colour channels are 0.
            S[c] = sizeof(Src) == 4 ? (std::uint32_t(s) >> (8 * c)) & 255u : (c == 3 ? unsigned(s) : 0u);
        }
    } else {
        D[0] = d;
        // An 8-bit destination takes just the alpha byte of a 32-bit source.
        S[0] = sizeof(Src) == 4 ? std::uint32_t(s) >> 24 : unsigned(s);
    }
    // Coverage, when given, replaces this alpha as a; it does not multiply it. Da comes from the
    // destination as it was before the blend.
    const unsigned sourceAlpha = n == 4 ? S[3] : S[0];
    const unsigned Da = n == 4 ? D[3] : D[0];
    unsigned out[4] = {};
    if (!kernelRefPixel(k, n, S, D, Da, coverage ? cov : sourceAlpha, one, coverage, out))
        return;
    if constexpr (sizeof(Dst) == 4) {
        const std::uint32_t r = out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24;
        // Bits outside the mask keep their old value, so a mask of 0xFF000000 changes alpha and
        // leaves the colour.
        d = (d & ~mask) | (r & mask);
    } else {
        d = static_cast<Dst>(out[0]);
    }
}

// --- The fixture: buffers of each pixel type with the area and its sources at offsets.

constexpr int kDstRow = 11, kDstRows = 7, kX = 2, kY = 1, kW = 7, kH = 5;
// Row length and offsets differ from those of the destination and the coverage, so a mix-up
// between them reads other noise. The 7 by 5 area at (3, 2) ends at column 10 of 13 and row 7 of
// 9.
constexpr int kSrcRow = 13, kSrcRows = 9, kSX = 3, kSY = 2;
constexpr int kCovRow = 10, kCovRows = 9, kCX = 1, kCY = 3;

// Each byte is drawn on its own, so colours may exceed their alpha and the saturating branches are
// exercised. The engine is shared by reference: a buffer's content depends on the draws made
// before it.
template <class T>
std::vector<T> kernelNoise(std::mt19937& random, std::size_t n)
{
    std::vector<T> v(n);
    for (auto& p : v) {
        // A good share of transparent, opaque and zero values: the paths differ there.
        T value = 0;
        for (std::size_t b = 0; b < sizeof(T); ++b) {
            const unsigned pick = random() % 8;
            const unsigned byte = pick == 0 ? 0u : pick == 1 ? 255u
                                                             : random() & 255u;
            value = static_cast<T>(value | static_cast<T>(std::uint32_t(byte) << (8 * b)));
        }
        p = value;
    }
    return v;
}

} // namespace

class SoftPaintOpsKernels : public ::testing::Test {
protected:
    // Blends one rectangle with the painter and with the reference from the same seeded buffers,
    // then compares the whole destination, so a write outside the area fails as well.
    template <class Dst, class Src>
    void checkRect(BlendFactor sf, BlendFactor df, bool coverage, bool one, std::uint32_t mask, std::uint32_t seed)
    {
        std::mt19937 random(seed);
        auto dst = kernelNoise<Dst>(random, kDstRow * kDstRows);
        auto src = kernelNoise<Src>(random, kSrcRow * kSrcRows);
        auto cov = kernelNoise<std::uint8_t>(random, kCovRow * kCovRows);
        auto expected = dst;
        // A source row length of 0 stands for one colour. The painter still receives the offsets,
        // but the reference reads src[0] and cov[0], so the offsets must have no effect in that
        // case.
        const int srcRow = one ? 0 : kSrcRow;
        SoftPaintOps painter(nullptr);
        painter.blend_func(sf, df);
        // Global state that the blend reads, so it is set before every call. The reference uses
        // one v and one u for the whole area, hence one dither per call, not per pixel.
        BlendDitherCounter = 45;
        BlendDitherUsed = false;
        const KernelRef ref{sf, df, kernelReverseBits(45, 6), kernelReverseBits(45, 8)};
        // An 8-bit destination is blended when the mask covers the alpha byte. Otherwise expected
        // stays a plain copy of dst, and the painter must leave everything as it was.
        const bool blends = sizeof(Dst) == 4 || (mask & 0xFF000000u) == 0xFF000000u;
        for (int j = 0; blends && j < kH; ++j)
            for (int i = 0; i < kW; ++i) {
                const Src s = one ? src[0] : src[(kSY + j) * kSrcRow + kSX + i];
                const unsigned c = one ? cov[0] : cov[(kCY + j) * kCovRow + kCX + i];
                kernelRefApply(ref, expected[(kY + j) * kDstRow + kX + i], s, coverage, c, one, mask);
            }
        painter.blend_it_(kX, kY, kW, kH, dst.data(), kDstRow, mask, src.data(), srcRow, kSX, kSY,
                          coverage ? cov.data() : nullptr, kCovRow, kCX, kCY);
        EXPECT_EQ(dst, expected);
        // The flag is expected from the factors and the mask alone, even if every alpha in the
        // area happens to be 0.
        EXPECT_EQ(BlendDitherUsed, blends && sf == eBlendSrcAlpha && df == eBlendOneMinusSrcAlpha);
    }

    // Maps that end a row at column 9 (an entry past the page) and, when stopEarly, the call at
    // row 4 (an entry of -1, which reads as past the page too).
    template <class Dst, class Src>
    void checkMapped(BlendFactor sf, BlendFactor df, bool coverage, std::uint32_t mask, bool stopEarly, std::uint32_t seed)
    {
        std::mt19937 random(seed);
        constexpr int spw = 7, sph = 5;
        // From column 2 the entries 0, 0, 1, 2, 2, 4, 6 are painted and 99 at column 9 ends the
        // row. The valid 5 after it must not be painted, nor may columns 0 and 1, which lie before
        // the start.
        const int colMap[kDstRow] = {3, 3, 0, 0, 1, 2, 2, 4, 6, 99, 5};
        const int rowMap[kDstRows] = {9, 1, 1, 2, stopEarly ? -1 : 3, 4, 0};
        auto dst = kernelNoise<Dst>(random, kDstRow * kDstRows);
        auto src = kernelNoise<Src>(random, spw * sph);
        auto cov = kernelNoise<std::uint8_t>(random, kCovRow * kCovRows);
        auto expected = dst;
        SoftPaintOps painter(nullptr);
        painter.blend_func(sf, df);
        BlendDitherCounter = 45;
        const KernelRef ref{sf, df, kernelReverseBits(45, 6), kernelReverseBits(45, 8)};
        const bool blends = sizeof(Dst) == 4 || (mask & 0xFF000000u) == 0xFF000000u;
        int expectedFirst = 2, expectedRow = 1;
        if (blends) {
            int end = 2;
            for (; expectedRow <= 6; ++expectedRow) {
                // As unsigned, -1 becomes 4294967295, so one comparison rejects both negative
                // entries and entries past the page.
                const unsigned R = static_cast<unsigned>(rowMap[expectedRow]);
                if (R >= sph)
                    break;
                int k = 2;
                for (; k <= 10 && static_cast<unsigned>(colMap[k]) < spw; ++k) {
                    const unsigned Q = static_cast<unsigned>(colMap[k]);
                    // Coverage is looked up by source position (Q, R), not by destination, so a
                    // source pixel that is repeated brings the same coverage byte each time.
                    kernelRefApply(ref, expected[expectedRow * kDstRow + k], src[R * spw + Q], coverage,
                                   cov[(kCY + R) * kCovRow + kCX + Q], false, mask);
                }
                end = k;
            }
            // The column reported is where the last painted row stopped, here 9. The row is 4 when
            // the map ends early and 7, one past the last, when it does not.
            expectedFirst = end;
        }
        // Passed in as the start and changed by the call to where it stopped; the ends 10 and 6
        // are inclusive. A mask that rules out blending leaves both at their start.
        int first = 2, row = 1;
        painter.blend_it_(first, row, 10, 6, dst.data(), kDstRow, mask, src.data(), spw, sph, colMap, rowMap,
                          coverage ? cov.data() : nullptr, kCovRow, kCX, kCY);
        EXPECT_EQ(dst, expected);
        EXPECT_EQ(first, expectedFirst);
        EXPECT_EQ(row, blends ? expectedRow : 1);
    }
};

namespace {

struct KernelPair {
    BlendFactor sf, df;
};

std::vector<KernelPair> kernelPairs()
{
    // Six codes on each side give 36 pairs, and the two added below make 38.
    const int codes[] = {0, 1, 6, 7, 8, 9};
    std::vector<KernelPair> pairs;
    for (int s : codes)
        for (int d : codes)
            pairs.push_back({static_cast<BlendFactor>(s), static_cast<BlendFactor>(d)});
    pairs.push_back({static_cast<BlendFactor>(5), static_cast<BlendFactor>(3)}); // codes no factor has
    pairs.push_back({eBlendOne, static_cast<BlendFactor>(2)});
    return pairs;
}

// The mask is printed in decimal: 4278190080 is alpha alone and 16777215 is colour alone.
std::string kernelTrace(const KernelPair& p, bool coverage, bool one, std::uint32_t mask)
{
    return "factors (" + std::to_string(p.sf) + ", " + std::to_string(p.df) + ")" +
           (coverage ? ", coverage" : ", no coverage") + (one ? ", one colour" : ", per pixel") + ", mask " +
           std::to_string(mask);
}

const std::uint32_t kKernelMasks[] = {0xFFFFFFFFu, 0xFF000000u, 0x00FFFFFFu};

// Runs check(destination pixel, source pixel) for the four pairs of pixel types.
template <class Check>
void kernelForEachPixelPair(Check check)
{
    // Sizes chosen at run time are turned into types here: the zero pixels passed to check carry
    // nothing but their type, which the callers recover with decltype.
    const struct {
        const char* name;
        int dstBytes, srcBytes;
    } pairs[] = {{"32-bit over 32-bit", 4, 4}, {"32-bit from 8-bit", 4, 1}, {"8-bit from 32-bit", 1, 4}, {"8-bit over 8-bit", 1, 1}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(pair.name);
        if (pair.dstBytes == 4 && pair.srcBytes == 4)
            check(std::uint32_t{}, std::uint32_t{});
        else if (pair.dstBytes == 4)
            check(std::uint32_t{}, std::uint8_t{});
        else if (pair.srcBytes == 4)
            check(std::uint8_t{}, std::uint32_t{});
        else
            check(std::uint8_t{}, std::uint8_t{});
    }
}

} // namespace

TEST_F(SoftPaintOpsKernels, RectangleFormsMatchTheFormulas)
{
    std::uint32_t seed = 1;
    for (const KernelPair& p : kernelPairs())
        for (bool coverage : {false, true})
            for (bool one : {false, true})
                for (std::uint32_t mask : kKernelMasks) {
                    // Seeds advance with every variant, so no two combinations share their noise,
                    // while the four pixel pairs of one variant do share a seed.
                    SCOPED_TRACE(kernelTrace(p, coverage, one, mask));
                    // One colour meets its whole-area rules only for some values of its alpha and
                    // coverage byte: several seeds reach them.
                    for (int variant = 0; variant < (one ? 6 : 1); ++variant, ++seed)
                        kernelForEachPixelPair([&](auto dst, auto src) {
                            checkRect<decltype(dst), decltype(src)>(p.sf, p.df, coverage, one, mask, seed);
                        });
                }
}

TEST_F(SoftPaintOpsKernels, IndexMapFormsMatchTheFormulasAndReportWhereTheyStopped)
{
    std::uint32_t seed = 1000;
    for (const KernelPair& p : kernelPairs())
        for (bool coverage : {false, true})
            for (std::uint32_t mask : kKernelMasks)
                for (bool stopEarly : {false, true}) {
                    SCOPED_TRACE(kernelTrace(p, coverage, false, mask) + (stopEarly ? ", rows end early" : ""));
                    ++seed;
                    kernelForEachPixelPair([&](auto dst, auto src) {
                        checkMapped<decltype(dst), decltype(src)>(p.sf, p.df, coverage, mask, stopEarly, seed);
                    });
                }
}

TEST_F(SoftPaintOpsKernels, PaintRoundsThroughTheDitherOfTheBlend)
{
    // Source channel 200, opaque, coverage 255, over opaque white: (12750 + v + 63) >> 6, and
    // alpha (16256 + v + 63) >> 6 = 255 for the dithers the counter gives once it has moved
    // (1 to 63; only the first dithering blend of a process, at v = 0, leaves 254).
    SoftPaintOps painter(nullptr);
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    const std::uint32_t source = 200u | 200u << 8 | 200u << 16 | 255u << 24;
    const std::uint8_t coverage = 255;
    // Counter 0 is left out because v = 0 gives alpha (16256 + 63) >> 6 = 254.
    for (unsigned counter = 1; counter < 64; ++counter) {
        BlendDitherCounter = counter;
        const unsigned v = kernelReverseBits(counter, 6);
        SCOPED_TRACE(v);
        std::uint32_t pixel = 0xFFFFFFFFu;
        painter.blend_it_(0, 0, 1, 1, &pixel, 1, 0xFFFFFFFFu, &source, 1, 0, 0, &coverage, 1, 0, 0);
        // 12750 + 63 is 12813, and 201 begins at 201 * 64 = 12864, so it takes v of 51 or more to
        // reach 201.
        const unsigned red = v <= 50 ? 200 : 201;
        EXPECT_EQ(pixel, red | red << 8 | red << 16 | 255u << 24);
    }
    // Coverage 0 leaves the pixel.
    const std::uint8_t none = 0;
    std::uint32_t pixel = 0x12345678u;
    painter.blend_it_(0, 0, 1, 1, &pixel, 1, 0xFFFFFFFFu, &source, 1, 0, 0, &none, 1, 0, 0);
    EXPECT_EQ(pixel, 0x12345678u);
}

TEST_F(SoftPaintOpsKernels, WriteMasksOnEachDestination)
{
    SoftPaintOps painter(nullptr);
    painter.blend_func(eBlendOne, eBlendZero);
    const std::uint32_t source = 0x11223344u;
    // Only alpha may change on a 32-bit destination.
    std::uint32_t wide = 0xAABBCCDDu;
    painter.blend_it_(0, 0, 1, 1, &wide, 1, 0xFF000000u, &source, 1, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(wide, 0x11BBCCDDu);
    // An 8-bit destination is its alpha byte: blended under 0xFF000000, untouched under 0x00FFFFFF.
    std::uint8_t narrow = 7;
    // The copied byte is 0x11, the alpha of the source, not its lowest byte 0x44.
    painter.blend_it_(0, 0, 1, 1, &narrow, 1, 0xFF000000u, &source, 1, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(narrow, 0x11);
    narrow = 7;
    painter.blend_it_(0, 0, 1, 1, &narrow, 1, 0x00FFFFFFu, &source, 1, 0, 0, nullptr, 0, 0, 0);
    EXPECT_EQ(narrow, 7);
}

TEST_F(SoftPaintOpsKernels, OverUsesCoverageInPlaceOfTheSourceAlpha)
{
    SoftPaintOps painter(nullptr);
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    const std::uint32_t source = 10u | 20u << 8 | 30u << 16 | 40u << 24; // its own alpha plays no part
    const std::uint32_t dst0 = 100u | 100u << 8 | 100u << 16 | 200u << 24;
    // At coverage 128 the source is added in full and the destination halved: 10 + 50 = 60 and,
    // for alpha, 40 + 100 = 140. At 255 the destination's share is at most (200 * 1) >> 8 = 0.
    const struct {
        std::uint8_t coverage;
        std::uint32_t expected;
    } cases[] = {
        {255, source},
        {128, 60u | 70u << 8 | 80u << 16 | 140u << 24},
        {0, dst0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.coverage));
        std::uint32_t pixel = dst0;
        painter.blend_it_(0, 0, 1, 1, &pixel, 1, 0xFFFFFFFFu, &source, 1, 0, 0, &c.coverage, 1, 0, 0);
        EXPECT_EQ(pixel, c.expected);
    }
    // An 8-bit source s over a 32-bit destination: colour scaled down, alpha s over Da.
    const std::uint8_t mask = 64;
    std::uint32_t pixel = dst0;
    painter.blend_it_(0, 0, 1, 1, &pixel, 1, 0xFFFFFFFFu, &mask, 1, 0, 0, nullptr, 0, 0, 0);
    // The weight is 256 - 64 = 192, giving colour 75 and alpha 64 + 150 = 214.
    const unsigned colour = (100 * 192) >> 8, alpha = 64 + ((200 * 192) >> 8);
    EXPECT_EQ(pixel, colour | colour << 8 | colour << 16 | alpha << 24);
}

TEST_F(SoftPaintOpsKernels, IndexMapStartingPastThePageWritesNothing)
{
    SoftPaintOps painter(nullptr);
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    const std::uint32_t source[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    std::uint32_t dst[12] = {};
    const int colMap[4] = {2, 0, 1, 0}; // page width 2: column 0 maps past it
    const int rowMap[3] = {0, 1, 0};
    int first = 0, row = 0;
    painter.blend_it_(first, row, 3, 2, dst, 4, 0xFFFFFFFFu, source, 2, 2, colMap, rowMap, nullptr, 0, 0, 0);
    for (std::uint32_t p : dst)
        EXPECT_EQ(p, 0u);
    // Every row stops at its first column, so first stays 0, but the rows themselves are valid and
    // are walked to the end, leaving row at 3.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(row, 3);
}
