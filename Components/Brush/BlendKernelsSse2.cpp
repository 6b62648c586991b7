// The SSE2 forms of the fast-path row kernels: two pixels per step in eight 16-bit lanes (the
// four channels of each), a lone last pixel through the same code with one pixel loaded. Every
// step is exact: 16-bit products stay below 65536, the 16-bit products shifted by 16 are the high
// halves of the unsigned multiply, and the wider sums are taken in 32-bit lanes built from the low
// and high halves of each product. The results equal the plain forms byte for byte.

#include "BlendKernelsImpl.h"

#if defined(VQ_BLEND_SIMD) && defined(__SSE2__)

#include <emmintrin.h>

#include <cstring>

namespace {

// --- Loads and stores of one or two pixels.

template <int N>
inline __m128i sseLoad(const std::uint32_t* p)
{
    const __m128i raw = N == 2 ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))
                               : _mm_cvtsi32_si128(static_cast<int>(*p));
    return _mm_unpacklo_epi8(raw, _mm_setzero_si128());
}

// Lanes hold values up to 255 (or up to 510, which the pack saturates at 255).
template <int N>
inline void sseStore(std::uint32_t* p, __m128i v)
{
    const __m128i packed = _mm_packus_epi16(v, v);
    if constexpr (N == 2)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
    else
        *p = static_cast<std::uint32_t>(_mm_cvtsi128_si32(packed));
}

// The 16-bit value of each channel: the byte of hi times 256 plus the byte of lo.
template <int N>
inline __m128i sseLoad16(const std::uint32_t* hi, const std::uint32_t* lo)
{
    return _mm_or_si128(_mm_slli_epi16(sseLoad<N>(hi), 8), sseLoad<N>(lo));
}

template <int N>
inline void sseStore16(std::uint32_t* hi, std::uint32_t* lo, __m128i v)
{
    sseStore<N>(hi, _mm_srli_epi16(v, 8));
    sseStore<N>(lo, _mm_and_si128(v, _mm_set1_epi16(0xFF)));
}

// One byte per pixel, repeated in that pixel's four lanes.
template <int N>
inline __m128i sseBytes(const std::uint8_t* b)
{
    const short b0 = b[0], b1 = N == 2 ? b[1] : 0;
    return _mm_set_epi16(b1, b1, b1, b1, b0, b0, b0, b0);
}

// A colour's channels, the same for both pixels.
inline __m128i sseColour(std::uint32_t colour)
{
    const __m128i one = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(colour)), _mm_setzero_si128());
    return _mm_unpacklo_epi64(one, one);
}

// Each pixel's alpha lane in all four of its lanes.
inline __m128i sseAlphas(__m128i v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }

inline __m128i sseSelect(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// --- 32-bit lanes: lanes 0 to 3 in lo, 4 to 7 in hi.

struct SseWide {
    __m128i lo, hi;
};

// Exact unsigned 16 x 16 -> 32-bit products.
inline SseWide sseMul(__m128i a, __m128i b)
{
    const __m128i low = _mm_mullo_epi16(a, b), high = _mm_mulhi_epu16(a, b);
    return {_mm_unpacklo_epi16(low, high), _mm_unpackhi_epi16(low, high)};
}

inline SseWide sseWiden(__m128i a)
{
    return {_mm_unpacklo_epi16(a, _mm_setzero_si128()), _mm_unpackhi_epi16(a, _mm_setzero_si128())};
}

// Sums wrap modulo 2^32 as the plain form's unsigned sums do (none of ours reaches 2^32).
inline SseWide sseAdd(SseWide a, SseWide b) { return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)}; }

inline SseWide sseAdd(SseWide a, __m128i k) { return {_mm_add_epi32(a.lo, k), _mm_add_epi32(a.hi, k)}; }

template <int S>
inline SseWide sseShiftRight(SseWide a)
{
    return {_mm_srli_epi32(a.lo, S), _mm_srli_epi32(a.hi, S)};
}

template <int S>
inline SseWide sseShiftLeft(SseWide a)
{
    return {_mm_slli_epi32(a.lo, S), _mm_slli_epi32(a.hi, S)};
}

// The smaller of two lanes holding values below 2^31 (a signed compare is then exact).
inline __m128i sseMin32(__m128i a, __m128i b) { return sseSelect(_mm_cmpgt_epi32(a, b), b, a); }
inline SseWide sseMin(SseWide a, SseWide b) { return {sseMin32(a.lo, b.lo), sseMin32(a.hi, b.hi)}; }

// Back to 16-bit lanes; every lane holds at most 65535 (its low 16 bits pass the signed pack
// unchanged once sign-extended).
inline __m128i sseNarrow(SseWide a)
{
    const __m128i lo = _mm_srai_epi32(_mm_slli_epi32(a.lo, 16), 16);
    const __m128i hi = _mm_srai_epi32(_mm_slli_epi32(a.hi, 16), 16);
    return _mm_packs_epi32(lo, hi);
}

// --- The kernels, each over pairs and a lone last pixel.

template <class Step>
inline void sseRow(int n, Step step)
{
    int i = 0;
    for (; i + 1 < n; i += 2)
        step.template operator()<2>(i);
    if (i < n)
        step.template operator()<1>(i);
}

void sseMaskBlend(std::uint32_t* d, const std::uint32_t* m, const std::uint8_t* k, int n)
{
    const __m128i k256 = _mm_set1_epi16(256);
    sseRow(n, [&]<int N>(int i) {
        const __m128i K = sseBytes<N>(k + i);
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(sseLoad<N>(d + i), _mm_sub_epi16(k256, K)),
                                          _mm_mullo_epi16(sseLoad<N>(m + i), K));
        sseStore<N>(d + i, _mm_srli_epi16(sum, 8));
    });
}

void sseMaskBlendOne(std::uint32_t* d, const std::uint32_t* m, unsigned k, int n)
{
    const __m128i K = _mm_set1_epi16(static_cast<short>(k)), rest = _mm_set1_epi16(static_cast<short>(256 - k));
    sseRow(n, [&]<int N>(int i) {
        const __m128i sum =
            _mm_add_epi16(_mm_mullo_epi16(sseLoad<N>(d + i), rest), _mm_mullo_epi16(sseLoad<N>(m + i), K));
        sseStore<N>(d + i, _mm_srli_epi16(sum, 8));
    });
}

void sseMarker(std::uint32_t* d, std::uint32_t* low, std::uint32_t colour, const std::uint8_t* cov, unsigned op, int n)
{
    const __m128i K = sseColour(colour), all = _mm_set1_epi16(-1), zero = _mm_setzero_si128();
    const __m128i OP = _mm_set1_epi16(static_cast<short>(op));
    sseRow(n, [&]<int N>(int i) {
        const __m128i e = _mm_mullo_epi16(sseBytes<N>(cov + i), OP);
        const __m128i V = sseLoad16<N>(d + i, low + i);
        const __m128i G = sseAlphas(V);
        // T = ((65535 - G) * K + min(V * 256, G * K)) >> 8, below 65280.
        const SseWide darker = sseMin(sseShiftLeft<8>(sseWiden(V)), sseMul(G, K));
        const __m128i T = sseNarrow(sseShiftRight<8>(sseAdd(sseMul(_mm_sub_epi16(all, G), K), darker)));
        // W = T * e + V * (65535 - e); the new 16-bit value is W >> 16.
        const __m128i W = sseNarrow(sseShiftRight<16>(sseAdd(sseMul(T, e), sseMul(V, _mm_sub_epi16(all, e)))));
        sseStore16<N>(d + i, low + i, sseSelect(_mm_cmpeq_epi16(e, zero), V, W));
    });
}

void sseSmudge(std::uint32_t* d, std::uint32_t* low, std::uint32_t* s, std::uint32_t* sLow, const std::uint8_t* cov,
               unsigned w16, int n)
{
    const __m128i W16 = _mm_set1_epi16(static_cast<short>(w16));
    const __m128i keep = _mm_set1_epi16(static_cast<short>(65535 - w16)), zero = _mm_setzero_si128();
    sseRow(n, [&]<int N>(int i) {
        const __m128i A16 = _mm_slli_epi16(sseBytes<N>(cov + i), 8);
        const __m128i S16 = sseLoad16<N>(s + i, sLow + i), D16 = sseLoad16<N>(d + i, low + i);
        // 65536 - A16 wraps to 0 at A16 = 0, where the destination is kept anyway.
        const __m128i laid =
            _mm_add_epi16(_mm_mulhi_epu16(S16, A16), _mm_mulhi_epu16(D16, _mm_sub_epi16(zero, A16)));
        const __m128i taken = _mm_add_epi16(_mm_mulhi_epu16(S16, keep), _mm_mulhi_epu16(D16, W16));
        sseStore16<N>(s + i, sLow + i, taken);
        sseStore16<N>(d + i, low + i, sseSelect(_mm_cmpeq_epi16(A16, zero), D16, laid));
    });
}

// k + rw is 4096, so the carried sum never passes 2^28 and needs no cap.
void sseColourless(std::uint32_t* d, std::uint32_t* low, std::uint32_t* s, std::uint32_t* sLow,
                   const std::uint8_t* cov, unsigned k, unsigned rw, int n)
{
    const __m128i Kw = _mm_set1_epi16(static_cast<short>(k)), Rw = _mm_set1_epi16(static_cast<short>(rw));
    const __m128i all = _mm_set1_epi16(-1), zero = _mm_setzero_si128(), bias = _mm_set1_epi32(127);
    const __m128i k65520 = _mm_set1_epi16(static_cast<short>(65520)), k255 = _mm_set1_epi16(255);
    const __m128i sign = _mm_set1_epi16(static_cast<short>(0x8000));
    sseRow(n, [&]<int N>(int i) {
        const __m128i S16 = sseLoad16<N>(s + i, sLow + i), D16 = sseLoad16<N>(d + i, low + i);
        const __m128i carried = sseNarrow(sseShiftRight<12>(sseAdd(sseMul(S16, Kw), sseMul(D16, Rw))));
        sseStore16<N>(s + i, sLow + i, carried);
        const __m128i A = sseBytes<N>(cov + i);
        // D' per channel; its alpha lane is Y.
        const __m128i Dp = _mm_mulhi_epu16(D16, k65520);
        const __m128i Y = sseAlphas(Dp);
        const __m128i nc = _mm_srli_epi16(carried, 8);
        // T = (min(D' * 256, n * Y) + 127 + n * (65535 - Y)) >> 8, alpha with D' = Y.
        const SseWide darker = sseMin(sseShiftLeft<8>(sseWiden(Dp)), sseMul(nc, Y));
        __m128i T = sseNarrow(sseShiftRight<8>(sseAdd(sseAdd(darker, sseMul(nc, _mm_sub_epi16(all, Y))), bias)));
        // Where T's alpha falls below Y, every lane moves towards D' by 255 - nA.
        const __m128i nA = sseAlphas(nc);
        const __m128i below = sseAlphas(_mm_cmplt_epi16(_mm_xor_si128(T, sign), _mm_xor_si128(Y, sign)));
        const __m128i mixed =
            sseNarrow(sseShiftRight<8>(sseAdd(sseMul(T, nA), sseMul(Dp, _mm_sub_epi16(k255, nA)))));
        T = sseSelect(below, mixed, T);
        // V = T * G + D' * (65535 - G) with G = A * 64; the new 16-bit value is V >> 16.
        const __m128i G = _mm_slli_epi16(A, 6);
        const __m128i V = sseNarrow(sseShiftRight<16>(sseAdd(sseMul(T, G), sseMul(Dp, _mm_sub_epi16(all, G)))));
        sseStore16<N>(d + i, low + i, sseSelect(_mm_cmpeq_epi16(A, zero), D16, V));
    });
}

// (D * (256 - A) + S * A + v) >> 8: below 65536 before the shift.
inline __m128i ssePaint(__m128i D, __m128i S, __m128i A, __m128i v)
{
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(D, _mm_sub_epi16(_mm_set1_epi16(256), A)),
                                                    _mm_mullo_epi16(S, A)),
                                      v);
    return _mm_srli_epi16(sum, 8);
}

// The one-colour paint of a dab's rows: four pixels a step (two pairs from one load and one
// store), then the pairs and the lone pixel of the rest of the row.
void ssePaintOne(std::uint32_t* d, std::ptrdiff_t dstRow, std::uint32_t colour, const std::uint8_t* cov,
                 std::ptrdiff_t covRow, unsigned v, int n, int rows)
{
    const __m128i U = sseColour(colour), V = _mm_set1_epi16(static_cast<short>(v));
    const __m128i zero = _mm_setzero_si128();
    for (int j = 0; j < rows; ++j, d += dstRow, cov += covRow) {
        int i = 0;
        for (; i + 4 <= n; i += 4) {
            const __m128i D = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            std::int32_t bytes = 0;
            std::memcpy(&bytes, cov + i, 4);
            // Each pixel's coverage in its four lanes: pixels 0 and 1, then 2 and 3.
            __m128i c = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
            c = _mm_unpacklo_epi16(c, c);
            const __m128i first = ssePaint(_mm_unpacklo_epi8(D, zero), U, _mm_unpacklo_epi32(c, c), V);
            const __m128i second = ssePaint(_mm_unpackhi_epi8(D, zero), U, _mm_unpackhi_epi32(c, c), V);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_packus_epi16(first, second));
        }
        std::uint32_t* rest = d + i;
        const std::uint8_t* restCov = cov + i;
        sseRow(n - i, [&]<int N>(int k) {
            sseStore<N>(rest + k, ssePaint(sseLoad<N>(rest + k), U, sseBytes<N>(restCov + k), V));
        });
    }
}

void ssePaintEach(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* cov, unsigned v, int n)
{
    const __m128i V = _mm_set1_epi16(static_cast<short>(v));
    sseRow(n, [&]<int N>(int i) {
        sseStore<N>(d + i, ssePaint(sseLoad<N>(d + i), sseLoad<N>(s + i), sseBytes<N>(cov + i), V));
    });
}

void ssePaintDeferred(std::uint32_t* d, std::uint32_t* low, std::uint32_t colour, const std::uint8_t* cov, unsigned op,
                      unsigned v, int n)
{
    const __m128i U16 = _mm_add_epi16(_mm_slli_epi16(sseColour(colour), 8), _mm_set1_epi16(static_cast<short>(v)));
    const __m128i OP = _mm_set1_epi16(static_cast<short>(op)), all = _mm_set1_epi16(-1), zero = _mm_setzero_si128();
    sseRow(n, [&]<int N>(int i) {
        const __m128i e = _mm_mullo_epi16(sseBytes<N>(cov + i), OP);
        const __m128i D16 = sseLoad16<N>(d + i, low + i);
        const __m128i r = _mm_adds_epu16(_mm_mulhi_epu16(D16, _mm_sub_epi16(all, e)), _mm_mulhi_epu16(e, U16));
        sseStore16<N>(d + i, low + i, sseSelect(_mm_cmpeq_epi16(e, zero), D16, r));
    });
}

// The layer modes, every channel alike; results up to 510 saturate in the store.
inline __m128i sseNormal(__m128i D, __m128i S)
{
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(256), sseAlphas(S));
    return _mm_add_epi16(S, _mm_srli_epi16(_mm_mullo_epi16(D, rest), 8));
}

inline __m128i sseMultiply(__m128i D, __m128i S)
{
    const __m128i k256 = _mm_set1_epi16(256);
    __m128i sum = _mm_adds_epu16(_mm_mullo_epi16(S, D), _mm_mullo_epi16(S, _mm_sub_epi16(k256, sseAlphas(D))));
    sum = _mm_adds_epu16(sum, _mm_mullo_epi16(D, _mm_sub_epi16(k256, sseAlphas(S))));
    return _mm_srli_epi16(sum, 8);
}

inline __m128i sseScreen(__m128i D, __m128i S)
{
    return _mm_sub_epi16(_mm_add_epi16(D, S), _mm_srli_epi16(_mm_mullo_epi16(S, D), 8));
}

template <__m128i (*Mode)(__m128i, __m128i)>
void sseModeEach(std::uint32_t* d, const std::uint32_t* s, int n)
{
    sseRow(n, [&]<int N>(int i) { sseStore<N>(d + i, Mode(sseLoad<N>(d + i), sseLoad<N>(s + i))); });
}

template <__m128i (*Mode)(__m128i, __m128i)>
void sseModeOne(std::uint32_t* d, std::uint32_t colour, int n)
{
    const __m128i U = sseColour(colour);
    sseRow(n, [&]<int N>(int i) { sseStore<N>(d + i, Mode(sseLoad<N>(d + i), U)); });
}

// --- Add and Overlay: colours divided by their alpha through the factor table.

// Each pixel's factor k (of its alpha byte) in its four lanes.
template <int N>
inline __m128i sseFactors(const std::uint16_t* table, const std::uint32_t* p)
{
    const short k0 = static_cast<short>(table[p[0] >> 24]);
    const short k1 = N == 2 ? static_cast<short>(table[p[1] >> 24]) : 0;
    return _mm_set_epi16(k1, k1, k1, k1, k0, k0, k0, k0);
}

// min(255, (c * k) >> 8), or c where the alpha is 0. (c * k) >> 8 is high * 256 + (low >> 8),
// so any high half above 0 means a value past 255.
inline __m128i sseUnpremultiply(__m128i c, __m128i k, __m128i alphas)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i value = _mm_srli_epi16(_mm_mullo_epi16(c, k), 8);
    const __m128i saturated = sseSelect(_mm_cmpgt_epi16(_mm_mulhi_epu16(c, k), zero), _mm_set1_epi16(255), value);
    return sseSelect(_mm_cmpeq_epi16(alphas, zero), c, saturated);
}

inline __m128i sseAlphaLanes() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }

// All lanes of a pixel whose source the mode skips.
inline __m128i sseSkipped(bool first, bool second)
{
    return _mm_set_epi32(-int(second), -int(second), -int(first), -int(first));
}

inline __m128i sseAddMode(__m128i D, __m128i S, __m128i kd, __m128i ks)
{
    const __m128i k127 = _mm_set1_epi16(127), k255 = _mm_set1_epi16(255), k256 = _mm_set1_epi16(256);
    const __m128i Da = sseAlphas(D), Sa = sseAlphas(S);
    const __m128i dp = sseUnpremultiply(D, kd, Da), sp = sseUnpremultiply(S, ks, Sa);
    const __m128i T = _mm_min_epi16(_mm_add_epi16(Da, Sa), k255);
    const __m128i u = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(_mm_mullo_epi16(T, Sa), 8), Da), 8);
    const __m128i Tp = _mm_sub_epi16(T, _mm_cmpgt_epi16(T, k127));
    // D + ((256 - Da) * S >> 8): in the alpha lane the same formula gives Da over Sa.
    const __m128i P = _mm_add_epi16(D, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k256, Da), S), 8));
    const __m128i Pv = _mm_srli_epi16(_mm_mullo_epi16(_mm_min_epi16(P, k255), _mm_sub_epi16(k256, u)), 8);
    __m128i X = _mm_srli_epi16(_mm_mullo_epi16(_mm_min_epi16(_mm_add_epi16(dp, sp), k255), Tp), 8);
    X = _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(_mm_mullo_epi16(X, Sa), 8), Da), 8);
    return sseSelect(sseAlphaLanes(), _mm_add_epi16(Pv, u), _mm_add_epi16(Pv, X));
}

inline __m128i sseOverlayMode(__m128i D, __m128i S, __m128i kd, __m128i ks)
{
    const __m128i k127 = _mm_set1_epi16(127), k255 = _mm_set1_epi16(255), k256 = _mm_set1_epi16(256);
    const __m128i Da = sseAlphas(D), Sa = sseAlphas(S);
    const __m128i dp = sseUnpremultiply(D, kd, Da), sp = sseUnpremultiply(S, ks, Sa);
    const __m128i d2 = _mm_slli_epi16(dp, 1);
    const __m128i M = _mm_srli_epi16(_mm_mullo_epi16(dp, sp), 7); // (2 d' s') >> 8
    const __m128i A = _mm_min_epi16(_mm_subs_epu16(d2, k256), k255);
    const __m128i B = _mm_min_epi16(_mm_add_epi16(A, sp), k255);
    const __m128i Q = _mm_subs_epu16(B, _mm_srli_epi16(_mm_mullo_epi16(A, sp), 8));
    const __m128i R = sseSelect(_mm_cmpgt_epi16(d2, k256), Q, M);
    const __m128i m = _mm_min_epi16(Da, Sa);
    const __m128i N = _mm_min_epi16(_mm_add_epi16(m, _mm_srli_epi16(_mm_mullo_epi16(Da, _mm_sub_epi16(k256, m)), 8)), k255);
    const __m128i mp = _mm_sub_epi16(m, _mm_cmpgt_epi16(m, k127));
    const __m128i mixed = _mm_min_epi16(_mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(R, mp), 8),
                                                      _mm_srli_epi16(_mm_mullo_epi16(D, _mm_sub_epi16(k256, m)), 8)),
                                        k255);
    const __m128i restN = _mm_sub_epi16(k256, N);
    const __m128i colour = _mm_add_epi16(mixed, _mm_srli_epi16(_mm_mullo_epi16(S, restN), 8));
    const __m128i alpha = _mm_add_epi16(N, _mm_srli_epi16(_mm_mullo_epi16(Sa, restN), 8));
    return sseSelect(sseAlphaLanes(), alpha, colour);
}

// Add skips sources without colour, Overlay sources of 0.
template <bool Add>
inline bool sseModeSkips(std::uint32_t s)
{
    return Add ? (s & 0x00FFFFFFu) == 0 : s == 0;
}

template <bool Add>
void sseUnpremultipliedEach(std::uint32_t* d, const std::uint32_t* s, int n)
{
    const std::uint16_t* table = BlendUnpremultiplyFactors();
    sseRow(n, [&]<int N>(int i) {
        const __m128i D = sseLoad<N>(d + i), S = sseLoad<N>(s + i);
        const __m128i kd = sseFactors<N>(table, d + i), ks = sseFactors<N>(table, s + i);
        const __m128i r = Add ? sseAddMode(D, S, kd, ks) : sseOverlayMode(D, S, kd, ks);
        const __m128i skipped = sseSkipped(sseModeSkips<Add>(s[i]), N == 2 && sseModeSkips<Add>(s[i + N - 1]));
        sseStore<N>(d + i, sseSelect(skipped, D, r));
    });
}

// The caller has left out a colour the mode skips.
template <bool Add>
void sseUnpremultipliedOne(std::uint32_t* d, std::uint32_t colour, int n)
{
    const std::uint16_t* table = BlendUnpremultiplyFactors();
    const __m128i S = sseColour(colour), ks = _mm_set1_epi16(static_cast<short>(table[colour >> 24]));
    sseRow(n, [&]<int N>(int i) {
        const __m128i D = sseLoad<N>(d + i), kd = sseFactors<N>(table, d + i);
        sseStore<N>(d + i, Add ? sseAddMode(D, S, kd, ks) : sseOverlayMode(D, S, kd, ks));
    });
}

} // namespace

const BlendRowKernels* BlendKernelsSse2()
{
    static const BlendRowKernels kernels = {
        .maskBlend = sseMaskBlend,
        .maskBlendOne = sseMaskBlendOne,
        .marker = sseMarker,
        .smudge = sseSmudge,
        .colourless = sseColourless,
        .paintOne = ssePaintOne,
        .paintEach = ssePaintEach,
        .paintDeferred = ssePaintDeferred,
        .normalEach = sseModeEach<sseNormal>,
        .normalOne = sseModeOne<sseNormal>,
        .multiplyEach = sseModeEach<sseMultiply>,
        .multiplyOne = sseModeOne<sseMultiply>,
        .screenEach = sseModeEach<sseScreen>,
        .screenOne = sseModeOne<sseScreen>,
        .addEach = sseUnpremultipliedEach<true>,
        .addOne = sseUnpremultipliedOne<true>,
        .overlayEach = sseUnpremultipliedEach<false>,
        .overlayOne = sseUnpremultipliedOne<false>,
    };
    return &kernels;
}

#else

const BlendRowKernels* BlendKernelsSse2() { return nullptr; }

#endif
