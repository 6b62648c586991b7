#pragma once
// The row functions of the blend dispatch's fast paths: fills, the under and erase blends, the
// one-channel paint blends, the dry marker and the Add and Overlay layer modes. Each works on one
// row of pixels in place: 32-bit words of premultiplied R, G, B, A with R in the low byte, or
// single bytes; the 16-bit forms keep each channel's low byte in a twin row laid out like the
// destination. Shifts right drop the fraction; sums saturate at 255 where said.
//
// Plain functions without state: any thread.

#include <cstdint>

// --- Un-premultiplying (the Add and Overlay modes work on colours divided by their alpha).

// The factor k of alpha a: the integer part of (1 / (a * 0.00392156886)) * 255 in single
// precision (255 at a = 255). 0 for a = 0, whose colour is kept as it is.
unsigned PSDUnpremultiplyFactor(unsigned a);
// One colour channel c of a pixel with alpha a: (c * k) >> 8, limited to 255 (a colour above its
// alpha, as in damaged files, saturates instead of wrapping); c itself when a is 0.
unsigned PSDUnpremultiply(unsigned c, unsigned a);

// Each channel of a 32-bit pixel times factor, shifted right by 8.
std::uint32_t BlendScaleChannels(std::uint32_t pixel, unsigned factor);

// --- 32-bit rows, one colour or a source row.

// (1, 0): every pixel becomes colour.
void Blend1_0(unsigned* row, unsigned colour, unsigned count);
// (1, 7) with one colour: each channel min(255, S + ((D * (255 - Sa)) >> 8)); note 255, not
// 256, as the complement. A colour of 0 changes nothing.
void Blend1_1MinSrcA(unsigned* row, unsigned colour, unsigned count);
// (9, 1), the source under the destination: a pixel of 0 takes the source, an opaque one stays,
// any other becomes per channel min(255, D + ((S * (255 - Da)) >> 8)).
void Blend1MinDstA_1(unsigned* row, const unsigned* source, unsigned count);
void Blend1MinDstA_1(unsigned* row, unsigned colour, unsigned count);
// (0, 7), erase by source bytes s. Row form: s = 0 keeps the pixel, s = 255 clears it, any other
// s makes it per channel (D * (255 - s)) >> 8. Byte form: every pixel takes the formula.
void Blend0_1MinSrcA(unsigned* row, const unsigned char* source, unsigned count);
void Blend0_1MinSrcA(unsigned* row, unsigned char s, unsigned count);

// --- 8-bit rows.

// Paint value a through coverage bytes A: d becomes (a * A + d * (256 - A)) >> 8.
void Blend_1Chan_SrcA_1MinSrcA(unsigned char* row, unsigned char a, const unsigned char* coverage, unsigned count);
// The same in 16 bits with the stroke opacity op (0..255): with V = d * 256 + low byte and
// e = A * op, V' = ((V * (32767 - (e >> 1))) >> 15) + ((a * e) >> 8), split into d and the low
// byte.
void Blend_1Chan_SrcA_1MinSrcA16(unsigned char* row, unsigned char* low, unsigned char a,
                                 const unsigned char* coverage, unsigned count, unsigned char op);

// --- The dry marker (16-bit).

// The marker's strength per unit of coverage from its wetness (0 gives 6, 1 gives 64): the low
// 8 bits of trunc((wetness * 0.9 + 0.1) * 0.25 * 255 + 0.5) in single precision.
unsigned BlendMarkerOpacity(float wetness);
// Moves each covered pixel towards the darker of the canvas colour and the marker colour (the
// first source pixel) scaled by the canvas alpha, by at most e / 65535 of the way with e the
// coverage times BlendMarkerOpacity(wetness). Pixels of coverage 0 stay. The last argument is
// not used.
void BlendMarker_Dry(unsigned* row, unsigned* low, const unsigned* source, const unsigned char* coverage,
                     float wetness, int count, int unused);

// --- Carried paint of the smudge, acrylic and colourless marker styles.

// How fast smudge and acrylic paint takes up the canvas colour, in 4096ths a dab (strength 0.8
// gives 78): with P = pow(strength * 0.64 + 0.01, 0.03), (trunc((1 - P) * 4096) * 4095) >> 12.
// Strengths whose P leaves 0..1 are held to 0..4095.
unsigned BlendSmudgeTakeUp(float strength);
// The colourless marker's share of the canvas in the carried paint, in 4096ths (strength 0.8
// gives 25): trunc((1 - strength) * 4096) >> 5 while 1 - strength exceeds 0.05, else 6; at most
// 128.
unsigned BlendColourlessRate(float strength);

// --- Layer modes Add and Overlay. A source pixel of 0 (for Add also one whose colour channels
// are all 0) leaves the destination pixel; the colour forms do nothing for such a colour.

void Blend_PSDAdd(unsigned* row, const unsigned* source, unsigned count);
void Blend_PSDAdd(unsigned* row, unsigned colour, unsigned count);
// Multiplies where the un-premultiplied destination is at most half (2 d' <= 256), screens above.
void Blend_PSDOverlay(unsigned* row, const unsigned* source, unsigned count);
void Blend_PSDOverlay(unsigned* row, unsigned colour, unsigned count);

// One pixel of each mode, for the paths that blend pixel by pixel.
std::uint32_t BlendPixelPSDAdd(std::uint32_t D, std::uint32_t S);
std::uint32_t BlendPixelPSDOverlay(std::uint32_t D, std::uint32_t S);
