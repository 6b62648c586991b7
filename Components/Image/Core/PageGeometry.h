#pragma once
// The geometry of image pages, shared by the page records, the swap files, the page grid and the
// images that copy whole pages. Every number below is also the layout of a swap record.

#include <cstdint>

// A page is 128 by 128 pixels, row by row with a stride of 128 pixels.
constexpr int kPageSide = 128;
constexpr int kPagePixels = kPageSide * kPageSide; // 16384
// A 4-byte page (premultiplied RGBA words) and a 1-byte page (masks): also the two swap record
// sizes.
constexpr int kBigPageBytes = kPagePixels * 4;     // 65536
constexpr int kSmallPageBytes = kPagePixels;       // 16384
// Page origins are stored from -102400 to 102400 on each axis; pixels beyond read as the fill.
constexpr int kPageCoordLimit = 102400;

// Check words of page records, page slots and swap files: a live object carries kAliveSignature,
// a destroyed one kDeadSignature, so a stale pointer is caught instead of followed.
constexpr std::uint32_t kAliveSignature = 0xf00dface;
constexpr std::uint32_t kDeadSignature = 0xdeadbeef;
