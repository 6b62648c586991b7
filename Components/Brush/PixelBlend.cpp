// The row functions of the blend dispatch. Every formula keeps the integer steps of the blends
// (shifts that drop the fraction, 255 or 256 as the complement exactly where stated) so that
// strokes and composites repeat to the byte.

#include "PixelBlend.h"

#include "BlendKernelsImpl.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

inline unsigned pixelChan(std::uint32_t p, int c) { return (p >> (8 * c)) & 255u; }

// k for every alpha, computed once with the single-precision steps of PSDUnpremultiplyFactor.
const std::array<std::uint16_t, 256>& pixelUnpremultiplyTable()
{
    // Built on the first call, and the language keeps two threads from building it at once. Entry
    // 0 stays 0 because the loop starts at 1, which also avoids dividing by zero.
    static const std::array<std::uint16_t, 256> table = [] {
        std::array<std::uint16_t, 256> t{};
        for (unsigned a = 1; a < 256; ++a) {
            // The cast drops the fraction: a = 100 gives 650.25, stored as 650. The largest
            // factor, about 65025 at a = 1, still fits 16 bits.
            const float k = (1.0f / (static_cast<float>(a) * 0.00392156886f)) * 255.0f;
            t[a] = static_cast<std::uint16_t>(k);
        }
        return t;
    }();
    return table;
}

inline unsigned pixelUnpremultiply(unsigned c, unsigned k, unsigned a)
{
    // With c = 50 and a = 100 the factor is 650, and 32500 >> 8 gives 126. An opaque 200 comes
    // back as 199, since its factor is 255 and not 256.
    return a == 0 ? c : std::min(255u, (c * k) >> 8);
}

} // namespace

const std::uint16_t* BlendUnpremultiplyFactors() { return pixelUnpremultiplyTable().data(); }

unsigned PSDUnpremultiplyFactor(unsigned a) { return pixelUnpremultiplyTable()[a & 255u]; }

unsigned PSDUnpremultiply(unsigned c, unsigned a)
{
    // Masked before the lookup and the zero test, so both see the same alpha.
    a &= 255u;
    return pixelUnpremultiply(c & 255u, pixelUnpremultiplyTable()[a], a);
}

std::uint32_t BlendScaleChannels(std::uint32_t pixel, unsigned factor)
{
    std::uint32_t r = 0;
    // A factor of 256 changes nothing, while 255 already turns 200 into 199. Factors above 257 can
    // carry into the next channel.
    for (int c = 0; c < 4; ++c)
        r |= ((pixelChan(pixel, c) * factor) >> 8) << (8 * c);
    return r;
}

void Blend1_0(unsigned* row, unsigned colour, unsigned count) { std::fill(row, row + count, colour); }

void Blend1_1MinSrcA(unsigned* row, unsigned colour, unsigned count)
{
    // Without this exit the complement of 255 would still dim the row, 200 becoming 199.
    if (colour == 0)
        return;
    const unsigned complement = 255 - (colour >> 24);
    for (unsigned i = 0; i < count; ++i) {
        std::uint32_t r = 0;
        for (int c = 0; c < 4; ++c)
            r |= std::min(255u, pixelChan(colour, c) + ((pixelChan(row[i], c) * complement) >> 8)) << (8 * c);
        row[i] = r;
    }
}

namespace {

inline std::uint32_t pixelUnder(std::uint32_t D, std::uint32_t S)
{
    // An empty pixel must take S unchanged; the formula would turn a source channel of 200 into
    // 199.
    if (D == 0)
        return S;
    const unsigned Da = D >> 24;
    if (Da == 255)
        return D;
    std::uint32_t r = 0;
    // With Da = 128, D = 100 and S = 200 the source adds (200 * 127) >> 8 = 99, giving 199.
    for (int c = 0; c < 4; ++c)
        r |= std::min(255u, pixelChan(D, c) + ((pixelChan(S, c) * (255 - Da)) >> 8)) << (8 * c);
    return r;
}

inline std::uint32_t pixelErase(std::uint32_t D, unsigned s) { return BlendScaleChannels(D, 255 - s); }

} // namespace

void Blend1MinDstA_1(unsigned* row, const unsigned* source, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        row[i] = pixelUnder(row[i], source[i]);
}

void Blend1MinDstA_1(unsigned* row, unsigned colour, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        row[i] = pixelUnder(row[i], colour);
}

void Blend0_1MinSrcA(unsigned* row, const unsigned char* source, unsigned count)
{
    // Pixel by pixel: the formula would dim a pixel that 0 leaves alone ((D * 255) >> 8).
    for (unsigned i = 0; i < count; ++i) {
        if (source[i] == 255)
            row[i] = 0;
        else if (source[i] != 0)
            row[i] = pixelErase(row[i], source[i]);
    }
}

void Blend0_1MinSrcA(unsigned* row, unsigned char s, unsigned count)
{
    // There is no exit for s = 0, so the factor is then 255 and a channel of 200 becomes 199.
    for (unsigned i = 0; i < count; ++i)
        row[i] = pixelErase(row[i], s);
}

void Blend_1Chan_SrcA_1MinSrcA(unsigned char* row, unsigned char a, const unsigned char* coverage, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const unsigned A = coverage[i];
        // The weights add up to 256, so the result fits a byte. Coverage 0 keeps d exactly;
        // coverage 255 still leaves d a weight of 1, so 200 painted over 0 gives 199.
        row[i] = static_cast<unsigned char>((a * A + row[i] * (256 - A)) >> 8);
    }
}

void Blend_1Chan_SrcA_1MinSrcA16(unsigned char* row, unsigned char* low, unsigned char a,
                                 const unsigned char* coverage, unsigned count, unsigned char op)
{
    // At most 65533 for every input: the two weights never sum above one.
    for (unsigned i = 0; i < count; ++i) {
        const std::uint32_t e = std::uint32_t(coverage[i]) * op;
        const std::uint32_t V = std::uint32_t(row[i]) << 8 | low[i];
        // With a = 200, coverage 128, op 255 and V = 25600 (d = 100, low byte 0), e is 32640 and r
        // is 12849 + 25500 = 38349, stored as 149 and 205. Even at e = 0 a non-zero V drops by one
        // or two.
        const std::uint32_t r = ((V * (32767 - (e >> 1))) >> 15) + ((a * e) >> 8);
        row[i] = static_cast<unsigned char>(r >> 8);
        low[i] = static_cast<unsigned char>(r & 255u);
    }
}

unsigned BlendMarkerOpacity(float wetness)
{
    const float f = (wetness * 0.9f + 0.1f) * 0.25f * 255.0f + 0.5f;
    // The integer part goes through 64 bits; values no 64-bit integer holds (and NaN) give 0
    // rather than an undefined conversion.
    if (!(std::fabs(f) < 9.0e18f))
        return 0;
    // Large values wrap instead of saturating: wetness 5 gives 293, kept as 37.
    return static_cast<unsigned>(static_cast<std::int64_t>(f) & 255);
}

void BlendMarker_Dry(unsigned* row, unsigned* low, const unsigned* source, const unsigned char* coverage,
                     float wetness, int count, int)
{
    if (count <= 0 || !row || !low || !source || !coverage)
        return;
    // Leading uncovered pixels are skipped, so row, low and coverage must advance together. source
    // stays put because only its first pixel is used.
    int first = 0;
    while (first < count && coverage[first] == 0)
        ++first;
    if (first == count)
        return;
    BlendKernels().marker(row + first, low + first, source[0], coverage + first, BlendMarkerOpacity(wetness),
                          count - first);
}

unsigned BlendSmudgeTakeUp(float strength)
{
    const float base = strength * 0.64f + 0.01f;
    const double P = std::pow(static_cast<double>(base), static_cast<double>(0.03f));
    // Weaker strength takes up faster: strength 0 gives P of about 0.871 and a result of 527,
    // strength 1 gives 51. Once base exceeds 1, f is negative and becomes 0.
    double f = static_cast<double>(static_cast<float>(1.0 - P)) * 4096.0;
    // A negative base gives NaN; without the limits the conversion would be undefined and the
    // 16-bit weight (W * 16) would leave 0..65535.
    if (!(f >= 0.0))
        f = 0.0;
    if (f > 4095.0)
        f = 4095.0;
    // This takes one off any non-zero f, so the highest result is 4094.
    return (static_cast<unsigned>(f) * 4095u) >> 12;
}

unsigned BlendColourlessRate(float strength)
{
    float f = 1.0f - strength;
    // The negated test sends NaN to 6 as well. Just above the limit the formula also gives 6 (204
    // >> 5), so the rate does not jump.
    if (!(static_cast<double>(f) > 0.05))
        return 6;
    // Strengths below 0 would take more than the whole canvas colour.
    if (f > 1.0f)
        f = 1.0f;
    return static_cast<unsigned>(static_cast<double>(f) * 4096.0) >> 5;
}

std::uint32_t BlendPixelPSDAdd(std::uint32_t D, std::uint32_t S)
{
    if ((S & 0x00FFFFFFu) == 0)
        return D;
    const auto& table = pixelUnpremultiplyTable();
    const unsigned Da = D >> 24, Sa = S >> 24;
    const unsigned kd = table[Da], ks = table[Sa];
    const unsigned T = std::min(255u, Da + Sa);
    // u weighs the added colour by both alphas, and v is what remains for the plain composite Pa
    // and Pc. Over an empty destination u is 0 and the result is S itself.
    const unsigned u = ((((T * Sa) >> 8) & 255u) * Da) >> 8;
    const unsigned v = 256 - u;
    const unsigned Tp = T > 127 ? T + 1 : T;
    const unsigned Pa = Da + (((256 - Da) * Sa) >> 8);
    std::uint32_t r = std::min(255u, (((std::min(255u, Pa) * v) >> 8) & 255u) + u) << 24;
    for (int c = 0; c < 3; ++c) {
        const unsigned Dc = pixelChan(D, c), Sc = pixelChan(S, c);
        const unsigned d1 = pixelUnpremultiply(Dc, kd, Da), s1 = pixelUnpremultiply(Sc, ks, Sa);
        const unsigned Pc = Dc + (((256 - Da) * Sc) >> 8);
        // For opaque pixels with Dc = 100 and Sc = 50, d1 + s1 is 99 + 49 = 148, X is 146 and v is
        // 3, so the channel ends at 1 + 146 = 147.
        const unsigned X = ((((((std::min(255u, d1 + s1) * Tp) >> 8) & 255u) * Sa) >> 8) * Da) >> 8;
        r |= std::min(255u, (((std::min(255u, Pc) * v) >> 8) & 255u) + X) << (8 * c);
    }
    return r;
}

std::uint32_t BlendPixelPSDOverlay(std::uint32_t D, std::uint32_t S)
{
    if (S == 0)
        return D;
    const auto& table = pixelUnpremultiplyTable();
    const unsigned Da = D >> 24, Sa = S >> 24;
    const unsigned kd = table[Da], ks = table[Sa];
    // The blended colour counts only as far as both pixels cover, hence the smaller alpha. N is
    // the alpha after that step, and the source then fills the 256 - N left over, so an empty
    // destination becomes S.
    const unsigned m = std::min(Da, Sa);
    const unsigned N = std::min(255u, m + ((Da * (256 - m)) >> 8));
    // Raising 255 to 256 lets a fully covered R pass the shift by 8 without loss.
    const unsigned mp = m > 127 ? m + 1 : m;
    std::uint32_t r = std::min(255u, N + ((Sa * (256 - N)) >> 8)) << 24;
    for (int c = 0; c < 3; ++c) {
        const unsigned Dc = pixelChan(D, c), Sc = pixelChan(S, c);
        // Signed, because d2 - 256 below is negative for dark destinations.
        const int d2 = 2 * static_cast<int>(pixelUnpremultiply(Dc, kd, Da));
        const int s1 = static_cast<int>(pixelUnpremultiply(Sc, ks, Sa));
        const int M = (d2 * s1) >> 8;
        const int A = std::min(255, std::max(0, d2 - 256));
        const int B = std::min(255, A + s1);
        const int Q = std::max(0, B - ((A * s1) >> 8));
        // For opaque pixels, Dc = 100 with Sc = 200 multiplies to (198 * 199) >> 8 = 153, and Dc =
        // 200 with Sc = 50 takes Q = 191 - 27 = 164. At d2 = 256 both branches give s1, so there
        // is no step between them.
        const unsigned R = static_cast<unsigned>(d2 <= 256 ? M : Q);
        const unsigned mixed = std::min(255u, ((R * mp) >> 8) + ((Dc * (256 - m)) >> 8));
        r |= std::min(255u, mixed + ((Sc * (256 - N)) >> 8)) << (8 * c);
    }
    return r;
}

void Blend_PSDAdd(unsigned* row, const unsigned* source, unsigned count)
{
    BlendKernels().addEach(row, source, static_cast<int>(count));
}

void Blend_PSDAdd(unsigned* row, unsigned colour, unsigned count)
{
    // Alpha is ignored in this test, so opaque black leaves the row alone, as in BlendPixelPSDAdd.
    if ((colour & 0x00FFFFFFu) == 0)
        return;
    BlendKernels().addOne(row, colour, static_cast<int>(count));
}

void Blend_PSDOverlay(unsigned* row, const unsigned* source, unsigned count)
{
    BlendKernels().overlayEach(row, source, static_cast<int>(count));
}

void Blend_PSDOverlay(unsigned* row, unsigned colour, unsigned count)
{
    // Only a colour of 0 is skipped; opaque black still darkens the row.
    if (colour == 0)
        return;
    BlendKernels().overlayOne(row, colour, static_cast<int>(count));
}
