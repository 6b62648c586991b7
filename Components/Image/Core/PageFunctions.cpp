/*
 * Tests pages for a single value or uniform alpha, fills and copies page memory, does box
 * arithmetic on the page grid, and finds and repairs pixels whose colour exceeds their alpha. The
 * whole-page tests probe a few scattered pixels before they scan everything; the solid tests clip
 * a partial tile and scan it row by row. The alpha repairs rest on one summary: pageAnalyse
 * gathers it, pageAnalysisCode turns it into a code, and ForcePixelsAlphaValid picks the repair
 * from it. No state is kept between calls.
 */
#include "PageFunctions.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Sample positions checked before a full scan: the corners, then row 31 and row 95 at column
// 63, row 63 at columns 31 and 95. A brush dab that broke uniformity usually shows at one of them.
constexpr int kPageSamplePixels[] = {127, 16256, 16383, 4031, 12223, 8095, 8159};

// Turns the tile into half-open ranges within the page and returns false when nothing is left. The
// ends are added in 64 bits because x + nx may pass the int range. Example: x = -10, nx = 30 gives
// columns 0 to 20, the end excluded.
bool pageClipTile(const ilTile* tile, int& x0, int& y0, int& x1, int& y1)
{
    auto clampEnd = [](long long v) { return static_cast<int>(std::clamp(v, 0LL, 128LL)); };
    x0 = clampEnd(tile->x);
    y0 = clampEnd(tile->y);
    x1 = clampEnd(static_cast<long long>(tile->x) + tile->nx);
    y1 = clampEnd(static_cast<long long>(tile->y) + tile->ny);
    return x0 < x1 && y0 < y1;
}

// Only null or the exact page box counts; a larger tile that covers the page takes the clipping
// path instead.
bool pageIsWholeTile(const ilTile* tile)
{
    return !tile || (tile->x == 0 && tile->y == 0 && tile->nx == kPageSide && tile->ny == kPageSide);
}

// The box must not be empty, since its first and last pixels are read before any loop; callers run
// pageClipTile first.
template <class T>
bool pageRowsSolid(const T* page, int x0, int y0, int x1, int y1)
{
    const T first = page[y0 * kPageSide + x0];
    // Corners of the tile first: cheap early answers.
    if (page[y0 * kPageSide + x1 - 1] != first || page[(y1 - 1) * kPageSide + x0] != first ||
        page[(y1 - 1) * kPageSide + x1 - 1] != first)
        return false;
    for (int y = y0; y < y1; ++y) {
        const T* row = page + y * kPageSide;
        int x = x0;
        // Four columns a step; the loop after it takes the rest, so a width of 10 is read as 4 + 4
        // + 2.
        for (; x + 4 <= x1; x += 4)
            if (row[x] != first || row[x + 1] != first || row[x + 2] != first || row[x + 3] != first)
                return false;
        for (; x < x1; ++x)
            if (row[x] != first)
                return false;
    }
    return true;
}

// count must be a multiple of 4, as each step reads four words without checking the end.
bool pageWordsSolid(const unsigned* words, int count, unsigned first)
{
    for (int i = 0; i < count; i += 4)
        if (words[i] != first || words[i + 1] != first || words[i + 2] != first || words[i + 3] != first)
            return false;
    return true;
}

inline unsigned pageAlphaOf(unsigned w)
{
    return w >> 24;
}

inline unsigned pageMaxColour(unsigned w)
{
    return std::max({w & 0xffu, (w >> 8) & 0xffu, (w >> 16) & 0xffu});
}

// maxAlpha covers all pixels analysed, valid ones too, while bad and maxExcess concern only those
// with a colour channel above alpha.
struct PageAlphaAnalysis {
    int bad = 0;
    unsigned maxExcess = 0;
    unsigned maxAlpha = 0;
};

// Adds to what a already holds, so one span can be analysed in several pieces.
void pageAnalyseScalar(const unsigned* p, int count, PageAlphaAnalysis& a)
{
    for (int i = 0; i < count; ++i) {
        const unsigned alpha = pageAlphaOf(p[i]);
        a.maxAlpha = std::max(a.maxAlpha, alpha);
        const unsigned colour = pageMaxColour(p[i]);
        if (colour > alpha) {
            ++a.bad;
            a.maxExcess = std::max(a.maxExcess, colour - alpha);
        }
    }
}

PageAlphaAnalysis pageAnalyse(const unsigned* p, int count)
{
    PageAlphaAnalysis a;
    int i = 0;
#if defined(__SSE2__)
    // Every page written out to a swap file is analysed: sixteen valid pixels a step (no colour
    // byte above the alpha byte, tested as max(pixel, alpha in every byte) == alpha in every
    // byte), the largest alpha kept in a running byte maximum. A step that holds a bad pixel
    // goes through the scalar count.
    constexpr int kStep = 16;
    __m128i highest = _mm_setzero_si128();
    const auto valid = [](__m128i v) {
        // Copies the alpha byte into all four bytes by doubling: 0x80, then 0x8080, then
        // 0x80808080.
        __m128i alpha = _mm_srli_epi32(v, 24);
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 8));
        alpha = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, alpha), alpha)) == 0xffff;
    };
    for (; i + kStep <= count; i += kStep) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 4));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 8));
        const __m128i v3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 12));
        if (valid(v0) && valid(v1) && valid(v2) && valid(v3))
            highest = _mm_max_epu8(highest, _mm_max_epu8(_mm_max_epu8(v0, v1), _mm_max_epu8(v2, v3)));
        else
            pageAnalyseScalar(p + i, kStep, a);
    }
    alignas(16) unsigned lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), highest);
    // The lower bytes of each lane hold colour maxima and are ignored; only the top byte was
    // compared with alpha bytes alone.
    for (const unsigned lane : lanes)
        a.maxAlpha = std::max(a.maxAlpha, pageAlphaOf(lane));
#endif
    // Takes the last 0 to 15 pixels, or the whole span when SSE2 is not available.
    pageAnalyseScalar(p + i, count - i, a);
    return a;
}

// The order of the tests matters: with every alpha 0 and no colour above 2 the answer is 1, not 3.
// With some alpha above 0, an excess of 2 gives 1 and an excess of 3 gives 2.
int pageAnalysisCode(const PageAlphaAnalysis& a)
{
    if (a.bad == 0)
        return 0;
    if (a.maxExcess < 3)
        return 1;
    if (a.maxAlpha == 0)
        return 3;
    return 2;
}

} // namespace

void SetBigPix(unsigned* p, unsigned value, unsigned count)
{
    if (value == 0 && count > 7) {
        std::memset(p, 0, static_cast<std::size_t>(count) * sizeof(unsigned));
        return;
    }
    std::fill_n(p, count, value);
}

void Set64K(unsigned* page, unsigned value)
{
    if (value == 0)
        std::memset(page, 0, kBigPageBytes);
    else
        std::fill_n(page, kPagePixels, value);
}

void Set16K(unsigned char* page, unsigned char value)
{
    std::memset(page, value, kSmallPageBytes);
}

void Copy64K(void* dst, const void* src)
{
    std::memcpy(dst, src, kBigPageBytes);
}

void Copy16K(void* dst, const void* src)
{
    std::memcpy(dst, src, kSmallPageBytes);
}

bool IsSolidBig(const unsigned* page, const ilTile* tile)
{
    if (pageIsWholeTile(tile)) {
        const unsigned first = page[0];
        for (int i : kPageSamplePixels)
            if (page[i] != first)
                return false;
        // The samples can only prove a difference, so a page that passes them still needs the full
        // scan.
        return pageWordsSolid(page, kPagePixels, first);
    }
    int x0, y0, x1, y1;
    // Answers before pageRowsSolid, which would read a pixel of the empty box.
    if (!pageClipTile(tile, x0, y0, x1, y1))
        return true;
    return pageRowsSolid(page, x0, y0, x1, y1);
}

bool IsSolidSmall(const unsigned char* page, const ilTile* tile)
{
    if (pageIsWholeTile(tile)) {
        // Makes the first word one byte repeated four times. Without this a page of repeating 1,
        // 2, 1, 2 would have equal words and pass as solid.
        if (page[1] != page[0] || page[2] != page[0] || page[3] != page[0])
            return false;
        // Four pixels per word from here on; memcpy keeps the reads free of aliasing trouble.
        unsigned words[kSmallPageBytes / 4];
        std::memcpy(words, page, kSmallPageBytes);
        const unsigned first = words[0];
        // Word indices with 32 words to a row: 4064 = 127 * 32 starts the last row, and 2023 = 63
        // * 32 + 7 holds columns 28 to 31 of row 63.
        for (int i : {31, 4064, 4095, 1007, 3055, 2023})
            if (words[i] != first)
                return false;
        return pageWordsSolid(words, kSmallPageBytes / 4, first);
    }
    int x0, y0, x1, y1;
    if (!pageClipTile(tile, x0, y0, x1, y1))
        return true;
    return pageRowsSolid(page, x0, y0, x1, y1);
}

int TestTransBig(const unsigned* page, const ilTile* tile)
{
    if (!pageIsWholeTile(tile))
        return 0;
    // The first pixel decides which of the two answers is still possible; colour is never looked
    // at, so a page with alpha 0 and leftover colour still gives 1.
    const unsigned alpha = pageAlphaOf(page[0]);
    if (alpha != 0 && alpha != 255)
        return 0;
    for (int i : kPageSamplePixels)
        if (pageAlphaOf(page[i]) != alpha)
            return 0;
    for (int i = 0; i < kPagePixels; i += 4)
        if (pageAlphaOf(page[i]) != alpha || pageAlphaOf(page[i + 1]) != alpha || pageAlphaOf(page[i + 2]) != alpha ||
            pageAlphaOf(page[i + 3]) != alpha)
            return 0;
    return alpha == 0 ? 1 : 2;
}

void MergeSpan(int& start, int& length, int s, int n)
{
    if (n < 1)
        return;
    // Tested before the union because start has no meaning while the span is empty.
    if (length == 0) {
        start = s;
        length = n;
        return;
    }
    const int newStart = std::min(start, s);
    // Last elements are inclusive, and a gap between the spans is covered too: (10, 5) with (20,
    // 3) has last = max(14, 22) and becomes (10, 13).
    const int last = std::max(start + length - 1, s + n - 1);
    start = newStart;
    length = last - newStart + 1;
}

int ConformTile(int& x, int& y, int& w, int& h)
{
    int clamped = 0;
    auto clampOrigin = [&clamped](int& v) {
        if (v < -kPageCoordLimit) {
            v = -kPageCoordLimit;
            clamped = 1;
        } else if (v > kPageCoordLimit) {
            v = kPageCoordLimit;
            clamped = 1;
        }
    };
    auto clampSize = [&clamped](int origin, int& size) {
        if (size < 0)
            size = 0;
        // 64-bit: origin + size may pass the int range.
        if (static_cast<long long>(origin) + size > kPageCoordLimit) {
            size = kPageCoordLimit - origin;
            clamped = 1;
        }
    };
    // Origins go first because clampSize measures from the clamped origin: x = 102500, w = 50
    // becomes x = 102400, w = 0, and the result is 1.
    clampOrigin(x);
    clampOrigin(y);
    clampSize(x, w);
    clampSize(y, h);
    return clamped;
}

void SnapOutTile_(ilTile& t)
{
    // The end is rounded up to the next page boundary; a tile already on the grid stays as it is.
    const long long x0 = PageBase(t.x);
    const long long y0 = PageBase(t.y);
    // Computed from the original origin, not the snapped one. Example: x = -5, nx = 10 has base
    // -128 and end (5 + 127) & ~127 = 128, so nx becomes 256.
    const long long x1 = (static_cast<long long>(t.x) + t.nx + 127) & ~127LL;
    const long long y1 = (static_cast<long long>(t.y) + t.ny + 127) & ~127LL;
    t.nx = static_cast<std::int32_t>(x1 - x0);
    t.ny = static_cast<std::int32_t>(y1 - y0);
    t.x = static_cast<std::int32_t>(x0);
    t.y = static_cast<std::int32_t>(y0);
}

int BumpBadAlphas(unsigned* p, int count)
{
    for (int i = 0; i < count; ++i) {
        const unsigned colour = pageMaxColour(p[i]);
        // Colour stays as it is and valid pixels are skipped: 0x10204080 has alpha 0x10 below red
        // 0x80 and becomes 0x80204080.
        if (colour > pageAlphaOf(p[i]))
            p[i] = (p[i] & 0x00ffffffu) | (colour << 24);
    }
    return 0;
}

// Not repeatable: a second call darkens the colour again. Alpha 0 clears the colour.
int PreMultiplyPixels(unsigned* p, int count)
{
    const float k = 0.003921569f;
    for (int i = 0; i < count; ++i) {
        const unsigned w = p[i];
        const float a = static_cast<float>(pageAlphaOf(w)) * k;
        unsigned out = w & 0xff000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const float c = static_cast<float>((w >> shift) & 0xffu);
            // The conversion below cuts the fraction off: colour 200 at alpha 128 gives about
            // 100.39, stored as 100.
            const float v = c * k * a * 255.0f;
            out |= (static_cast<unsigned>(v) & 0xffu) << shift;
        }
        p[i] = out;
    }
    return 0;
}

int ForcePixelAlphaOne(unsigned* p)
{
    *p |= 0xff000000u;
    return 0;
}

int ForcePixelsAlphaOne(unsigned* p, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] |= 0xff000000u;
    return 0;
}

int AnalyseAlphas(const unsigned* p, int count)
{
    return pageAnalysisCode(pageAnalyse(p, count));
}

int ForcePixelsAlphaValid(unsigned* p, int count)
{
    // Taken before any repair, so the returned code describes the pixels as they came in.
    const PageAlphaAnalysis a = pageAnalyse(p, count);
    const int code = pageAnalysisCode(a);
    if (code == 0)
        return 0;
    // Must agree with the limit of 3 in pageAnalysisCode, so that codes 1, 2 and 3 lead to these
    // three branches in turn. The premultiplying branch changes the whole span, including pixels
    // that were valid, because one large excess marks all of it as not premultiplied.
    if (a.maxExcess <= 2)
        BumpBadAlphas(p, count);
    else if (a.maxAlpha > 0)
        PreMultiplyPixels(p, count);
    else
        ForcePixelsAlphaOne(p, count);
    return code;
}
