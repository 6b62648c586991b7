// The blend dispatch of the software painter and its general kernels. The dispatch is handed
// raw pointers into locked pages by the page walk; the kernels blend one pixel at a time with
// the painter's factor pair, in integer arithmetic whose every shift right drops the fraction.

#include "SoftPaintOps.h"

#include "ApplyScaleAndOffset.h"
#include "BlendDither.h"

#include <algorithm>
#include <cstddef>

namespace {

// Caps sums of two terms. A weight of 256 - a runs up to 256, so two terms together can pass 255:
// S = 100 with D = 255 and a = 1 gives 100 + 254 = 354, which would spill into the next channel of
// a packed pixel if it were not capped.
inline unsigned blendMin255(unsigned v) { return v > 255u ? 255u : v; }

// The kernels' source operand on the destination: a 32-bit destination reads a 32-bit source
// pixel as it is and an 8-bit source s as (0, 0, 0, s); an 8-bit destination reads the source's
// alpha. Its alpha is the factor alpha when there is no coverage.
template <class Dst, class Src>
inline std::uint32_t blendOperand(Src s)
{
    // Only the destination size is chosen with if constexpr; the source size is an ordinary
    // conditional, so both arms compile for either source type. The cast to 32 bits comes before
    // the shift, which keeps a shift by 24 defined for a byte. A mask byte of 0x80 becomes
    // 0x80000000: colour 0, alpha 128.
    if constexpr (sizeof(Dst) == 4)
        return sizeof(Src) == 4 ? std::uint32_t(s) : std::uint32_t(s) << 24;
    else
        return sizeof(Src) == 4 ? std::uint32_t(s) >> 24 : std::uint32_t(s);
}

// Expects an operand already made by blendOperand for the same Dst. For an 8-bit destination the
// operand is itself the alpha, so S and a are equal there when no coverage is given.
template <class Dst>
inline unsigned blendOperandAlpha(std::uint32_t operand)
{
    return sizeof(Dst) == 4 ? operand >> 24 : operand;
}

// --- Factor pairs. Each gives one channel of the result from the source operand S, the
// destination D, the factor alpha a and the destination alpha Da; Wide is true for 32-bit
// destinations. skip: the pixel stays as it is; clear: it becomes 0 in every writable bit;
// skipArea: with one source pixel (and one coverage byte) the whole area stays.

struct BlendPairBase {
    // Defaults for pairs without shortcuts. Nothing here is virtual: a pair hides one of these by
    // declaring the same name, and the templates call it through the concrete pair type. A
    // replacement must stay callable as skip(a), clear(a) or skipArea(a, coverage).
    static bool skip(unsigned) { return false; }
    static bool clear(unsigned) { return false; }
    static bool skipArea(unsigned, bool) { return false; }
};

// S is added at full strength and only D is weighted, so S is treated as already multiplied by its
// alpha. S = 100, D = 200, a = 128 gives 100 + 100 = 200. At a = 255 the D term is at most 255 >>
// 8 = 0, leaving exactly S. The skip at a = 0 matters for the result: without it a nonzero S would
// still be added to D.
struct BlendOver : BlendPairBase { // (1, 7)
    static bool skip(unsigned a) { return a == 0; }
    static bool skipArea(unsigned a, bool) { return a == 0; }
    template <bool Wide>
    static unsigned channel(unsigned S, unsigned D, unsigned a, unsigned) { return blendMin255(S + ((D * (256 - a)) >> 8)); }
};

// The source shows only as far as the destination is not opaque. Da = 0 gives D + S; Da = 255
// leaves D as it is, since S * 1 >> 8 is 0. The factor alpha is not read, so neither it nor
// coverage can limit the blend, and there is no skip on it.
struct BlendUnder : BlendPairBase { // (9, 1)
    template <bool Wide>
    static unsigned channel(unsigned S, unsigned D, unsigned, unsigned Da) { return blendMin255(D + ((S * (256 - Da)) >> 8)); }
};

// The only pair with state. One object serves a whole kernel call, so all pixels of that call
// share one dither offset. The offset decides which way a fraction falls once the final shift
// drops it.
struct BlendPaint : BlendPairBase { // (6, 7), dithered
    unsigned v = 0;                 // 1/64 steps, 32-bit destinations
    unsigned u = 0;                 // 1/256 steps, 8-bit destinations
    static bool skip(unsigned a) { return a == 0; }
    static bool skipArea(unsigned a, bool) { return a == 0; }
    template <bool Wide>
    unsigned channel(unsigned S, unsigned D, unsigned a, unsigned) const
    {
        // With S = 201, D = 100, a = 128 the terms are 6432 and 3200, together 9632, or 150.5 in
        // steps of 64. An offset v below 32 gives 150, and v = 32 reaches 9664 and gives 151.
        if constexpr (Wide) {
            // Each channel in a 14-bit field: the dither and both terms add without carrying out.
            const unsigned t = ((a * S) >> 2) + v + ((D * (256 - a)) >> 2);
            // 16383 is the largest value whose shift by 6 still gives 255; one more would give 256
            // and run into the neighbouring channel.
            return std::min(t, 16383u) >> 6;
        } else {
            // The sum keeps all 16 bits, so u works in finer steps than v does. Without u the
            // largest sum is 255 * 256 = 65280; the check below catches an offset that lifts it
            // past 65535, where the shift would give 256 and the byte store would wrap to 0.
            const unsigned sum = a * S + u + D * (256 - a);
            return sum > 65535u ? 255u : sum >> 8;
        }
    }
};

// Replaces the pixel whatever its alpha: there is no skip, so a transparent source overwrites too.
// Coverage has no effect either, because a is not read. Only the write mask limits what changes.
struct BlendCopy : BlendPairBase { // (1, 0)
    template <bool Wide>
    static unsigned channel(unsigned S, unsigned, unsigned, unsigned) { return S; }
};

// The weight is Da out of 256, so an opaque destination still takes a little off: S = 200 with Da
// = 255 gives 51000 >> 8 = 199. Da = 0 gives 0, not the old pixel.
struct BlendSrcTimesDstAlpha : BlendPairBase { // (8, 0)
    template <bool Wide>
    static unsigned channel(unsigned S, unsigned, unsigned, unsigned Da) { return (S * Da) >> 8; }
};

// The source colour is not read; only the factor alpha scales D. The shortcut for a = 255 holds
// for a whole area with one source pixel. Pixels blended one by one go through the arithmetic,
// where D = 200 at a = 255 becomes 199, so moving the test into skip would change results.
struct BlendMaskIn : BlendPairBase { // (0, 6)
    static bool skipArea(unsigned a, bool) { return a == 255; }
    template <bool Wide>
    static unsigned channel(unsigned, unsigned D, unsigned a, unsigned) { return (D * a) >> 8; }
};

// Da = 0 weighs 256 and gives S exactly; Da = 255 weighs 1 and gives 0. D itself is dropped in
// either case, so existing colour does not survive in the writable bits.
struct BlendSrcWhereClear : BlendPairBase { // (9, 0)
    template <bool Wide>
    static unsigned channel(unsigned S, unsigned, unsigned, unsigned Da) { return (S * (256 - Da)) >> 8; }
};

// Removes the destination in proportion to a: D = 200 at a = 128 becomes 100, and a = 255 gives 0
// for every D. At a = 0 the arithmetic would return D unchanged, so the skips only save work.
struct BlendMaskOut : BlendPairBase { // (0, 7)
    static bool skip(unsigned a) { return a == 0; }
    static bool skipArea(unsigned a, bool) { return a == 0; }
    template <bool Wide>
    static unsigned channel(unsigned, unsigned D, unsigned a, unsigned) { return (D * (256 - a)) >> 8; }
};

// At a = 0 the pixel is cleared outright. The formula alone would still add the source term
// wherever Da is below 255, so clear is part of the result and not merely a shortcut.
struct BlendSrcUnderMaskedDst : BlendPairBase { // (9, 6)
    static bool clear(unsigned a) { return a == 0; }
    template <bool Wide>
    static unsigned channel(unsigned S, unsigned D, unsigned a, unsigned Da)
    {
        // Both terms are kept in 1/64 steps and added before the last shift, so their fractions
        // can carry together. With S = 255, Da = 0 and large D and a the sum passes 16383, hence
        // the cap.
        if constexpr (Wide) {
            const unsigned t = ((S * (256 - Da)) >> 2) + ((D * a) >> 2);
            return std::min(t, 16383u) >> 6;
        } else {
            // The single channel is its own alpha, so D stands in for Da. D = 100, a = 128, S =
            // 200 gives 12800 + 31200 = 44000, and 44000 >> 8 = 171.
            const unsigned sum = D * a + S * (256 - D);
            return sum > 65535u ? 255u : sum >> 8;
        }
    }
};

// Saturating sum: 200 + 100 gives 255. Alpha weighs nothing here, so colour in a pixel with alpha
// 0 is added as well.
struct BlendAdd : BlendPairBase { // (1, 1)
    template <bool Wide>
    static unsigned channel(unsigned S, unsigned D, unsigned, unsigned) { return blendMin255(S + D); }
};

// A factor as a weight out of 256: c0 + ca * a + cd * Da, so that its term of a channel X is
// (X * weight) >> 8. One minus source alpha weighs 256 - a, which at a = 0 is the factor's X.
// Codes that are no factor weigh 0. Linear weights keep the per-channel arithmetic free of
// branches on the factor codes.
struct BlendWeight {
    int c0 = 0, ca = 0, cd = 0;
    // Computed in int because ca and cd may be -1. For the weights blendWeightOf returns and
    // alphas of 0 to 255 the result lies between 0 and 256, so the cast does not meet a negative
    // value.
    unsigned of(unsigned a, unsigned Da) const { return static_cast<unsigned>(c0 + ca * int(a) + cd * int(Da)); }
};

// Turns a factor code into coefficients once per call, ahead of the pixel loops. One minus source
// alpha, for example, becomes {256, -1, 0}, which weighs 192 at a = 64.
inline BlendWeight blendWeightOf(BlendFactor f)
{
    switch (f) {
    case eBlendOne:
        return {256, 0, 0};
    case eBlendSrcAlpha:
        return {0, 1, 0};
    case eBlendOneMinusSrcAlpha:
        return {256, -1, 0};
    case eBlendDstAlpha:
        return {0, 0, 1};
    case eBlendOneMinusDstAlpha:
        return {256, 0, -1};
    default: // zero, and codes no factor has
        return {};
    }
}

// Takes the factor combinations that have no pair of their own. It has no per-pixel skip; its one
// shortcut needs an area with a single coverage byte of 0 and one minus source alpha on the
// destination, and then the source term is dropped as well.
struct BlendGeneral : BlendPairBase {
    BlendWeight sw, dw;
    bool oneMinusSrcAlphaOnDst = false;
    bool skipArea(unsigned a, bool coverage) const { return coverage && a == 0 && oneMinusSrcAlphaOnDst; }
    template <bool Wide>
    unsigned channel(unsigned S, unsigned D, unsigned a, unsigned Da) const
    {
        // Each term loses its fraction before the sum. S = D = 255 with weights of 128 gives 127 +
        // 127 = 254, where adding first would give 255; merging the shifts would change the
        // output.
        return blendMin255(((S * sw.of(a, Da)) >> 8) + ((D * dw.of(a, Da)) >> 8));
    }
};

// One pixel through a pair; 32-bit destinations keep the bits outside the write mask.
template <class Pair>
inline void blendPixel(std::uint32_t& d, std::uint32_t S, unsigned a, std::uint32_t mask, const Pair& pair)
{
    // Tested before the mask and before clear, so a skipped pixel is not written at all.
    if (pair.skip(a))
        return;
    // d is a reference to the page's pixel. The copy keeps the old value for all four channels and
    // for the masked merge at the end.
    const std::uint32_t D = d;
    std::uint32_t r = 0;
    if (!pair.clear(a)) {
        // The old alpha serves every channel, including the alpha channel itself, which goes
        // through the same formula as the last round of the loop.
        const unsigned Da = D >> 24;
        for (int c = 0; c < 32; c += 8)
            r |= std::uint32_t(pair.template channel<true>((S >> c) & 255u, (D >> c) & 255u, a, Da)) << c;
    }
    // A cleared pixel arrives here with r = 0, so it loses its writable bits only. With a mask of
    // 0x00FFFFFF the alpha byte stays as it was.
    d = (D & ~mask) | (r & mask);
}

// The mask parameter is unnamed because the kernels have already turned away masks that protect
// this channel. d is passed both as D and as Da, the single channel being its own alpha.
template <class Pair>
inline void blendPixel(std::uint8_t& d, std::uint32_t S, unsigned a, std::uint32_t, const Pair& pair)
{
    if (pair.skip(a))
        return;
    d = pair.clear(a) ? 0 : static_cast<std::uint8_t>(pair.template channel<false>(S, d, a, d));
}

// Arguments of a rectangle blend. x, y, sx, sy, cx and cy are added to the base pointers by the
// kernel, so dst, src and cov point at the origin of their storage, not at the first pixel.
template <class Dst, class Src>
struct BlendRect {
    int x, y, w, h;
    Dst* dst;
    // Row steps count elements of the pointer's type, not bytes: a step of 256 on a 32-bit
    // destination moves 1024 bytes.
    int dstRow;
    std::uint32_t mask;
    const Src* src;
    // A srcRow of 0 or less means src is a single pixel for the whole area; sx, sy and the
    // coverage position are then not read.
    int srcRow, sx, sy;
    const std::uint8_t* cov;
    int covRow, cx, cy;
};

// Arguments of a blend through index maps. colMap and rowMap are indexed by destination column and
// row and yield source page positions.
template <class Dst, class Src>
struct BlendMapped {
    // References into the caller's variables: the kernel reports through them how far it got, so
    // the struct must not outlive the call.
    int& firstCol;
    int& row;
    int lastCol, lastRow;
    Dst* dst;
    int dstRow;
    std::uint32_t mask;
    const Src* src;
    // spw is both the limit for column entries and the row step of the source, so source rows must
    // lie without gaps.
    int spw, sph;
    const int* colMap;
    const int* rowMap;
    // Coverage is addressed by the mapped source position plus covX0 and covY0, not by the
    // destination position.
    const std::uint8_t* cov;
    int covRow, covX0, covY0;
};

template <class Dst, class Src, class Pair>
void blendRectWith(const BlendRect<Dst, Src>& k, const Pair& pair)
{
    // Tested first because the per-row addressing below would be meaningless for a lone source
    // pixel.
    if (k.srcRow <= 0) {
        // One source pixel, and with coverage one coverage byte, for the whole area.
        const std::uint32_t S = blendOperand<Dst>(k.src[0]);
        // Coverage replaces the source alpha as the factor; it does not multiply it. The source's
        // own alpha still takes part as the value of the alpha channel in S.
        const unsigned a = k.cov ? k.cov[0] : blendOperandAlpha<Dst>(S);
        if (pair.skipArea(a, k.cov != nullptr))
            return;
        for (int j = 0; j < k.h; ++j) {
            // The row number is widened before the multiplication, so the offset is not limited to
            // the range of int. Source, coverage and the mapped kernels do the same.
            Dst* d = k.dst + std::ptrdiff_t(k.y + j) * k.dstRow + k.x;
            for (int i = 0; i < k.w; ++i)
                blendPixel(d[i], S, a, k.mask, pair);
        }
        return;
    }
    for (int j = 0; j < k.h; ++j) {
        Dst* d = k.dst + std::ptrdiff_t(k.y + j) * k.dstRow + k.x;
        const Src* s = k.src + std::ptrdiff_t(k.sy + j) * k.srcRow + k.sx;
        // The choice is made once per row to keep the test out of the pixel loop.
        if (k.cov) {
            const std::uint8_t* c = k.cov + std::ptrdiff_t(k.cy + j) * k.covRow + k.cx;
            for (int i = 0; i < k.w; ++i)
                blendPixel(d[i], blendOperand<Dst>(s[i]), c[i], k.mask, pair);
        } else {
            for (int i = 0; i < k.w; ++i) {
                const std::uint32_t S = blendOperand<Dst>(s[i]);
                blendPixel(d[i], S, blendOperandAlpha<Dst>(S), k.mask, pair);
            }
        }
    }
}

// Blends from firstCol and row until the limits or the first map entry outside the source page.
// Afterwards row is the first row not done and firstCol the first column not done. If colMap gives
// 254, 255, 256 from column 10 on a page 256 wide, columns 10 and 11 are blended and firstCol
// becomes 12.
template <class Dst, class Src, class Pair>
void blendMappedWith(const BlendMapped<Dst, Src>& k, const Pair& pair)
{
    // A map entry is compared unsigned, so an entry before the page's origin ends the row too.
    const unsigned spw = static_cast<unsigned>(k.spw), sph = static_cast<unsigned>(k.sph);
    // Every row must start at the same column, so the progress is held in end and k.firstCol is
    // written only after the last row.
    const int first = k.firstCol;
    int end = first;
    bool visited = false;
    for (; k.row <= k.lastRow; ++k.row) {
        const unsigned R = static_cast<unsigned>(k.rowMap[k.row]);
        // Leaves k.row at the row that failed, while the loop's normal end leaves it at lastRow +
        // 1.
        if (R >= sph)
            break;
        Dst* d = k.dst + std::ptrdiff_t(k.row) * k.dstRow;
        const Src* s = k.src + std::ptrdiff_t(R) * k.spw;
        const std::uint8_t* c = k.cov ? k.cov + std::ptrdiff_t(k.covY0 + std::ptrdiff_t(R)) * k.covRow + k.covX0 : nullptr;
        int col = first;
        for (; col <= k.lastCol; ++col) {
            const unsigned Q = static_cast<unsigned>(k.colMap[col]);
            if (Q >= spw)
                break;
            const std::uint32_t S = blendOperand<Dst>(s[Q]);
            blendPixel(d[col], S, c ? c[Q] : blendOperandAlpha<Dst>(S), k.mask, pair);
        }
        // Column entries do not depend on the row, so each visited row stops at the same column
        // and the last value stands for all of them.
        end = col;
        visited = true;
    }
    // With no row visited, firstCol keeps its value and only row can tell the caller about
    // progress.
    if (visited)
        k.firstCol = end;
}

// Runs body with the pair object for the factors: a special path, or the general rule.
template <class Body>
void blendWithPair(BlendFactor sf, BlendFactor df, bool wide, Body body)
{
    // Codes are compared as (source, destination) numbers, in the order used beside the pair
    // types. Each match hands body a different type, so the pixel loops are compiled separately
    // for each pair.
    const auto is = [&](int s, int d) { return sf == s && df == d; };
    if (is(1, 7)) {
        body(BlendOver{});
    } else if (is(9, 1)) {
        body(BlendUnder{});
    } else if (is(6, 7)) {
        // Dither is fetched here, once per call and before any area shortcut, so an area with a =
        // 0 that ends up unchanged has still made these calls. Other pairs do not touch the
        // dither.
        BlendDitherNoteUsed();
        BlendPaint pair;
        if (wide)
            pair.v = BlendDither6();
        else
            pair.u = BlendDither8();
        body(pair);
    } else if (is(1, 0)) {
        body(BlendCopy{});
    } else if (is(8, 0)) {
        body(BlendSrcTimesDstAlpha{});
    } else if (is(0, 6)) {
        body(BlendMaskIn{});
    } else if (is(9, 0)) {
        body(BlendSrcWhereClear{});
    } else if (is(0, 7)) {
        body(BlendMaskOut{});
    } else if (is(9, 6)) {
        body(BlendSrcUnderMaskedDst{});
    } else if (is(1, 1)) {
        body(BlendAdd{});
    } else {
        BlendGeneral pair;
        pair.sw = blendWeightOf(sf);
        pair.dw = blendWeightOf(df);
        // Kept as a flag because the weights alone no longer name the factor when skipArea asks
        // for it.
        pair.oneMinusSrcAlphaOnDst = df == eBlendOneMinusSrcAlpha;
        body(pair);
    }
}

// An 8-bit destination is blended only when the mask lets its channel (bits 24 to 31) change.
inline bool blendOneChannelWritable(std::uint32_t mask) { return (mask & 0xFF000000u) == 0xFF000000u; }

template <class Dst, class Src>
void blendRectKernel(const BlendRect<Dst, Src>& k, BlendFactor sf, BlendFactor df)
{
    // Returning before the pair is chosen also means that a protected 8-bit destination makes no
    // dither calls.
    if (sizeof(Dst) == 1 && !blendOneChannelWritable(k.mask))
        return;
    blendWithPair(sf, df, sizeof(Dst) == 4, [&](const auto& pair) { blendRectWith(k, pair); });
}

template <class Dst, class Src>
void blendMappedKernel(const BlendMapped<Dst, Src>& k, BlendFactor sf, BlendFactor df)
{
    if (sizeof(Dst) == 1 && !blendOneChannelWritable(k.mask))
        return;
    // The page size is later compared as unsigned. A negative size would turn into a huge limit
    // and let nearly every map entry pass, so it is stopped here, with firstCol and row left as
    // they were.
    if (k.spw < 1 || k.sph < 1)
        return;
    blendWithPair(sf, df, sizeof(Dst) == 4, [&](const auto& pair) { blendMappedWith(k, pair); });
}

// The index-map copy of the dispatch: every target pixel takes its mapped source pixel.
template <class T>
void blendMappedCopy(int& firstCol, int& row, int lastCol, int lastRow, T* dst, int dstRow, const T* src, int spw,
                     int sph, const int* colMap, const int* rowMap, std::uint32_t scale, std::uint32_t offset)
{
    // Progress is reported as in blendMappedWith: row and firstCol end on the first row and column
    // not copied, and firstCol is untouched when no row was visited.
    const int first = firstCol;
    int end = first;
    bool visited = false;
    for (; row <= lastRow; ++row) {
        const unsigned R = static_cast<unsigned>(rowMap[row]);
        if (R >= static_cast<unsigned>(sph))
            break;
        T* d = dst + std::ptrdiff_t(row) * dstRow;
        const T* s = src + std::ptrdiff_t(R) * spw;
        int col = first;
        for (; col <= lastCol; ++col) {
            const unsigned Q = static_cast<unsigned>(colMap[col]);
            if (Q >= static_cast<unsigned>(spw))
                break;
            d[col] = s[Q];
        }
        // Scale and offset work in place on the run just copied, which is col - first pixels long
        // and may be empty. 8-bit copies compile without this step, so their scale and offset
        // arguments are not used.
        if constexpr (sizeof(T) == 4)
            ApplyScaleAndOffset(d + first, col - first, scale, offset);
        end = col;
        visited = true;
    }
    if (visited)
        firstCol = end;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The dispatch

SoftPaintOps::BlendRoute SoftPaintOps::blendRoute_(int dstRow, int dstChannels, std::uint32_t writeMask, int srcRow,
                                                   int srcChannels, bool coverage) const
{
    // The conditions run from the strongest to the weakest, and the first match wins. A partial
    // write mask or a zero row step rules out every special route, the mask blend included.
    if (writeMask != kAllChannels || dstRow == 0)
        return eRouteGeneral;
    // Comes before the channel counts are looked at, so it applies to all formats.
    if (m_maskBlend)
        return eRouteMaskBlend;
    if (dstChannels == 4 && srcChannels == 4) {
        // The style routes need m_srcAlphaImg; without it, or with another style, the choice falls
        // through to the factors.
        if (m_srcAlphaImg) {
            if (m_style == StrokeParameters::eMarker)
                return eRouteMarker;
            if (m_style == StrokeParameters::eSmudge || m_style == StrokeParameters::eAcrylic)
                return eRouteSmudge;
            if (m_style == StrokeParameters::eMarkerColorless)
                return eRouteMarkerColorless;
        }
        // With coverage and source alpha as source factor there is a route only for the matching
        // destination factor; every other destination factor goes to the general kernels.
        if (coverage && m_srcFactor == eBlendSrcAlpha)
            return m_dstFactor == eBlendOneMinusSrcAlpha ? eRoutePaint : eRouteGeneral;
        return eRouteFactors;
    }
    if (dstChannels == 4 && srcChannels == 1)
        return m_srcFactor == eBlendZero ? eRouteEraseFromMask : eRouteGeneral;
    if (dstChannels == 1 && srcChannels == 4) {
        // One colour is either a single source pixel, marked by a row step of 0 or less, or a
        // stamp flagged as single-coloured.
        const bool oneColour = srcRow <= 0 || SingleColorStamp_ != 0;
        const bool paint = m_srcFactor == eBlendSrcAlpha && m_dstFactor == eBlendOneMinusSrcAlpha;
        return paint && coverage && oneColour ? eRouteOneChannelPaint : eRouteGeneral;
    }
    if (dstChannels == 1 && srcChannels == 1)
        return eRouteOneChannel;
    // Reached by other channel counts. The general dispatch has no kernel for them either, so such
    // a blend changes nothing there.
    return eRouteGeneral;
}

// Picks a route, then tries in turn to defer the blend, to run a fast path, and to run the general
// kernel for the two channel counts. The first that accepts ends the call.
void SoftPaintOps::blend_it_switch_(int x, int y, int w, int h, void* dst, int dstRow, int dstChannels,
                                    std::uint32_t writeMask, const void* src, int srcRow, int srcChannels, int sx, int sy,
                                    const std::uint8_t* cov, int covRow, int cx, int cy, void* lowOrder,
                                    void* maskSource)
{
    const BlendRoute route = blendRoute_(dstRow, dstChannels, writeMask, srcRow, srcChannels, cov != nullptr);
    // Carries every argument, raw pointers included. lowOrder and maskSource travel only in here;
    // the general kernels below do not receive them.
    const BlendRequest request{x, y, w, h, dst, dstRow, dstChannels, writeMask, src, srcRow, srcChannels, sx,
                               sy, cov, covRow, cx, cy, lowOrder, maskSource};
    if (m_deferBlends) {
        // The route is decided before this point because deferral takes it along with the request.
        if (deferBlend_(route, request))
            return;
        // Kept blends may cover these pixels: they go first.
        runDeferredBlends();
    }
    // A fast path may decline by returning false; the same blend then continues to the general
    // kernel.
    if (route != eRouteGeneral && blendFastPath_(route, request))
        return;
    if (dstChannels == 4 && srcChannels == 4)
        blend_it_(x, y, w, h, static_cast<std::uint32_t*>(dst), dstRow, writeMask, static_cast<const std::uint32_t*>(src),
                  srcRow, sx, sy, cov, covRow, cx, cy);
    else if (dstChannels == 4 && srcChannels == 1)
        blend_it_(x, y, w, h, static_cast<std::uint32_t*>(dst), dstRow, writeMask, static_cast<const std::uint8_t*>(src),
                  srcRow, sx, sy, cov, covRow, cx, cy);
    else if (dstChannels == 1 && srcChannels == 4)
        blend_it_(x, y, w, h, static_cast<std::uint8_t*>(dst), dstRow, writeMask, static_cast<const std::uint32_t*>(src),
                  srcRow, sx, sy, cov, covRow, cx, cy);
    else if (dstChannels == 1 && srcChannels == 1)
        blend_it_(x, y, w, h, static_cast<std::uint8_t*>(dst), dstRow, writeMask, static_cast<const std::uint8_t*>(src),
                  srcRow, sx, sy, cov, covRow, cx, cy);
}

// Mapped form: firstCol and row come back advanced, so the caller can see where the source page
// ended. The two unnamed pointers are ignored.
void SoftPaintOps::blend_it_switch_(int& firstCol, int& row, int lastCol, int lastRow, void* dst, int dstRow,
                                    int dstChannels, std::uint32_t writeMask, const void* src, int srcPageWidth,
                                    int srcPageHeight, int srcChannels, const int* colMap, const int* rowMap,
                                    const std::uint8_t* cov, int covRow, int covX0, int covY0, void*, void*)
{
    // Mapped blends are not deferred, so whatever was kept must run first for the drawing order to
    // hold.
    runDeferredBlends();
    // Plain copy needs factors one and zero and a full mask. Coverage is not consulted, which
    // agrees with BlendCopy, where it has no effect either.
    const bool copy = m_srcFactor == eBlendOne && m_dstFactor == eBlendZero && writeMask == kAllChannels &&
                      srcPageWidth != 0 && srcPageHeight != 0;
    // The only mapped path that applies m_packedScale and m_packedOffset. A copy with a partial
    // mask or with differing channel counts goes through blend_it_ without them.
    if (copy && dstChannels == 4 && srcChannels == 4) {
        blendMappedCopy(firstCol, row, lastCol, lastRow, static_cast<std::uint32_t*>(dst), dstRow,
                        static_cast<const std::uint32_t*>(src), srcPageWidth, srcPageHeight, colMap, rowMap,
                        m_packedScale, m_packedOffset);
        return;
    }
    if (copy && dstChannels == 1 && srcChannels == 1) {
        blendMappedCopy(firstCol, row, lastCol, lastRow, static_cast<std::uint8_t*>(dst), dstRow,
                        static_cast<const std::uint8_t*>(src), srcPageWidth, srcPageHeight, colMap, rowMap, 0, 0);
        return;
    }
    if (dstChannels == 4 && srcChannels == 4)
        blend_it_(firstCol, row, lastCol, lastRow, static_cast<std::uint32_t*>(dst), dstRow, writeMask,
                  static_cast<const std::uint32_t*>(src), srcPageWidth, srcPageHeight, colMap, rowMap, cov, covRow,
                  covX0, covY0);
    else if (dstChannels == 4 && srcChannels == 1)
        blend_it_(firstCol, row, lastCol, lastRow, static_cast<std::uint32_t*>(dst), dstRow, writeMask,
                  static_cast<const std::uint8_t*>(src), srcPageWidth, srcPageHeight, colMap, rowMap, cov, covRow,
                  covX0, covY0);
    else if (dstChannels == 1 && srcChannels == 4)
        blend_it_(firstCol, row, lastCol, lastRow, static_cast<std::uint8_t*>(dst), dstRow, writeMask,
                  static_cast<const std::uint32_t*>(src), srcPageWidth, srcPageHeight, colMap, rowMap, cov, covRow,
                  covX0, covY0);
    else if (dstChannels == 1 && srcChannels == 1)
        blend_it_(firstCol, row, lastCol, lastRow, static_cast<std::uint8_t*>(dst), dstRow, writeMask,
                  static_cast<const std::uint8_t*>(src), srcPageWidth, srcPageHeight, colMap, rowMap, cov, covRow,
                  covX0, covY0);
}

// ---------------------------------------------------------------------------------------------
// The general kernels

void SoftPaintOps::blend_it_(int x, int y, int w, int h, std::uint32_t* dst, int dstRow, std::uint32_t writeMask,
                             const std::uint32_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow,
                             int cx, int cy)
{
    // The braces fill BlendRect by position, and many neighbouring members are plain ints, so
    // swapping two of them would compile without complaint. The order here must follow the struct,
    // as in the overloads below.
    blendRectKernel(BlendRect<std::uint32_t, std::uint32_t>{x, y, w, h, dst, dstRow, writeMask, src, srcRow, sx, sy,
                                                            cov, covRow, cx, cy},
                    m_srcFactor, m_dstFactor);
}

// An 8-bit source brings alpha but no colour: its operand has colour 0, so with the pair (1, 7) it
// darkens the destination and raises its alpha.
void SoftPaintOps::blend_it_(int x, int y, int w, int h, std::uint32_t* dst, int dstRow, std::uint32_t writeMask,
                             const std::uint8_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow,
                             int cx, int cy)
{
    blendRectKernel(BlendRect<std::uint32_t, std::uint8_t>{x, y, w, h, dst, dstRow, writeMask, src, srcRow, sx, sy,
                                                           cov, covRow, cx, cy},
                    m_srcFactor, m_dstFactor);
}

// Only the alpha of the 32-bit source counts; its colour is shifted out before blending. The write
// mask must have bits 24 to 31 all set, or nothing is drawn.
void SoftPaintOps::blend_it_(int x, int y, int w, int h, std::uint8_t* dst, int dstRow, std::uint32_t writeMask,
                             const std::uint32_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow,
                             int cx, int cy)
{
    blendRectKernel(BlendRect<std::uint8_t, std::uint32_t>{x, y, w, h, dst, dstRow, writeMask, src, srcRow, sx, sy,
                                                           cov, covRow, cx, cy},
                    m_srcFactor, m_dstFactor);
}

// Source value and factor alpha are the same byte unless coverage supplies the factor.
void SoftPaintOps::blend_it_(int x, int y, int w, int h, std::uint8_t* dst, int dstRow, std::uint32_t writeMask,
                             const std::uint8_t* src, int srcRow, int sx, int sy, const std::uint8_t* cov, int covRow,
                             int cx, int cy)
{
    blendRectKernel(BlendRect<std::uint8_t, std::uint8_t>{x, y, w, h, dst, dstRow, writeMask, src, srcRow, sx, sy, cov,
                                                          covRow, cx, cy},
                    m_srcFactor, m_dstFactor);
}

// firstCol and row are bound as references inside the temporary BlendMapped, so the kernel's
// progress reaches the caller's variables directly.
void SoftPaintOps::blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint32_t* dst, int dstRow,
                             std::uint32_t writeMask, const std::uint32_t* src, int srcPageWidth, int srcPageHeight,
                             const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0,
                             int covY0)
{
    blendMappedKernel(BlendMapped<std::uint32_t, std::uint32_t>{firstCol, row, lastCol, lastRow, dst, dstRow, writeMask,
                                                                src, srcPageWidth, srcPageHeight, colMap, rowMap, cov,
                                                                covRow, covX0, covY0},
                      m_srcFactor, m_dstFactor);
}

void SoftPaintOps::blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint32_t* dst, int dstRow,
                             std::uint32_t writeMask, const std::uint8_t* src, int srcPageWidth, int srcPageHeight,
                             const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0,
                             int covY0)
{
    blendMappedKernel(BlendMapped<std::uint32_t, std::uint8_t>{firstCol, row, lastCol, lastRow, dst, dstRow, writeMask,
                                                               src, srcPageWidth, srcPageHeight, colMap, rowMap, cov,
                                                               covRow, covX0, covY0},
                      m_srcFactor, m_dstFactor);
}

// When the mask protects the channel, firstCol and row come back unchanged, so an unmoved position
// does not by itself mean that the maps left the page.
void SoftPaintOps::blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint8_t* dst, int dstRow,
                             std::uint32_t writeMask, const std::uint32_t* src, int srcPageWidth, int srcPageHeight,
                             const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0,
                             int covY0)
{
    blendMappedKernel(BlendMapped<std::uint8_t, std::uint32_t>{firstCol, row, lastCol, lastRow, dst, dstRow, writeMask,
                                                               src, srcPageWidth, srcPageHeight, colMap, rowMap, cov,
                                                               covRow, covX0, covY0},
                      m_srcFactor, m_dstFactor);
}

void SoftPaintOps::blend_it_(int& firstCol, int& row, int lastCol, int lastRow, std::uint8_t* dst, int dstRow,
                             std::uint32_t writeMask, const std::uint8_t* src, int srcPageWidth, int srcPageHeight,
                             const int* colMap, const int* rowMap, const std::uint8_t* cov, int covRow, int covX0,
                             int covY0)
{
    blendMappedKernel(BlendMapped<std::uint8_t, std::uint8_t>{firstCol, row, lastCol, lastRow, dst, dstRow, writeMask,
                                                              src, srcPageWidth, srcPageHeight, colMap, rowMap, cov,
                                                              covRow, covX0, covY0},
                      m_srcFactor, m_dstFactor);
}
