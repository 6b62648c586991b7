#pragma once
// Pixel helpers of page memory and page-grid arithmetic.
//
// A page is 128 by 128 pixels. A 4-byte page is 16384 32-bit words, row by row (stride 128
// words), each word red in bits 0-7, green 8-15, blue 16-23 and alpha 24-31, colour premultiplied
// by alpha (a valid pixel has no colour channel above its alpha). A 1-byte page is 16384 bytes,
// stride 128. Tiles passed here are boxes in page coordinates 0 to 127 (x, y, nx, ny); a null
// tile means the whole page. Any thread on memory it owns.

#include "PageGeometry.h"
#include "ilTile.h"

#include <cstdint>


// Writes value into count words.
void SetBigPix(unsigned* p, unsigned value, unsigned count);
// Fills a 4-byte page (16384 words) or a 1-byte page (16384 bytes).
void Set64K(unsigned* page, unsigned value);
void Set16K(unsigned char* page, unsigned char value);
// Copy 65536 or 16384 bytes; the ranges must not overlap.
void Copy64K(void* dst, const void* src);
void Copy16K(void* dst, const void* src);

// True when every pixel of the page (or of tile, clipped to the page) equals the first one
// (the tile's first pixel). An empty tile answers true.
bool IsSolidBig(const unsigned* page, const ilTile* tile);
bool IsSolidSmall(const unsigned char* page, const ilTile* tile);
// 1 when every alpha byte of the page is 0, 2 when every one is 255, else 0; 0 for any tile
// other than null or the whole page.
int TestTransBig(const unsigned* page, const ilTile* tile);

// Grows the span (start, length) to cover (s, n): nothing when n < 1; an empty span (length 0)
// becomes (s, n).
void MergeSpan(int& start, int& length, int s, int n);
// The page-grid coordinate at or below v (rounded towards minus infinity to a multiple of 128).
constexpr int PageBase(int v)
{
    return static_cast<int>(static_cast<unsigned>(v) & ~127u);
}
// Clamps x and y into [-102400, 102400], turns a negative w or h into 0 and shortens w and h so
// that the tile ends at 102400 at most. 1 when a coordinate was clamped or a size shortened, 0
// otherwise (turning a negative size into 0 does not count).
int ConformTile(int& x, int& y, int& w, int& h);
// Moves the tile's origin down to the page grid and its end up to the page grid, so that it
// covers whole pages: (0, 0, 128, 128) stays, (0, 0, 129, 1) becomes (0, 0, 256, 128).
void SnapOutTile_(ilTile& t);

// Alpha repairs of premultiplied RGBA words. Each returns 0 unless said otherwise.
// Raises the alpha of every pixel whose alpha is below one of its colour channels to the largest
// of its four bytes.
int BumpBadAlphas(unsigned* p, int count);
// Premultiplies colour by alpha (c = int(c * (1/255) * a * 255) with a = alpha / 255, single
// precision); alpha unchanged.
int PreMultiplyPixels(unsigned* p, int count);
// Set the alpha byte to 255.
int ForcePixelAlphaOne(unsigned* p);
int ForcePixelsAlphaOne(unsigned* p, int count);
// The premultiplication state of count pixels: 0 valid (no colour channel above alpha), 1 the
// largest excess of a colour channel over its alpha is below 3 (rounding noise), 3 the excess
// reaches 3 and every alpha is 0 (data without alpha), 2 otherwise (colour not premultiplied).
int AnalyseAlphas(const unsigned* p, int count);
// Analyses like AnalyseAlphas and repairs in place: noise -> BumpBadAlphas, some alpha above 0
// -> PreMultiplyPixels, else ForcePixelsAlphaOne. Returns the analysis (0: nothing changed).
int ForcePixelsAlphaValid(unsigned* p, int count);
