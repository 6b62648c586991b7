// The plain forms of the fast-path row kernels: one pixel and one channel at a time, in unsigned
// 32-bit arithmetic. Products reach 65535 * 65535 (below 2^32), never more.

#include "BlendKernelsImpl.h"

#include "PixelBlend.h"

#include <algorithm>

namespace {

// Channel c runs from 0 to 3, with 3 the alpha; the mask drops the channels above c.
inline unsigned kernelChan(std::uint32_t p, int c) { return (p >> (8 * c)) & 255u; }
inline unsigned kernelChan16(std::uint32_t high, std::uint32_t low, int c)
{
    // The shift binds tighter than the or: bytes 0x12 and 0x34 give 0x1234.
    return kernelChan(high, c) << 8 | kernelChan(low, c);
}

// K is at most 255 here, so D always keeps a weight of at least 1: K 0 returns D unchanged, while
// K 255 with D 0 and M 255 gives 65025 >> 8 = 254.
void scalarMaskBlend(std::uint32_t* d, const std::uint32_t* m, const std::uint8_t* k, int n)
{
    for (int i = 0; i < n; ++i) {
        const unsigned K = k[i];
        std::uint32_t r = 0;
        for (int c = 0; c < 4; ++c)
            r |= ((kernelChan(d[i], c) * (256 - K) + kernelChan(m[i], c) * K) >> 8) << (8 * c);
        d[i] = r;
    }
}

// The single K may be as high as 256, which yields M exactly; above that, 256 - K would wrap.
void scalarMaskBlendOne(std::uint32_t* d, const std::uint32_t* m, unsigned K, int n)
{
    for (int i = 0; i < n; ++i) {
        std::uint32_t r = 0;
        for (int c = 0; c < 4; ++c)
            r |= ((kernelChan(d[i], c) * (256 - K) + kernelChan(m[i], c) * K) >> 8) << (8 * c);
        d[i] = r;
    }
}

// The target T is the colour where the destination is transparent (G 0) and the darker of the two
// where it is opaque (G 65535). Each channel then moves from V towards T by e out of 65535. op may
// be at most 257 (255 * 257 = 65535), or 65535 - e wraps.
void scalarMarker(std::uint32_t* d, std::uint32_t* low, std::uint32_t colour, const std::uint8_t* cov, unsigned op,
                  int n)
{
    for (int i = 0; i < n; ++i) {
        const unsigned A = cov[i];
        // The skip is what keeps the pixel: with e 0 the sum below would give (V * 65535) >> 16,
        // one less than any V above 0.
        if (A == 0)
            continue;
        const std::uint32_t e = A * op;
        const std::uint32_t G = kernelChan16(d[i], low[i], 3);
        std::uint32_t hi = 0, lo = 0;
        for (int c = 0; c < 4; ++c) {
            // For the alpha, V is G itself, so the minimum is G * K and T comes to (65535 * K) >>
            // 8 whatever G was.
            const std::uint32_t V = c == 3 ? G : kernelChan16(d[i], low[i], c);
            const std::uint32_t K = kernelChan(colour, c);
            const std::uint32_t T = ((65535 - G) * K + std::min(V * 256, G * K)) >> 8;
            const std::uint32_t W = T * e + V * (65535 - e);
            hi |= (W >> 24) << (8 * c);
            lo |= ((W >> 16) & 255u) << (8 * c);
        }
        d[i] = hi;
        low[i] = lo;
    }
}

// Both results come from the old S16 and D16, so nothing is written back until all four channels
// are done. Coverage limits only what is laid down; the carried paint takes up w16 of the
// destination at coverage 0 too.
void scalarSmudge(std::uint32_t* d, std::uint32_t* low, std::uint32_t* s, std::uint32_t* sLow, const std::uint8_t* cov,
                  unsigned w16, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t A16 = std::uint32_t(cov[i]) << 8;
        std::uint32_t dHi = 0, dLo = 0, sHi = 0, sLo = 0;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t S16 = kernelChan16(s[i], sLow[i], c);
            const std::uint32_t D16 = kernelChan16(d[i], low[i], c);
            const std::uint32_t newD = A16 == 0 ? D16 : ((S16 * A16) >> 16) + ((D16 * (65536 - A16)) >> 16);
            // Each product is shifted before the sum, as the SSE2 high-half multiply does;
            // shifting the sum instead could differ by 1 and break the match between the two
            // forms.
            const std::uint32_t newS = ((S16 * (65535 - w16)) >> 16) + ((D16 * w16) >> 16);
            dHi |= (newD >> 8) << (8 * c);
            dLo |= (newD & 255u) << (8 * c);
            sHi |= (newS >> 8) << (8 * c);
            sLo |= (newS & 255u) << (8 * c);
        }
        d[i] = dHi;
        low[i] = dLo;
        s[i] = sHi;
        sLow[i] = sLo;
    }
}

void scalarColourless(std::uint32_t* d, std::uint32_t* low, std::uint32_t* s, std::uint32_t* sLow,
                      const std::uint8_t* cov, unsigned k, unsigned rw, int n)
{
    for (int i = 0; i < n; ++i) {
        std::uint32_t N[4], D16[4];
        std::uint32_t sHi = 0, sLo = 0;
        for (int c = 0; c < 4; ++c) {
            D16[c] = kernelChan16(d[i], low[i], c);
            const std::uint32_t sum = kernelChan16(s[i], sLow[i], c) * k + D16[c] * rw;
            // The cap is 2^28 - 1, the largest sum whose shift still fits 16 bits. With k + rw =
            // 4096 the sum stays below it.
            N[c] = sum > 268435455u ? 65535u : sum >> 12;
            sHi |= (N[c] >> 8) << (8 * c);
            sLo |= (N[c] & 255u) << (8 * c);
        }
        s[i] = sHi;
        sLow[i] = sLo;
        // The carried paint is already stored by now, so uncovered pixels still change it. Their
        // destination must be skipped, because the scaling by 65520 below would darken it even
        // with G 0.
        const std::uint32_t A = cov[i];
        if (A == 0)
            continue;
        const std::uint32_t Y = (D16[3] * 65520u) >> 16;
        const std::uint32_t nA = N[3] >> 8;
        std::uint32_t Dp[4], T[4];
        for (int c = 0; c < 3; ++c) {
            Dp[c] = (D16[c] * 65520u) >> 16;
            const std::uint32_t nc = N[c] >> 8;
            // The same darker-of-two target as the marker's, with the carried paint's high byte as
            // colour and 127 added before the shift. The sum is at most 255 * 65535 + 127, so T
            // stays within 65279.
            T[c] = (std::min(Dp[c] * 256, nc * Y) + 127 + nc * (65535 - Y)) >> 8;
        }
        Dp[3] = Y;
        T[3] = (std::min(Y * 256, nA * Y) + 127 + nA * (65535 - Y)) >> 8;
        // When the target would be less opaque than the destination, it is pulled back towards D'
        // by 255 - nA. With nA 128 and Y 65519, T[3] is 32767 at first and becomes (32767 * 128 +
        // 65519 * 127) >> 8 = 48887.
        if (T[3] < Y) {
            for (int c = 0; c < 3; ++c)
                T[c] = (T[c] * nA + Dp[c] * (255 - nA)) >> 8;
            T[3] = (T[3] * nA + Y * (255 - nA)) >> 8;
        }
        // G is at most 255 * 64 = 16320, so one pass moves a pixel about a quarter of the way to
        // T.
        const std::uint32_t G = A * 64;
        std::uint32_t hi = 0, lo = 0;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t V = T[c] * G + Dp[c] * (65535 - G);
            hi |= (V >> 24) << (8 * c);
            lo |= ((V >> 16) & 255u) << (8 * c);
        }
        d[i] = hi;
        low[i] = lo;
    }
}

// v must stay below 256 so that the sum stays below 65536 and no channel spills into the next. D
// 0, S 3 and A 80 give 240 + v: 0 while v is under 16, 1 from there on. Coverage 0 returns D for
// any such v, so the callers need no skip.
inline std::uint32_t scalarPaintPixel(std::uint32_t D, std::uint32_t S, unsigned A, unsigned v)
{
    std::uint32_t r = 0;
    for (int c = 0; c < 4; ++c)
        r |= ((kernelChan(D, c) * (256 - A) + kernelChan(S, c) * A + v) >> 8) << (8 * c);
    return r;
}

void scalarPaintOne(std::uint32_t* d, std::ptrdiff_t dstRow, std::uint32_t colour, const std::uint8_t* cov,
                    std::ptrdiff_t covRow, unsigned v, int n, int rows)
{
    for (int j = 0; j < rows; ++j, d += dstRow, cov += covRow)
        for (int i = 0; i < n; ++i)
            d[i] = scalarPaintPixel(d[i], colour, cov[i], v);
}

void scalarPaintEach(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* cov, unsigned v, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = scalarPaintPixel(d[i], s[i], cov[i], v);
}

void scalarPaintDeferred(std::uint32_t* d, std::uint32_t* low, std::uint32_t colour, const std::uint8_t* cov,
                         unsigned op, unsigned v, int n)
{
    for (int i = 0; i < n; ++i) {
        const std::uint32_t e = cov[i] * op;
        // As in the marker, e 0 would cost each nonzero channel 1, so the pixel is left alone; e
        // must likewise not pass 65535.
        if (e == 0)
            continue;
        std::uint32_t hi = 0, lo = 0;
        for (int c = 0; c < 4; ++c) {
            const std::uint32_t D16 = kernelChan16(d[i], low[i], c);
            const std::uint32_t U16 = kernelChan(colour, c) * 256 + v;
            // Full strength over 0 (e 65535, colour 255, v 0) gives (65535 * 65280) >> 16 = 65279,
            // stored as 254 and 255.
            const std::uint32_t r = std::min(65535u, ((D16 * (65535 - e)) >> 16) + ((e * U16) >> 16));
            hi |= (r >> 8) << (8 * c);
            lo |= (r & 255u) << (8 * c);
        }
        d[i] = hi;
        low[i] = lo;
    }
}

// The weight 256 - Sa makes both ends exact: Sa 0 keeps D, and Sa 255 leaves D * 1 >> 8 = 0, so S
// replaces it. The cap matters only when a channel of S exceeds its alpha.
std::uint32_t scalarNormal(std::uint32_t D, std::uint32_t S)
{
    const unsigned Sa = S >> 24;
    std::uint32_t r = 0;
    for (int c = 0; c < 4; ++c)
        r |= std::min(255u, kernelChan(S, c) + ((kernelChan(D, c) * (256 - Sa)) >> 8)) << (8 * c);
    return r;
}

// Sums s * t with each side's share outside the other's alpha. Two opaque 200s give (40000 + 200 +
// 200) >> 8 = 157. While channels do not exceed their alpha the sum is at most 65535; the caps
// hold other input within a byte.
std::uint32_t scalarMultiply(std::uint32_t D, std::uint32_t S)
{
    const unsigned Sa = S >> 24, Da = D >> 24;
    std::uint32_t r = 0;
    for (int c = 0; c < 4; ++c) {
        const unsigned s = kernelChan(S, c), t = kernelChan(D, c);
        unsigned sum = std::min(65535u, s * t + s * (256 - Da));
        sum = std::min(65535u, sum + t * (256 - Sa));
        r |= (sum >> 8) << (8 * c);
    }
    return r;
}

std::uint32_t scalarScreen(std::uint32_t D, std::uint32_t S)
{
    std::uint32_t r = 0;
    for (int c = 0; c < 4; ++c) {
        const unsigned s = kernelChan(S, c), t = kernelChan(D, c);
        // The cap is needed even for valid input: 255 and 255 give 510 - 254 = 256, which would
        // carry into the next channel.
        r |= std::min(255u, t + s - ((s * t) >> 8)) << (8 * c);
    }
    return r;
}

// The mode is a template argument, so each table entry is a loop of its own with no call through a
// pointer per pixel. Mode takes the destination first.
template <std::uint32_t (*Mode)(std::uint32_t, std::uint32_t)>
void scalarModeEach(std::uint32_t* d, const std::uint32_t* s, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = Mode(d[i], s[i]);
}

template <std::uint32_t (*Mode)(std::uint32_t, std::uint32_t)>
void scalarModeOne(std::uint32_t* d, std::uint32_t colour, int n)
{
    for (int i = 0; i < n; ++i)
        d[i] = Mode(d[i], colour);
}

} // namespace

// Built once on first call and valid until the program ends. A kernel added to the struct needs an
// entry here, in declaration order; one left out would be a null pointer.
const BlendRowKernels& BlendKernelsScalar()
{
    static const BlendRowKernels kernels = {
        .maskBlend = scalarMaskBlend,
        .maskBlendOne = scalarMaskBlendOne,
        .marker = scalarMarker,
        .smudge = scalarSmudge,
        .colourless = scalarColourless,
        .paintOne = scalarPaintOne,
        .paintEach = scalarPaintEach,
        .paintDeferred = scalarPaintDeferred,
        .normalEach = scalarModeEach<scalarNormal>,
        .normalOne = scalarModeOne<scalarNormal>,
        .multiplyEach = scalarModeEach<scalarMultiply>,
        .multiplyOne = scalarModeOne<scalarMultiply>,
        .screenEach = scalarModeEach<scalarScreen>,
        .screenOne = scalarModeOne<scalarScreen>,
        .addEach = scalarModeEach<BlendPixelPSDAdd>,
        .addOne = scalarModeOne<BlendPixelPSDAdd>,
        .overlayEach = scalarModeEach<BlendPixelPSDOverlay>,
        .overlayOne = scalarModeOne<BlendPixelPSDOverlay>,
    };
    return kernels;
}
