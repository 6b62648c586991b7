#pragma once
// The row kernels of the blend dispatch's fast paths, in a plain form and (where the build has
// it) an SSE2 form working on two pixels at a time in 16-bit lanes. Both forms give the same
// bytes; BlendSimd.h chooses between them. Only the painter and its tests use these.
//
// Rows are n pixels of 32-bit words (premultiplied R, G, B, A, R in the low byte); "low" rows
// hold the low byte of each channel's 16-bit value (channel byte * 256 + low byte); coverage rows
// one byte per pixel. Every pointer covers the n pixels; none may be null.

#include <cstddef>
#include <cstdint>

struct BlendRowKernels {
    // Mask blend: each channel (D * (256 - K) + M * K) >> 8, with K per pixel or one K.
    void (*maskBlend)(std::uint32_t* d, const std::uint32_t* m, const std::uint8_t* k, int n);
    void (*maskBlendOne)(std::uint32_t* d, const std::uint32_t* m, unsigned k, int n);
    // Dry marker of colour with strength op per unit of coverage; coverage 0 keeps the pixel.
    void (*marker)(std::uint32_t* d, std::uint32_t* low, std::uint32_t colour, const std::uint8_t* cov, unsigned op,
                   int n);
    // Smudge and acrylic: the carried 16-bit paint s / sLow and the destination d / low mix by
    // the coverage (laid down) and by w16 (taken up); both are written back.
    void (*smudge)(std::uint32_t* d, std::uint32_t* low, std::uint32_t* s, std::uint32_t* sLow,
                   const std::uint8_t* cov, unsigned w16, int n);
    // Colourless marker: the carried paint becomes (S * k + D * rw) >> 12 everywhere and is laid
    // down where the coverage is not 0.
    void (*colourless)(std::uint32_t* d, std::uint32_t* low, std::uint32_t* s, std::uint32_t* sLow,
                       const std::uint8_t* cov, unsigned k, unsigned rw, int n);
    // Paint (6, 7) with dither v (1..63 in 256ths): (D * (256 - A) + S * A + v) >> 8. The one-colour
    // form takes rows rows of n pixels, dstRow pixels and covRow bytes apart (a small dab's rows cost
    // one call).
    void (*paintOne)(std::uint32_t* d, std::ptrdiff_t dstRow, std::uint32_t colour, const std::uint8_t* cov,
                     std::ptrdiff_t covRow, unsigned v, int n, int rows);
    void (*paintEach)(std::uint32_t* d, const std::uint32_t* s, const std::uint8_t* cov, unsigned v, int n);
    // Paint in 16 bits with the stroke opacity op: e = A * op, U16 = U * 256 + v,
    // D16' = min(65535, ((D16 * (65535 - e)) >> 16) + ((e * U16) >> 16)); coverage 0 keeps the pixel.
    void (*paintDeferred)(std::uint32_t* d, std::uint32_t* low, std::uint32_t colour, const std::uint8_t* cov,
                          unsigned op, unsigned v, int n);
    // Layer modes Normal, Multiply and Screen, every channel alike (alpha included).
    void (*normalEach)(std::uint32_t* d, const std::uint32_t* s, int n);
    void (*normalOne)(std::uint32_t* d, std::uint32_t colour, int n);
    void (*multiplyEach)(std::uint32_t* d, const std::uint32_t* s, int n);
    void (*multiplyOne)(std::uint32_t* d, std::uint32_t colour, int n);
    void (*screenEach)(std::uint32_t* d, const std::uint32_t* s, int n);
    void (*screenOne)(std::uint32_t* d, std::uint32_t colour, int n);
    // Layer modes Add and Overlay on un-premultiplied colours (PixelBlend.h); a source pixel that
    // the mode skips leaves its destination pixel.
    void (*addEach)(std::uint32_t* d, const std::uint32_t* s, int n);
    void (*addOne)(std::uint32_t* d, std::uint32_t colour, int n);
    void (*overlayEach)(std::uint32_t* d, const std::uint32_t* s, int n);
    void (*overlayOne)(std::uint32_t* d, std::uint32_t colour, int n);
};

// The un-premultiplying factor k of every alpha (PSDUnpremultiplyFactor), 256 entries.
const std::uint16_t* BlendUnpremultiplyFactors();

// The plain forms.
const BlendRowKernels& BlendKernelsScalar();
// The SSE2 forms, or null when the build has none.
const BlendRowKernels* BlendKernelsSse2();
// The forms the switch of BlendSimd.h chooses.
const BlendRowKernels& BlendKernels();
