// The blend dispatch's fast paths against a per-channel transcription of their formulas: every
// path, in both forms of the kernels (plain and, where built, SSE2), over one area of 101 x 100
// pixels and three narrow ones (odd widths, page edges), with random pixels rich in 0 and 255,
// coverage bytes 0 and 255 included. Low-order bytes, carried paint and its low bytes are
// compared too. Then the fixed values that pin the formulas and the channel lock's faults.

#include "ApplyScaleAndOffset.h"
#include "BlendDither.h"
#include "BlendSimd.h"
#include "PainterTestSupport.h"
#include "SoftPaintOps.h"
#include "Stamp.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// --- The transcription: one channel at a time, as the formulas are written.

unsigned refChan(std::uint32_t p, int c) { return (p >> (8 * c)) & 255u; }

// Channel 0 is the lowest byte and channel 3 the alpha in the highest. The value is cut to eight
// bits and not held at 255, so 256 would be stored as 0; formulas that can exceed a byte must
// clamp before they call this.
void refSetChan(std::uint32_t& p, int c, unsigned v) { p = (p & ~(0xFFu << (8 * c))) | ((v & 255u) << (8 * c)); }

// A 16-bit channel is split over two pages: the high byte lies in the pixel itself and the low
// byte at the same place in the low-order word. The bytes 0x80 and 0x40 make 128 * 256 + 64 =
// 32832.
unsigned refChan16(std::uint32_t hi, std::uint32_t lo, int c) { return refChan(hi, c) * 256 + refChan(lo, c); }

void refSetChan16(std::uint32_t& hi, std::uint32_t& lo, int c, unsigned v)
{
    refSetChan(hi, c, v >> 8);
    refSetChan(lo, c, v & 255u);
}

// Mirrors the lowest bits of the value, which turns a running counter into a spread dither. In six
// bits the counter 1 becomes 32, while 45, binary 101101, reads the same both ways and stays 45.
unsigned refReverse(unsigned value, int bits)
{
    unsigned r = 0;
    for (int k = 0; k < bits; ++k)
        r |= ((value >> k) & 1u) << (bits - 1 - k);
    return r;
}

unsigned refMin(unsigned a, unsigned b) { return a < b ? a : b; }

unsigned refUnpremultiply(unsigned c, unsigned a)
{
    if (a == 0)
        return c;
    // The factor is about 65025 / a, cut to a whole number. Alpha 128 gives 508, so a channel of
    // 64 becomes 64 * 508 >> 8 = 127. The float expression must stay as it is, because another
    // order of rounding could move the cut by one.
    const unsigned k = static_cast<unsigned>((1.0f / (static_cast<float>(a) * 0.00392156886f)) * 255.0f);
    // A colour above its alpha would pass 255, so it is held there: 200 at alpha 128 gives 396
    // before the clamp.
    return refMin(255, (c * k) >> 8);
}

std::uint32_t refAdd(std::uint32_t D, std::uint32_t S)
{
    // A source without colour leaves the target alone even when its alpha is not zero, so opaque
    // black, 0xFF000000, adds nothing, not even alpha.
    if (S == 0 || (S & 0xFFFFFFu) == 0)
        return D;
    const unsigned Da = D >> 24, Sa = S >> 24;
    const unsigned T = refMin(255, Da + Sa);
    // The weight u is the share where source and target overlap, and v is the rest of 256. For two
    // opaque pixels T is 255, u is 253 and v is 3, and the alpha comes out as (255 * 3 >> 8) + 253
    // = 255.
    const unsigned u = ((((T * Sa) >> 8) & 255) * Da) >> 8;
    const unsigned v = 256 - u;
    // Values from 128 up are raised by one so that 255 multiplies as 256, which makes a full T
    // lossless under the shift by 8.
    const unsigned T1 = T > 127 ? T + 1 : T;
    std::uint32_t r = 0;
    const unsigned Pa = Da + (((256 - Da) * Sa) >> 8);
    refSetChan(r, 3, refMin(255, (((refMin(255, Pa) * v) >> 8) & 255) + u));
    for (int c = 0; c < 3; ++c) {
        // The sum is formed from colours with their alpha divided out and is then weighted by both
        // alphas. Outside the overlap the ordinary over of the premultiplied values, P, applies.
        const unsigned d1 = refUnpremultiply(refChan(D, c), Da), s1 = refUnpremultiply(refChan(S, c), Sa);
        const unsigned P = refChan(D, c) + (((256 - Da) * refChan(S, c)) >> 8);
        const unsigned X = ((((((refMin(255, d1 + s1) * T1) >> 8) & 255) * Sa) >> 8) * Da) >> 8;
        refSetChan(r, c, refMin(255, (((refMin(255, P) * v) >> 8) & 255) + X));
    }
    return r;
}

std::uint32_t refOverlay(std::uint32_t D, std::uint32_t S)
{
    if (S == 0)
        return D;
    const unsigned Da = D >> 24, Sa = S >> 24;
    const unsigned m = refMin(Da, Sa);
    const unsigned N = refMin(255, m + ((Da * (256 - m)) >> 8));
    const unsigned m1 = m > 127 ? m + 1 : m;
    std::uint32_t r = 0;
    refSetChan(r, 3, refMin(255, N + ((Sa * (256 - N)) >> 8)));
    for (int c = 0; c < 3; ++c) {
        const int d1 = static_cast<int>(refUnpremultiply(refChan(D, c), Da));
        const int s1 = static_cast<int>(refUnpremultiply(refChan(S, c), Sa));
        const int M = (2 * d1 * s1) >> 8;
        const int A = std::min(255, std::max(0, 2 * d1 - 256));
        // The upper half of the target's range is screened. The sum is held at 255 before the
        // product is taken off, so the result is not that of a plain screen: A = 200 and s1 = 100
        // give 255 - 78 = 177 and not 222.
        const int B = std::min(255, A + s1);
        const int Q = std::max(0, B - ((A * s1) >> 8));
        // The middle value 128 still belongs to the multiply half, since 2 * 128 is not above 256.
        const unsigned R = static_cast<unsigned>(2 * d1 <= 256 ? M : Q);
        refSetChan(r, c,
                   refMin(255, refMin(255, ((R * m1) >> 8) + ((refChan(D, c) * (256 - m)) >> 8)) +
                                   ((refChan(S, c) * (256 - N)) >> 8)));
    }
    return r;
}

// --- One pixel of a request, as the transcriptions see it. For 8-bit pixels only the low byte
// of d, low, s and m is used.

struct RefPixel {
    // A transcription changes d, low, s and sLow in place, and checkShape carries them back into
    // the expected buffers. The remaining fields are inputs, and m is the pixel of the saved copy.
    std::uint32_t d, low, s, sLow, m;
    unsigned A;
    std::uint32_t first;    // the source buffer's first pixel (or byte)
    std::uint32_t rowFirst; // the first source pixel of the area's row
};

using RefFunction = std::function<void(RefPixel&, bool& rowSwitched)>;

// --- A painter whose stamp the test chooses (the deferred stroke opacity is read from it).

class StylePainter : public SoftPaintOps {
public:
    // The painter has no image, because these tests hand raw buffers straight to the dispatch.
    StylePainter() : SoftPaintOps(nullptr) {}
    // The stamp is only borrowed and no count is taken, so a test must keep it alive as long as
    // the painter uses it.
    Stamp* get_stamp() const override { return m_stamp; }
    void setStamp(Stamp* stamp) { m_stamp = stamp; }
    using SoftPaintOps::prepareStampSourceLowBytes;

private:
    Stamp* m_stamp = nullptr;
};

// --- The geometry: a target page, a source page, a coverage page, with areas inside them.

constexpr int kStyleRow = 131, kStyleRows = 104;
// The three pages have different row lengths, 131, 133 and 127, so a kernel that steps one buffer
// by another's row reads the wrong pixels and is caught.
constexpr int kStyleSrcRow = 133, kStyleSrcRows = 106;
constexpr int kStyleCovRow = 127, kStyleCovRows = 110;

// The size is shared, while x and y place the area in the target, sx and sy in the source, and cx
// and cy in the coverage. Each area must fit all three pages; the one three pixels wide ends
// exactly at the right edge of each, 128 + 3, 130 + 3 and 124 + 3.
struct StyleShape {
    int x, y, w, h, sx, sy, cx, cy;
};

// One large area and three narrow ones (one, two and three pixels wide) at the page edges.
const StyleShape kStyleShapes[] = {
    {3, 2, 101, 100, 5, 1, 2, 4},
    {0, 0, 1, 9, 0, 0, 0, 0},
    {128, 50, 3, 5, 130, 100, 124, 105},
    {60, 95, 2, 7, 7, 3, 9, 1},
};

struct StyleRequest {
    int dstChannels = 4, srcChannels = 4;
    bool one = false; // source row length 0
    // When this is off the dispatch gets a null pointer, yet the transcription still finds a byte
    // from the page in A. The formula given for such a request must therefore not depend on A.
    bool coverage = true;
    // When this is off the transcription sees low bytes of 0 and its low results are dropped; the
    // unused page is still compared and must not change.
    bool lowOrder = false;
    bool maskSource = false;
    bool channelLock = false;           // the transcription runs the lock's passes around the path
    bool finishRows = false;            // the transcription applies the painter's scale and offset
    bool rawPixels = false;             // colours may exceed their alpha (damaged or imported pixels)
    std::vector<std::uint32_t> colours; // the one colour or byte, chosen in turn; empty: random
};

template <class T>
std::vector<T> styleNoise(std::mt19937& random, std::size_t n)
{
    std::vector<T> v(n);
    for (auto& p : v) {
        std::uint32_t value = 0;
        for (std::size_t b = 0; b < sizeof(T); ++b) {
            // About one byte in eight is 0 and one in eight is 255. Uniform noise would hit either
            // just once in 256 bytes, and these ends are where the formulas branch and clamp.
            const unsigned pick = random() % 8;
            const unsigned byte = pick == 0 ? 0u : pick == 1 ? 255u
                                                             : random() & 255u;
            value |= byte << (8 * b);
        }
        p = static_cast<T>(value);
    }
    return v;
}

// Where two buffers first differ (index, row and column of the target page, both values in
// hex), or empty when they are equal: vectors of ten thousand words are unreadable in a failure.
template <class T>
std::string styleDifference(const char* what, const std::vector<T>& actual, const std::vector<T>& expected, int row)
{
    for (std::size_t i = 0; i < actual.size() && i < expected.size(); ++i)
        if (actual[i] != expected[i])
            return (testing::Message() << what << " differs at " << i << " (row " << i / row << ", column "
                                       << i % row << "): 0x" << std::hex << std::uint32_t(actual[i])
                                       << " instead of 0x" << std::uint32_t(expected[i]))
                .GetString();
    // Unequal sizes are reported only after the common part has proved equal.
    return actual.size() == expected.size() ? std::string() : std::string(what) + " sizes differ";
}

// Valid premultiplied pixels (colour at most alpha), as brushes and layers hold them.
std::vector<std::uint32_t> styleValid(std::vector<std::uint32_t> v)
{
    for (auto& p : v) {
        const unsigned a = p >> 24;
        // Each colour is capped at the pixel's alpha, so 0x40FF2080 becomes 0x40402040.
        for (int c = 0; c < 3; ++c)
            refSetChan(p, c, refMin(refChan(p, c), a));
    }
    return v;
}

} // namespace

class SoftPaintOpsStyles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The choice of kernels and the single-colour flag are global, and the tests change both.
        // They are kept here so that TearDown can put them back even after a failed assertion.
        m_simdWas = BlendSimdEnabled();
        m_singleColourWas = SoftPaintOps::SingleColorStamp_;
    }
    void TearDown() override
    {
        BlendSimdEnable(m_simdWas);
        SoftPaintOps::SingleColorStamp_ = m_singleColourWas;
    }

    // The forms of the kernels this build has: plain, and SSE2 when built.
    static std::vector<bool> variants()
    {
        std::vector<bool> v{false};
        if (BlendSimdBuilt())
            v.push_back(true);
        return v;
    }

    // Runs the request through the dispatch in every variant and shape and compares every
    // buffer with the transcription. Returns the number of area pixels checked per variant.
    int check(StylePainter& painter, const StyleRequest& q, const RefFunction& ref, std::uint32_t seed)
    {
        int pixels = 0;
        for (bool simd : variants()) {
            SCOPED_TRACE(simd ? "SSE2 kernels" : "plain kernels");
            BlendSimdEnable(simd);
            pixels = 0;
            // The seed starts over for each variant, so the plain and the SSE2 kernels see the
            // same data, and it goes up by one for each area and colour, so no two runs of a
            // variant share their noise.
            std::uint32_t shapeSeed = seed;
            for (const StyleShape& shape : kStyleShapes) {
                SCOPED_TRACE(testing::Message() << "area " << shape.w << " x " << shape.h);
                // An empty list still makes one run. It passes the index -1, which leaves the
                // random source in place.
                const int colours = std::max<int>(1, static_cast<int>(q.colours.size()));
                for (int colour = 0; colour < colours; ++colour) {
                    checkShape(painter, q, ref, shape, shapeSeed++, q.colours.empty() ? -1 : colour);
                    pixels += shape.w * shape.h;
                }
            }
        }
        // The four areas hold 10100 + 9 + 15 + 14 = 10138 pixels, multiplied by the number of
        // colours. The callers' check for at least 10000 makes sure that the large area really
        // ran.
        return pixels;
    }

private:
    void checkShape(StylePainter& painter, const StyleRequest& q, const RefFunction& ref, const StyleShape& sh,
                    std::uint32_t seed, int colourIndex)
    {
        std::mt19937 random(seed);
        const bool wide = q.dstChannels == 4;
        const auto pixels = [&](std::size_t n) {
            auto v = styleNoise<std::uint32_t>(random, n);
            return q.rawPixels ? v : styleValid(std::move(v));
        };
        // All buffers are drawn from the one generator in a fixed order, whether the request uses
        // them or not. Moving a line here changes the data of the buffers after it.
        auto dst32 = pixels(kStyleRow * kStyleRows);
        auto low32 = styleNoise<std::uint32_t>(random, kStyleRow * kStyleRows);
        auto mask32 = pixels(kStyleRow * kStyleRows);
        auto src32 = pixels(kStyleSrcRow * kStyleSrcRows);
        auto dst8 = styleNoise<std::uint8_t>(random, kStyleRow * kStyleRows);
        auto low8 = styleNoise<std::uint8_t>(random, kStyleRow * kStyleRows);
        auto mask8 = styleNoise<std::uint8_t>(random, kStyleRow * kStyleRows);
        auto src8 = styleNoise<std::uint8_t>(random, kStyleSrcRow * kStyleSrcRows);
        auto cov = styleNoise<std::uint8_t>(random, kStyleCovRow * kStyleCovRows);
        // Only the first element is replaced, since with a source row length of 0 the dispatch
        // reads its colour there, whatever the source coordinates say.
        if (colourIndex >= 0) {
            src32[0] = q.colours[static_cast<std::size_t>(colourIndex)];
            src8[0] = static_cast<std::uint8_t>(q.colours[static_cast<std::size_t>(colourIndex)]);
        }
        // The carried paint's low bytes live in the painter, at the source's coordinates.
        painter.prepareStampSourceLowBytes(kStyleSrcRow, kStyleSrcRows);
        // The pointer is fetched after the call that prepares the buffer, and the noise is copied
        // in on each run, because the smudge and colourless paths write to it and the painter is
        // used again.
        auto* carried = static_cast<std::uint32_t*>(painter.getStampSourceLowBytes()->getDataPtr());
        const auto carriedNoise = styleNoise<std::uint32_t>(random, kStyleSrcRow * kStyleSrcRows);
        std::copy(carriedNoise.begin(), carriedNoise.end(), carried);

        // The transcription works on copies made before the blend. The saved pair stays untouched
        // for the channel lock, which needs the alpha from before.
        auto eDst32 = dst32, eLow32 = low32, eSrc32 = src32, eCarried = carriedNoise;
        auto eDst8 = dst8, eLow8 = low8;
        const auto saved32 = dst32, savedLow32 = low32;
        for (int j = 0; j < sh.h; ++j) {
            // This flag lets a formula remember something from one pixel to the next within a row.
            // It starts anew with each row.
            bool rowSwitched = false;
            for (int i = 0; i < sh.w; ++i) {
                const int di = (sh.y + j) * kStyleRow + sh.x + i;
                const int si = q.one ? 0 : (sh.sy + j) * kStyleSrcRow + sh.sx + i;
                const int ci = (sh.cy + j) * kStyleCovRow + sh.cx + i;
                RefPixel p{};
                p.A = cov[ci];
                if (wide) {
                    p.d = eDst32[di];
                    p.low = q.lowOrder ? eLow32[di] : 0u;
                    p.m = mask32[di];
                } else {
                    p.d = eDst8[di];
                    p.low = q.lowOrder ? eLow8[di] : 0u;
                    p.m = mask8[di];
                }
                p.s = q.srcChannels == 4 ? eSrc32[si] : src8[si];
                p.first = q.srcChannels == 4 ? eSrc32[0] : src8[0];
                p.rowFirst = q.one ? p.first : eSrc32[(sh.sy + j) * kStyleSrcRow + sh.sx];
                p.sLow = eCarried[si];
                ref(p, rowSwitched);
                if (wide) {
                    eDst32[di] = p.d;
                    if (q.lowOrder)
                        eLow32[di] = p.low;
                } else {
                    eDst8[di] = static_cast<std::uint8_t>(p.d);
                    if (q.lowOrder)
                        eLow8[di] = static_cast<std::uint8_t>(p.low);
                }
                // Carrying styles change the source, so its new value is expected back. A single
                // colour and an 8-bit source are never written, so they must come out of the blend
                // as they went in.
                if (!q.one && q.srcChannels == 4) {
                    eSrc32[si] = p.s;
                    eCarried[si] = p.sLow;
                }
            }
            // This calls the production function with the painter's own packed values, so it tests
            // that a path finishes each row once and after blending it, not the arithmetic of the
            // scaling.
            if (q.finishRows)
                ApplyScaleAndOffset(&eDst32[(sh.y + j) * kStyleRow + sh.x], sh.w, painter.getPackedScale(),
                                    painter.getPackedOffset());
        }
        // The lock's correction runs after the whole area has been transcribed, as it compares the
        // finished alpha with the saved one.
        if (q.channelLock)
            lockPostPass(eDst32, q.lowOrder ? &eLow32 : nullptr, saved32, savedLow32, sh);

        // The dither comes from this counter, so it is set before each dispatch to match the
        // constant kV. The flag is cleared as well, so a test that reads it after check learns
        // about the last blend only.
        BlendDitherCounter = 45;
        BlendDitherUsed = false;
        void* dst = wide ? static_cast<void*>(dst32.data()) : dst8.data();
        void* low = !q.lowOrder ? nullptr : wide ? static_cast<void*>(low32.data())
                                                 : low8.data();
        void* mask = !q.maskSource ? nullptr : wide ? static_cast<void*>(mask32.data())
                                                    : mask8.data();
        const void* src = q.srcChannels == 4 ? static_cast<const void*>(src32.data()) : src8.data();
        painter.blend_it_switch_(sh.x, sh.y, sh.w, sh.h, dst, kStyleRow, q.dstChannels, 0xFFFFFFFFu, src,
                                 q.one ? 0 : kStyleSrcRow, q.srcChannels, sh.sx, sh.sy, q.coverage ? cov.data() : nullptr,
                                 kStyleCovRow, sh.cx, sh.cy, low, mask);
        if (wide) {
            // Whole pages are compared and not just the area, so a kernel that writes past its
            // rows or columns is caught too.
            EXPECT_EQ(styleDifference("target", dst32, eDst32, kStyleRow), "");
            EXPECT_EQ(styleDifference("low-order page", low32, eLow32, kStyleRow), "");
        } else {
            EXPECT_EQ(styleDifference("target", dst8, eDst8, kStyleRow), "");
            EXPECT_EQ(styleDifference("low-order page", low8, eLow8, kStyleRow), "");
        }
        EXPECT_EQ(styleDifference("source", src32, eSrc32, kStyleSrcRow), "");
        const std::vector<std::uint32_t> carriedNow(carried, carried + eCarried.size());
        EXPECT_EQ(styleDifference("carried low bytes", carriedNow, eCarried, kStyleSrcRow), "");
    }

    // The channel lock's post-pass as written: alpha restored, colour scaled by saved / new alpha
    // in 16 bits and held at the saved alpha; fully transparent results stay.
    static void lockPostPass(std::vector<std::uint32_t>& dst, std::vector<std::uint32_t>* low,
                             const std::vector<std::uint32_t>& saved, const std::vector<std::uint32_t>& savedLow,
                             const StyleShape& sh)
    {
        for (int j = 0; j < sh.h; ++j)
            for (int i = 0; i < sh.w; ++i) {
                const int di = (sh.y + j) * kStyleRow + sh.x + i;
                std::uint32_t lowWord = low ? (*low)[di] : 0u;
                const unsigned A16 = refChan16(dst[di], lowWord, 3);
                // A new alpha of 0 cannot be divided by, and such a pixel is left as the blend
                // made it.
                if (A16 == 0)
                    continue;
                const unsigned savedA16 = refChan16(saved[di], low ? savedLow[di] : 0u, 3);
                // The ratio has 16 fractional bits, so a saved alpha twice the new one gives
                // 131072. It can be far larger when the new alpha is tiny, so its product with a
                // channel needs 64 bits.
                const std::uint64_t R = (std::uint64_t(savedA16) * 65536) / A16;
                for (int c = 0; c < 3; ++c) {
                    const std::uint64_t v = (refChan16(dst[di], lowWord, c) * R) >> 16;
                    refSetChan16(dst[di], lowWord, c, static_cast<unsigned>(std::min<std::uint64_t>(v, savedA16)));
                }
                // The alpha is copied byte by byte from the saved pixel instead of being scaled,
                // so it returns exactly.
                refSetChan(dst[di], 3, refChan(saved[di], 3));
                if (low) {
                    refSetChan(lowWord, 3, refChan(savedLow[di], 3));
                    (*low)[di] = lowWord;
                }
            }
    }

    bool m_simdWas = true;
    std::int32_t m_singleColourWas = 1;
};

namespace {

// The dither of the blends above: the counter stands at 45.
const unsigned kV = refReverse(45, 6);

// --- Transcriptions of the paths.

// first: the colour is the source buffer's first pixel (one colour by a separate-source stamp).
RefFunction refPaint(bool deferred, unsigned op, bool first = false)
{
    return [=](RefPixel& p, bool&) {
        // The first pixel and the pixel's own source are the same for a source row length of 0.
        // They differ when a separate-source stamp passes a full page but paints with one colour.
        const std::uint32_t U = first ? p.first : p.s;
        if (deferred && p.A * op == 0)
            return; // nothing laid down: the pixel keeps its 16-bit value
        for (int c = 0; c < 4; ++c) {
            if (deferred) {
                // The dither fills the low byte of the source. For a target of 64, a source of
                // 255, full coverage and op 128, e is 32640 and the parts are 8223 and 32534.
                // Their sum 40757 is stored as the bytes 159 and 53.
                const unsigned D16 = refChan16(p.d, p.low, c), U16 = refChan(U, c) * 256 + kV;
                const unsigned e = p.A * op;
                refSetChan16(p.d, p.low, c, refMin(65535, ((D16 * (65535 - e)) >> 16) + ((e * U16) >> 16)));
            } else {
                // The weights add up to 256. At coverage 0 the target stays, since the dither is
                // below 256. At coverage 255 one part of the target remains: 64 under 255 gives
                // (64 + 65025 + 45) >> 8 = 254.
                refSetChan(p.d, c, (refChan(p.d, c) * (256 - p.A) + refChan(U, c) * p.A + kV) >> 8);
            }
        }
    };
}

RefFunction refMarker(float wetness)
{
    // The wetness sets an opacity of at most a quarter: 0 gives 6, 0.5 gives 35 and 1 gives 64 out
    // of 255.
    const unsigned op = static_cast<unsigned>(static_cast<std::int64_t>((wetness * 0.9f + 0.1f) * 0.25f * 255.0f + 0.5f) & 255);
    return [=](RefPixel& p, bool&) {
        if (p.A == 0)
            return;
        const unsigned e = p.A * op;
        const unsigned G = refChan16(p.d, p.low, 3);
        std::uint32_t d = p.d, low = p.low;
        for (int c = 0; c < 4; ++c) {
            const unsigned V = c == 3 ? G : refChan16(p.d, p.low, c);
            const unsigned K = refChan(p.s, c);
            // Over a transparent target T is close to the marker's colour. Over an opaque one it
            // is the smaller of the target and that colour, so a pass darkens and does not
            // lighten. Both terms together stay within 65535 * 255, which fits 32 bits.
            const unsigned T = ((65535 - G) * K + refMin(V * 256, G * K)) >> 8;
            // The weights add up to 65535, so W fits 32 bits. Its two upper bytes are the new
            // 16-bit value, high byte first.
            const std::uint32_t W = T * e + V * (65535 - e);
            refSetChan(d, c, W >> 24);
            refSetChan(low, c, (W >> 16) & 255);
        }
        p.d = d;
        p.low = low;
    };
}

RefFunction refSmudge(unsigned W)
{
    // The pickup W has 12 bits, and sixteen times it matches the 16-bit channels.
    const unsigned W16 = W * 16;
    return [=](RefPixel& p, bool&) {
        const unsigned A16 = p.A * 256;
        std::uint32_t d = p.d, low = p.low, s = p.s, sLow = p.sLow;
        for (int c = 0; c < 4; ++c) {
            const unsigned S16 = refChan16(p.s, p.sLow, c), D16 = refChan16(p.d, p.low, c);
            const unsigned newD = p.A == 0 ? D16 : ((S16 * A16) >> 16) + ((D16 * (65536 - A16)) >> 16);
            // The carried paint takes up the target's value from before the blend, also where the
            // coverage is 0. The weights add up to 65535, so equal paint loses a little: with W =
            // 78, carried and target values of 65280 give 64035 + 1243 = 65278.
            const unsigned newS = ((S16 * (65535 - W16)) >> 16) + ((D16 * W16) >> 16);
            refSetChan16(s, sLow, c, newS);
            refSetChan16(d, low, c, newD);
        }
        p.d = d;
        p.low = low;
        p.s = s;
        p.sLow = sLow;
    };
}

RefFunction refColourless(unsigned Rw)
{
    const unsigned K = 4096 - Rw;
    return [=](RefPixel& p, bool&) {
        unsigned N[4];
        std::uint32_t s = 0, sLow = 0;
        for (int c = 0; c < 4; ++c) {
            const std::uint64_t sum = std::uint64_t(refChan16(p.s, p.sLow, c)) * K + refChan16(p.d, p.low, c) * Rw;
            N[c] = sum > 268435455 ? 65535 : static_cast<unsigned>(sum >> 12);
            refSetChan16(s, sLow, c, N[c]);
        }
        // The carried paint is stored before the coverage is tested, so uncovered pixels still
        // feed the marker though the target stays as it is.
        p.s = s;
        p.sLow = sLow;
        if (p.A == 0)
            return;
        const unsigned Y = (refChan16(p.d, p.low, 3) * 65520) >> 16;
        const unsigned nA = N[3] >> 8;
        unsigned T[4], Dp[4];
        for (int c = 0; c < 3; ++c) {
            Dp[c] = (refChan16(p.d, p.low, c) * 65520) >> 16;
            const unsigned n = N[c] >> 8;
            // The mix follows the marker's rule with 127 added for rounding: the carried colour in
            // full where the target is transparent, and the smaller of the two where it is opaque.
            T[c] = (refMin(Dp[c] * 256, n * Y) + 127 + n * (65535 - Y)) >> 8;
        }
        Dp[3] = Y;
        T[3] = (refMin(Y * 256, nA * Y) + 127 + nA * (65535 - Y)) >> 8;
        // Where the mix would have less alpha than the target, all four channels are drawn back
        // towards the scaled target. The smaller the carried alpha nA, the more of the target
        // remains.
        if (T[3] < Y) {
            for (int c = 0; c < 3; ++c)
                T[c] = (T[c] * nA + Dp[c] * (255 - nA)) >> 8;
            T[3] = (T[3] * nA + Y * (255 - nA)) >> 8;
        }
        // At full coverage G is 16320 of 65535, so one dab lays down at most about a quarter of
        // the mix.
        const unsigned G = p.A * 64;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t V = T[c] * G + Dp[c] * (65535 - G);
            refSetChan(p.d, c, V >> 24);
            refSetChan(p.low, c, (V >> 16) & 255);
        }
    };
}

RefFunction refMode(int mode)
{
    return [=](RefPixel& p, bool&) {
        const std::uint32_t D = p.d, S = p.s;
        switch (mode) {
        case 2:
            p.d = refAdd(D, S);
            return;
        case 4:
            p.d = refOverlay(D, S);
            return;
        default:
            break;
        }
        const unsigned Sa = S >> 24, Da = D >> 24;
        for (int c = 0; c < 4; ++c) {
            // Modes 2 and 4 have returned above. Mode 1 sums its three products before the shift,
            // so opaque white on white gives 65025 + 255 + 255 = 65535 and stays 255. In mode 3
            // white on white gives 510 - 254 = 256, which needs the clamp.
            const unsigned s = refChan(S, c), d = refChan(D, c);
            unsigned r = 0;
            if (mode == 0)
                r = refMin(255, s + ((d * (256 - Sa)) >> 8));
            else if (mode == 1)
                r = refMin(65535, refMin(65535, s * d + s * (256 - Da)) + d * (256 - Sa)) >> 8;
            else
                r = refMin(255, d + s - ((s * d) >> 8));
            refSetChan(p.d, c, r);
        }
    };
}

// Each channel of d times f >> 8.
std::uint32_t refScale(std::uint32_t d, unsigned f)
{
    // A factor of 255 is not neutral: it takes one off each channel above 0, so 255 becomes 254.
    // Formulas that must keep a pixel exactly have to skip this call.
    std::uint32_t r = 0;
    for (int c = 0; c < 4; ++c)
        refSetChan(r, c, (refChan(d, c) * f) >> 8);
    return r;
}

} // namespace

TEST_F(SoftPaintOpsStyles, PaintWithCoverageMatchesTheFormulas)
{
    // No stamp is given to this painter, so there is no deferred opacity to read and the 8-bit
    // form is expected.
    StylePainter painter;
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    const struct {
        const char* name;
        bool one;
        std::int32_t singleColour;
        bool first;
    } cases[] = {
        {"one colour, source row length 0", true, 0, true},
        {"one colour of a separate-source stamp", false, 1, true},
        {"a source per pixel", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With the flag at 1 the first pixel of the source page colours the whole area, although a
        // real row length is passed; with 0 each pixel has its own source.
        SoftPaintOps::SingleColorStamp_ = c.singleColour;
        StyleRequest q;
        q.one = c.one;
        q.lowOrder = true; // without a deferred opacity the low-order page is not touched
        EXPECT_GE(check(painter, q, refPaint(false, 0, c.first), 100), 10000);
        EXPECT_TRUE(BlendDitherUsed);
    }
}

TEST_F(SoftPaintOpsStyles, DeferredOpacityPaintsInSixteenBits)
{
    Stamp stamp;
    StylePainter painter;
    painter.setStamp(&stamp);
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    SoftPaintOps::SingleColorStamp_ = 0;
    for (float opacity : {1.0f, 0.5f, 1.0f / 256.0f, 0.0f}) {
        SCOPED_TRACE(opacity);
        stamp.set_opacity(1.0f, opacity, true);
        // Stroke opacities of 1, 0.5, 1/256 and 0 give 255, 128, 1 and 0. The last makes e zero
        // everywhere, so the whole target must keep its 16 bits.
        const unsigned op =
            static_cast<unsigned>(static_cast<int>(stamp.get_stroke_opacity() * 255.0 + 0.5) & 255);
        StyleRequest q;
        q.one = true;
        q.lowOrder = true;
        EXPECT_GE(check(painter, q, refPaint(true, op), 200), 10000);
        // Without a low-order page the 8-bit form paints.
        q.lowOrder = false;
        check(painter, q, refPaint(false, 0), 210);
    }
    // A stamp whose opacity is not deferred paints in 8 bits even with a low-order page.
    stamp.set_opacity(0.5f, 0.5f, false);
    StyleRequest q;
    q.one = true;
    q.lowOrder = true;
    check(painter, q, refPaint(false, 0), 220);
}

TEST_F(SoftPaintOpsStyles, MarkerMatchesTheFormulas)
{
    // This one-pixel image only tells the painter that a coverage image is set. The coverage bytes
    // come from the page handed to the dispatch.
    PainterHeld<ilSPMemoryImg> alpha(new ilSPMemoryImg(ilSize(1, 1, 1, 1), ilUChar, ilInterleaved));
    StylePainter painter;
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    painter.SetStampBlendStyle(StrokeParameters::eMarker);
    painter.src_alpha_img(alpha.get());
    for (float wetness : {0.0f, 0.5f, 1.0f}) {
        for (bool one : {true, false}) {
            SCOPED_TRACE(testing::Message() << "wetness " << wetness << (one ? ", one colour" : ", per row"));
            painter.SetMarkerWetness(wetness);
            StyleRequest q;
            q.one = one;
            q.lowOrder = true;
            const RefFunction marker = refMarker(wetness);
            // The colour is the first source pixel of each row.
            const RefFunction ref = [marker](RefPixel& p, bool& b) {
                const std::uint32_t s = p.s;
                p.s = p.rowFirst;
                marker(p, b);
                // The source is given back, because checkShape stores it as the expected source
                // and the marker must leave its source unchanged.
                p.s = s;
            };
            EXPECT_GE(check(painter, q, one ? marker : ref, 300), 10000);
            EXPECT_TRUE(BlendDitherUsed);
        }
    }
    // Without a low-order page, or without coverage, nothing changes.
    const RefFunction unchanged = [](RefPixel&, bool&) {};
    StyleRequest q;
    q.one = true;
    check(painter, q, unchanged, 310);
    q.lowOrder = true;
    q.coverage = false;
    check(painter, q, unchanged, 320);
}

TEST_F(SoftPaintOpsStyles, SmudgeAndAcrylicCarryPaintInSixteenBits)
{
    PainterHeld<ilSPMemoryImg> alpha(new ilSPMemoryImg(ilSize(1, 1, 1, 1), ilUChar, ilInterleaved));
    StylePainter painter;
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    painter.src_alpha_img(alpha.get());
    for (auto style : {StrokeParameters::eSmudge, StrokeParameters::eAcrylic}) {
        painter.SetStampBlendStyle(style);
        for (float strength : {0.8f, 0.3f, 0.0f, 1.0f}) {
            for (bool lowOrder : {true, false}) {
                SCOPED_TRACE(testing::Message() << "style " << style << ", strength " << strength
                                                << (lowOrder ? "" : ", no low-order page"));
                painter.SetSmudgeStrength(strength);
                // The steps and casts must stay as they are, since the result is cut twice.
                // Strength 0.8 gives 0.0193 * 4096, cut to 79, and then 78. Strength 0 gives 527,
                // so a weak smudge lets its carried paint be replaced faster.
                const double P = std::pow(static_cast<double>(strength * 0.64f + 0.01f), static_cast<double>(0.03f));
                const unsigned W = (static_cast<unsigned>(static_cast<float>(1.0 - P) * 4096.0) * 4095) >> 12;
                StyleRequest q;
                q.lowOrder = lowOrder;
                EXPECT_GE(check(painter, q, refSmudge(W), 400), 10000);
                EXPECT_TRUE(BlendDitherUsed);
            }
        }
    }
}

TEST_F(SoftPaintOpsStyles, ColourlessMarkerCarriesPaintInSixteenBits)
{
    PainterHeld<ilSPMemoryImg> alpha(new ilSPMemoryImg(ilSize(1, 1, 1, 1), ilUChar, ilInterleaved));
    StylePainter painter;
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    painter.src_alpha_img(alpha.get());
    painter.SetStampBlendStyle(StrokeParameters::eMarkerColorless);
    for (float strength : {0.8f, 0.97f, 0.0f, 0.5f}) {
        SCOPED_TRACE(strength);
        painter.SetSmudgeStrength(strength);
        const float f = 1.0f - strength;
        // Strength 0.8 gives 819 >> 5 = 25, 0.5 gives 64 and 0 gives 128. From 0.95 up the pickup
        // stays at 6, which is also what 0.05 * 4096 = 204 >> 5 yields, so the two branches meet.
        const unsigned Rw = static_cast<double>(f) > 0.05 ? static_cast<unsigned>(f * 4096.0) >> 5 : 6u;
        StyleRequest q;
        q.lowOrder = true;
        EXPECT_GE(check(painter, q, refColourless(Rw), 500), 10000);
    }
}

TEST_F(SoftPaintOpsStyles, LayerModesMatchTheFormulas)
{
    StylePainter painter;
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    // The colours include the cases that end early, such as 0 for the overlay and opaque black for
    // the add, and 0x00000010, a colour with no alpha at all.
    const std::vector<std::uint32_t> colours = {0u, 0xFF000000u, 0xFF102030u, 0x80404040u, 0x7F203040u, 0x00000010u,
                                                0xFFFFFFFFu};
    for (int mode = 0; mode <= 4; ++mode) {
        painter.SetPSDBlendMode(static_cast<PSDBlendMode>(mode));
        for (bool one : {false, true})
            for (bool raw : {false, true}) {
                SCOPED_TRACE(testing::Message() << "mode " << mode << (one ? ", one colour" : ", per pixel")
                                                << (raw ? ", colours above alpha" : ""));
                StyleRequest q;
                q.one = one;
                q.coverage = false;
                q.rawPixels = raw;
                if (one)
                    q.colours = colours;
                EXPECT_GE(check(painter, q, refMode(mode), 600 + mode), 10000);
            }
    }
    // With coverage, and for a mode the painter does not know, the general over applies.
    const RefFunction over = [](RefPixel& p, bool&) {
        if (p.A == 0)
            return;
        for (int c = 0; c < 4; ++c)
            refSetChan(p.d, c, refMin(255, refChan(p.s, c) + ((refChan(p.d, c) * (256 - p.A)) >> 8)));
    };
    // The painter is set to multiply, but as soon as coverage is passed the mode has no say. The
    // coverage weights only the target, and the source is added in full.
    painter.SetPSDBlendMode(kPSDMultiply);
    StyleRequest q;
    check(painter, q, over, 650);
    painter.SetPSDBlendMode(static_cast<PSDBlendMode>(7));
    q.coverage = false;
    check(
        painter, q, [](RefPixel& p, bool& b) {
            // Without coverage the source's own alpha takes its place, so the same formula runs
            // with A replaced.
            RefPixel alpha = p;
            alpha.A = p.s >> 24;
            const RefFunction overAlpha = [](RefPixel& r, bool&) {
                if (r.A == 0)
                    return;
                for (int c = 0; c < 4; ++c)
                    refSetChan(r.d, c, refMin(255, refChan(r.s, c) + ((refChan(r.d, c) * (256 - r.A)) >> 8)));
            };
            overAlpha(alpha, b);
            p.d = alpha.d;
        },
        660);
}

TEST_F(SoftPaintOpsStyles, FactorPathsMatchTheFormulas)
{
    StylePainter painter;
    StyleRequest q;
    q.coverage = false;
    SCOPED_TRACE("(0, 6), one colour");
    painter.blend_func(eBlendZero, eBlendSrcAlpha);
    q.one = true;
    // The factor is the alpha alone, and the colour bytes are there to show that they are ignored.
    // Alphas 0 and 1 both clear the target, since a byte times 1 shifted by 8 is 0.
    q.colours = {0x00123456u, 0x01FFFFFFu, 0x80000000u, 0xFE102030u};
    // The coverage is not read, with or without it.
    const RefFunction keep = [](RefPixel& p, bool&) { p.d = refScale(p.d, p.first >> 24); };
    EXPECT_GE(check(painter, q, keep, 700), 10000);
    q.coverage = true;
    check(painter, q, keep, 705);
    q.coverage = false;

    // The traces add up within this scope, so a failure lists the earlier paths as well; the
    // latest one names the path that failed.
    SCOPED_TRACE("(1, 0), per pixel");
    painter.blend_func(eBlendOne, eBlendZero);
    q.one = false;
    q.colours.clear();
    EXPECT_GE(check(
                  painter, q, [](RefPixel& p, bool&) { p.d = p.s; }, 710),
              10000);

    SCOPED_TRACE("(8, 0), recolour");
    painter.blend_func(eBlendDstAlpha, eBlendZero);
    q.one = true;
    q.colours = {0x80402010u, 0xFFFFFFFFu, 0u};
    const RefFunction recolour = [](RefPixel& p, bool& switched) {
        // Until a partly transparent pixel turns up, empty pixels are skipped and opaque ones take
        // the colour exactly. From that pixel to the row's end everything is scaled, opaque pixels
        // too. White over the alphas 255, 128, 255 gives 0xFFFFFFFF, 0x7F7F7F7F and 0xFEFEFEFE.
        if (!switched) {
            if (p.d == 0)
                return;
            if ((p.d >> 24) == 255) {
                p.d = p.first;
                return;
            }
            switched = true;
        }
        std::uint32_t r = 0;
        for (int c = 0; c < 4; ++c)
            refSetChan(r, c, (refChan(p.first, c) * (p.d >> 24)) >> 8);
        p.d = r;
    };
    EXPECT_GE(check(painter, q, recolour, 720), 10000);

    SCOPED_TRACE("(9, 1), under");
    painter.blend_func(eBlendOneMinusDstAlpha, eBlendOne);
    // A source of 0 changes nothing by these rules, as the colour form's early return does.
    const RefFunction under = [](RefPixel& p, bool&) {
        const std::uint32_t S = p.s;
        // An empty target takes the source exactly and an opaque one keeps its value; neither goes
        // through the rounding. In between the weight is 255 - Da: with target bytes of 128, a
        // source byte of 255 adds 126 and gives 254.
        if (p.d == 0) {
            p.d = S;
            return;
        }
        const unsigned Da = p.d >> 24;
        if (Da == 255)
            return;
        for (int c = 0; c < 4; ++c)
            refSetChan(p.d, c, refMin(255, refChan(p.d, c) + ((refChan(S, c) * (255 - Da)) >> 8)));
    };
    q.colours = {0u, 0x80402010u, 0xFF00FF00u};
    EXPECT_GE(check(painter, q, under, 730), 10000);
    q.one = false;
    q.colours.clear();
    EXPECT_GE(check(painter, q, under, 735), 10000);
}

TEST_F(SoftPaintOpsStyles, EraseByAnEightBitSourceMatchesTheFormulas)
{
    StylePainter painter;
    StyleRequest q;
    q.srcChannels = 1;
    // The coverage is there but never read.
    for (bool one : {false, true}) {
        SCOPED_TRACE(one ? "one byte" : "per pixel");
        q.one = one;
        q.colours = one ? std::vector<std::uint32_t>{0, 1, 128, 254, 255} : std::vector<std::uint32_t>{};
        painter.blend_func(eBlendZero, eBlendSrcAlpha);
        // Pixel by pixel: 255 keeps the pixel exactly wherever it falls in the row, 0 clears it.
        const RefFunction keep = [](RefPixel& p, bool&) {
            const unsigned s = p.s;
            if (s != 255)
                p.d = refScale(p.d, s);
        };
        EXPECT_GE(check(painter, q, keep, 800 + one), 10000);
        painter.blend_func(eBlendZero, eBlendOneMinusSrcAlpha);
        // Pixel by pixel: 0 keeps the pixel exactly wherever it falls in the row, 255 clears it.
        const RefFunction erase = [](RefPixel& p, bool&) {
            const unsigned s = p.s;
            // The factor is 255 - s and not 256 - s, so already a source of 1 takes 255 down to
            // 253, while 0 leaves it alone.
            if (s != 0)
                p.d = refScale(p.d, 255 - s);
        };
        EXPECT_GE(check(painter, q, erase, 810 + one), 10000);
    }
}

TEST_F(SoftPaintOpsStyles, EightBitTargetsMatchTheFormulas)
{
    Stamp stamp;
    StylePainter painter;
    painter.setStamp(&stamp);
    StyleRequest q;
    q.dstChannels = 1;
    q.lowOrder = true;

    SCOPED_TRACE("32-bit colour through coverage");
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    SoftPaintOps::SingleColorStamp_ = 0;
    q.one = true;
    stamp.set_opacity(1.0f, 1.0f, false);
    EXPECT_GE(check(
                  painter, q, [](RefPixel& p, bool&) {
                      // Only the alpha of the colour reaches an 8-bit target, and no dither is
                      // added: alpha 255 at coverage 255 over 0 gives 254.
                      const unsigned a = p.first >> 24;
                      p.d = (a * p.A + p.d * (256 - p.A)) >> 8;
                  },
                  900),
              10000);
    for (float opacity : {1.0f, 0.25f}) {
        stamp.set_opacity(1.0f, opacity, true);
        const unsigned op = static_cast<unsigned>(static_cast<int>(stamp.get_stroke_opacity() * 255.0 + 0.5) & 255);
        EXPECT_GE(check(
                      painter, q, [op](RefPixel& p, bool&) {
                          const unsigned a = p.first >> 24, e = p.A * op, V = p.d * 256 + p.low;
                          // Halving e keeps the first product within 31 bits. With opacity 1,
                          // alpha 255 and coverage 255 over an empty target, e is 65025 and r is
                          // 64770, stored as 253 with the low byte 2.
                          const unsigned r = ((V * (32767 - (e >> 1))) >> 15) + ((a * e) >> 8);
                          p.d = r >> 8;
                          p.low = r & 255;
                      },
                      910),
                  10000);
    }

    SCOPED_TRACE("8-bit sources");
    q.srcChannels = 1;
    q.lowOrder = false;
    // The special cases of the last three pairs agree with their formulas, as a byte times 1
    // shifted by 8 is 0. The first pair does differ: a single byte of 255 keeps a target of 200,
    // while the same byte per pixel gives 199.
    const struct {
        BlendFactor sf, df;
        std::function<unsigned(unsigned d, unsigned s, bool one)> pixel;
        bool oneToo;
    } pairs[] = {
        {eBlendZero, eBlendSrcAlpha, [](unsigned d, unsigned s, bool one) { return one && s == 255 ? d : (d * s) >> 8; },
         true},
        {eBlendOne, eBlendOneMinusSrcAlpha,
         [](unsigned d, unsigned s, bool) { return s == 255 ? 255u : s + ((d * (256 - s)) >> 8); }, true},
        {eBlendOneMinusDstAlpha, eBlendZero, [](unsigned d, unsigned s, bool) { return d == 255 ? 0u : (s * (256 - d)) >> 8; },
         true},
        {eBlendZero, eBlendOneMinusSrcAlpha, [](unsigned d, unsigned s, bool) { return s == 255 ? 0u : (d * (256 - s)) >> 8; },
         false},
    };
    for (const auto& pair : pairs)
        for (bool one : {false, true}) {
            if (one && !pair.oneToo)
                continue;
            SCOPED_TRACE(testing::Message() << "(" << pair.sf << ", " << pair.df << ")" << (one ? ", one byte" : ""));
            painter.blend_func(pair.sf, pair.df);
            q.one = one;
            q.colours = one ? std::vector<std::uint32_t>{0, 1, 128, 255} : std::vector<std::uint32_t>{};
            const auto pixel = pair.pixel;
            EXPECT_GE(check(
                          painter, q, [pixel, one](RefPixel& p, bool&) { p.d = pixel(p.d, p.s, one); }, 920),
                      10000);
        }
}

TEST_F(SoftPaintOpsStyles, MaskBlendMixesTheTargetWithItsSavedCopy)
{
    StylePainter painter;
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    painter.SetMaskBlend(true);
    StyleRequest q;
    q.srcChannels = 1;
    q.maskSource = true;
    q.coverage = false;
    for (int channels : {4, 1})
        for (bool one : {false, true}) {
            SCOPED_TRACE(testing::Message() << channels << " channels" << (one ? ", one mask byte" : ""));
            q.dstChannels = channels;
            q.one = one;
            q.colours = one ? std::vector<std::uint32_t>{0, 1, 128, 254, 255} : std::vector<std::uint32_t>{};
            const RefFunction mix = [channels](RefPixel& p, bool&) {
                // The mask byte is the share of the saved copy. A byte of 255 read per pixel is
                // not an exact copy, since a saved 255 over 0 gives 65025 >> 8 = 254; the exact
                // copy belongs to the single-byte form below.
                const unsigned K = p.s;
                for (int c = 0; c < (channels == 4 ? 4 : 1); ++c)
                    refSetChan(p.d, c, (refChan(p.d, c) * (256 - K) + refChan(p.m, c) * K) >> 8);
            };
            // One mask byte of 0 keeps the target and one of 255 copies the saved copy exactly.
            const RefFunction ref = !one ? mix : [mix](RefPixel& p, bool& b) {
                if (p.s == 0)
                    return;
                if (p.s == 255) {
                    p.d = p.m;
                    return;
                }
                mix(p, b);
            };
            EXPECT_GE(check(painter, q, ref, 1000), 10000);
        }
}

TEST_F(SoftPaintOpsStyles, ChannelLockKeepsAlphaAroundEveryLockedPath)
{
    PainterHeld<ilSPMemoryImg> alpha(new ilSPMemoryImg(ilSize(1, 1, 1, 1), ilUChar, ilInterleaved));
    StylePainter painter;
    painter.SetChannelLock(1);
    painter.src_alpha_img(alpha.get());
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    SoftPaintOps::SingleColorStamp_ = 0;
    for (bool lowOrder : {true, false}) {
        SCOPED_TRACE(lowOrder ? "with a low-order page" : "without a low-order page");
        StyleRequest q;
        q.channelLock = true;
        q.lowOrder = lowOrder;
        {
            SCOPED_TRACE("paint");
            EXPECT_GE(check(painter, q, refPaint(false, 0), 1100), 10000);
        }
        {
            SCOPED_TRACE("marker");
            painter.SetStampBlendStyle(StrokeParameters::eMarker);
            q.one = true;
            // The wetness is not set in this test, so 0.5 is the value a new painter starts with.
            // Without a low-order page nothing is painted, and the lock then scales by exactly
            // 65536, which leaves valid pixels as they were.
            check(painter, q, lowOrder ? refMarker(0.5f) : RefFunction([](RefPixel&, bool&) {}), 1110);
            q.one = false;
        }
        {
            SCOPED_TRACE("smudge");
            painter.SetStampBlendStyle(StrokeParameters::eSmudge);
            painter.SetSmudgeStrength(0.8f);
            // The pickup 78 is what strength 0.8 gives by the formula in the smudge test. The next
            // case relies on the same strength, for which the colourless pickup is 25.
            check(painter, q, refSmudge(78), 1120);
        }
        {
            SCOPED_TRACE("colourless marker");
            painter.SetStampBlendStyle(StrokeParameters::eMarkerColorless);
            check(painter, q, refColourless(25), 1130);
        }
        // The paint style is restored because the second round begins with the paint case.
        painter.SetStampBlendStyle(StrokeParameters::ePaint);
    }
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        painter.SetPSDBlendMode(static_cast<PSDBlendMode>(mode));
        StyleRequest q;
        q.channelLock = true;
        q.coverage = false;
        check(painter, q, refMode(mode), 1140 + mode);
    }
}

TEST_F(SoftPaintOpsStyles, ScaledPathsFinishEveryRow)
{
    StylePainter painter;
    // The transcription uses the packed values that the painter makes of these eight numbers, so
    // they can be changed freely. Some scales and offsets must differ from 1 and 0, or a skipped
    // finish would go unnoticed.
    painter.SetScaleAndOffset(0.5f, 1.0f, 0.25f, 1.0f, 0.1f, 0.0f, 0.0f, 0.2f);
    StyleRequest q;
    q.coverage = false;
    q.finishRows = true;
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    for (int mode = 0; mode <= 4; ++mode) {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        painter.SetPSDBlendMode(static_cast<PSDBlendMode>(mode));
        check(painter, q, refMode(mode), 1200 + mode);
    }
    painter.blend_func(eBlendOne, eBlendZero);
    check(
        painter, q, [](RefPixel& p, bool&) { p.d = p.s; }, 1210);
}

TEST(SoftPaintOpsChannelLock, ColourAboveItsAlphaEndsAtTheSavedAlpha)
{
    SoftPaintOps painter(nullptr);
    painter.SetChannelLock(1);
    // A valid pixel and one whose colour exceeds its alpha after the blend (as damaged or
    // imported pixels can): R = 200 / 100, so 250 * 2 would pass 255 and, in 32 bits, wrap.
    std::uint32_t dst[2] = {0xC8646464u, 0xC8646464u}, low[2] = {0x40000000u, 0x40000000u};
    // The first pass records the alpha of the area and must run before the pixels change. The
    // assignments that follow play the part of the blend.
    painter.ChannelLockPrePass(0, 0, 2, 1, dst, low, 2, 4);
    dst[0] = 0x64323232u; // (50, 50, 50) at alpha 100
    dst[1] = 0x64FAFAFAu; // (250, 250, 250) at alpha 100
    low[0] = low[1] = 0;
    painter.ChannelLockPostPass(0, 0, 2, 1, dst, low, 2, 4);
    // Valid: R = (200 * 256 + 64) * 65536 / (100 * 256) = 131235, and 12800 * R >> 16 = 25631.
    EXPECT_EQ(dst[0], 0xC8646464u);
    // The value 25631 is 0x641F, so the pixel gets 0x64 and the low page 0x1F. The alpha's low
    // byte 0x40 comes back from the saved pixel.
    EXPECT_EQ(low[0], 0x401F1F1Fu);
    // Too much colour: held at the saved alpha, 200 * 256 + 64.
    EXPECT_EQ(dst[1], 0xC8C8C8C8u);
    // The unclamped value would be 64000 * 131235 >> 16 = 128159, and the product alone needs 33
    // bits. The limit 51264 is 0xC840, which fills the two pages with 0xC8 and 0x40.
    EXPECT_EQ(low[1], 0x40404040u);
}

TEST(SoftPaintOpsChannelLock, TallPagesKeepEveryRowOfTheArea)
{
    // A page 4 pixels wide and 12 high (an in-memory target taller than wide): the area's rows
    // 8 to 10 lie past a square of row length by row length.
    SoftPaintOps painter(nullptr);
    painter.SetChannelLock(1);
    std::vector<std::uint32_t> page(4 * 12, 0x80404040u);
    painter.ChannelLockPrePass(1, 8, 2, 3, page.data(), nullptr, 4, 4);
    for (int j = 8; j < 11; ++j)
        for (int i = 1; i < 3; ++i)
            page[j * 4 + i] = 0x40202020u;
    // The alpha fell from 0x80 to 0x40, so the ratio is 2 and the colour 0x20 returns to 0x40: the
    // pixel is whole again only if its own row was saved.
    painter.ChannelLockPostPass(1, 8, 2, 3, page.data(), nullptr, 4, 4);
    for (int j = 8; j < 11; ++j)
        for (int i = 1; i < 3; ++i)
            EXPECT_EQ(page[j * 4 + i], 0x80404040u) << i << ", " << j;
}

TEST(SoftPaintOpsChannelLock, AlphaStaysExactAndTransparentResultsStay)
{
    SoftPaintOps painter(nullptr);
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    SoftPaintOps::SingleColorStamp_ = 1;
    const std::uint8_t coverage[4] = {255, 128, 255, 0};
    for (unsigned lock : {1u, 0u}) {
        SCOPED_TRACE(lock);
        painter.SetChannelLock(lock);
        // Opaque red over half-transparent pixels: the alpha bytes do not move under the lock.
        std::uint32_t dst[4] = {0x80202020u, 0x40101010u, 0x01010101u, 0x80808080u};
        const std::uint32_t red = 0xFF0000FFu;
        // The counter is set again in each round, so both rounds blend with the dither 32.
        BlendDitherCounter = 1;
        painter.blend_it_switch_(0, 0, 4, 1, dst, 4, 4, 0xFFFFFFFFu, &red, 0, 4, 0, 0, coverage, 4, 0, 0, nullptr,
                                 nullptr);
        if (lock) {
            EXPECT_EQ(dst[0] >> 24, 0x80u);
            EXPECT_EQ(dst[1] >> 24, 0x40u);
            EXPECT_EQ(dst[2] >> 24, 0x01u);
            EXPECT_EQ(dst[3], 0x80808080u);
            // The colour is the painted one (254 at alpha 254) scaled back to the kept alpha:
            // 65024 * (32768 * 65536 / 65024) >> 16 = 32767.
            EXPECT_EQ(dst[0] & 0xFFFFFFu, 0x00007Fu);
        } else {
            // (D + 255 * U + 32) >> 8 with the dither 32 of the counter 1.
            EXPECT_EQ(dst[0], 0xFE0000FEu);
        }
        // Painting nothing (colour 0) over full coverage makes the pixel transparent: it stays so.
        std::uint32_t clear[1] = {0x64202020u};
        const std::uint32_t none = 0;
        // What is left is 100 plus a six-bit dither, which the shift by 8 turns into 0. The lock
        // has no colour to scale at alpha 0, so it does not bring the old alpha back.
        painter.blend_it_switch_(0, 0, 1, 1, clear, 1, 4, 0xFFFFFFFFu, &none, 0, 4, 0, 0, coverage, 1, 0, 0, nullptr,
                                 nullptr);
        EXPECT_EQ(clear[0], 0u);
    }
}

TEST(SoftPaintOpsMaskBlend, OneMaskByteOf255CopiesTheSavedCopyAndBadRequestsAreReported)
{
    SoftPaintOps painter(nullptr);
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    painter.SetMaskBlend(true);
    std::vector<std::uint32_t> dst(6, 0x11223344u), saved = {1, 2, 3, 0xFFFFFFFFu, 0x80808080u, 0};
    const std::uint8_t full = 255;
    // The mask's row length 0 makes its one byte count for all six pixels. The saved values
    // include colours above their alpha, so a copy that went through any arithmetic would show.
    painter.blend_it_switch_(0, 0, 3, 2, dst.data(), 3, 4, 0xFFFFFFFFu, &full, 0, 1, 0, 0, nullptr, 0, 0, 0, nullptr,
                             saved.data());
    EXPECT_EQ(dst, saved);

    // Without the saved copy, or with a 32-bit mask, the request is reported and blended by the
    // general kernels instead: (1, 7) of the mask byte 255 as (0, 0, 0, 255) makes opaque black.
    const std::uint32_t wideMask = 0xFFFFFFFFu;
    const struct {
        const char* name;
        const void* mask;
        int maskChannels;
        void* saved;
        std::uint32_t expected;
    } cases[] = {
        {"no saved copy", &full, 1, nullptr, 0xFF000000u},
        {"32-bit mask", &wideMask, 4, saved.data(), 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint32_t pixel = 0x11223344u;
        // Each capture must be ended by its GetCapturedStdout before the next one starts. The
        // comparison is with the full text, so the message has to appear exactly once per request.
        testing::internal::CaptureStdout();
        painter.blend_it_switch_(0, 0, 1, 1, &pixel, 1, 4, 0xFFFFFFFFu, c.mask, 0, c.maskChannels, 0, 0, nullptr, 0, 0,
                                 0, nullptr, c.saved);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "SID:Invalid parms for mask blend\n");
        // The 32-bit mask is blended as a colour of its own, so opaque white covers the pixel and
        // the saved copy plays no part.
        EXPECT_EQ(pixel, c.expected);
    }
}

TEST(SoftPaintOpsDeferredPaint, UncoveredPixelsKeepTheirSixteenBits)
{
    // (D16 * 65535) >> 16 would take one 65536th off every pixel of the dab's square that the dab
    // does not cover, dab after dab; a pixel with nothing laid down keeps its value instead.
    Stamp stamp;
    stamp.set_opacity(1.0f, 0.5f, true);
    StylePainter painter;
    painter.setStamp(&stamp);
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    const std::uint32_t colour = 0xFF0000FFu;
    const std::uint8_t coverage[2] = {0, 255};
    // The buffers are set up outside the loop, so the second round blends over the first one's
    // result. The uncovered pixel must survive both; with the plain formula 0x807F would already
    // be 0x807E after one dab.
    std::uint32_t dst[2] = {0x80402010u, 0x80402010u}, low[2] = {0x7F7F7F7Fu, 0x7F7F7F7Fu};
    for (bool simd : {false, true}) {
        BlendSimdEnable(simd);
        painter.blend_it_switch_(0, 0, 2, 1, dst, 2, 4, 0xFFFFFFFFu, &colour, 0, 4, 0, 0, coverage, 2, 0, 0, low, nullptr);
        EXPECT_EQ(dst[0], 0x80402010u);
        EXPECT_EQ(low[0], 0x7F7F7F7Fu);
        EXPECT_NE(dst[1], 0x80402010u);
    }
    // This test has no fixture to restore the choice of kernels, so it turns SSE2 back on itself.
    BlendSimdEnable(true);
}

TEST(SoftPaintOpsTwinPages, OnlyImagesPagedLikeTheTargetServeAsTwins)
{
    // An in-memory target of 300 x 100 is one page 300 pixels wide; the low-order image and the
    // saved copy are paged by 128 x 128. Used as twins, rows 300 pixels apart would run far past
    // their pages: the blend goes on without them.
    PainterHeld<ilSPMemoryImg> target(new ilSPMemoryImg(ilSize(300, 100, 1, 4), ilUChar, ilInterleaved));
    PainterHeld<ilSPMemoryImg> source(new ilSPMemoryImg(ilSize(300, 100, 1, 4), ilUChar, ilInterleaved));
    PainterHeld<ilSPMemoryImg> coverage(new ilSPMemoryImg(ilSize(300, 100, 1, 1), ilUChar, ilInterleaved));
    auto* pixels = static_cast<std::uint32_t*>(target->getDataPtr());
    std::fill(pixels, pixels + 300 * 100, 0x80404040u);
    std::fill_n(static_cast<std::uint32_t*>(source->getDataPtr()), 300 * 100, 0xFF0000FFu);
    std::fill_n(static_cast<std::uint8_t*>(coverage->getDataPtr()), 300 * 100, std::uint8_t{255});
    PainterHeld<ilSmartImage> low(SoftPaintOps::sMakeLowOrderBitImage(4));
    PainterHeld<ilSmartImage> saved(new ilSmartImage(target.get(), 0, 0, 0, -1));

    SoftPaintOps painter(target.get());
    painter.SetLowOrderBitImage(low.get());
    // The painter accepts the image when it is set; whether its pages can serve as twins is
    // decided during the blend.
    ASSERT_EQ(painter.GetLowOrderBitImage(), low.get());
    painter.blend_func(eBlendSrcAlpha, eBlendOneMinusSrcAlpha);
    painter.SetStampBlendStyle(StrokeParameters::eMarker);
    painter.src_alpha_img(coverage.get());
    // The marker needs its low-order page: without a twin the area stays as it was.
    EXPECT_EQ(painter.rect_copy(0, 0, 300, 100, source.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    // The last pixel of the last row lies far outside a 128 by 128 page, so it stands for the
    // whole area.
    EXPECT_EQ(pixels[99 * 300 + 299], 0x80404040u);

    // Mask blend without a twin saved copy is reported and blended by the general kernels.
    painter.src_alpha_img(nullptr);
    painter.SetStampBlendStyle(StrokeParameters::ePaint);
    painter.dst_copy_img(saved.get());
    painter.SetMaskBlend(true);
    painter.blend_func(eBlendOne, eBlendOneMinusSrcAlpha);
    testing::internal::CaptureStdout();
    EXPECT_EQ(painter.rect_copy(0, 0, 300, 100, coverage.get(), 0, 0, nullptr, 1.0f, 1.0f), 0);
    // The message is searched for instead of compared whole, so the test does not depend on how
    // often it is printed.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SID:Invalid parms for mask blend"), std::string::npos);
}
