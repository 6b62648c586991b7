#pragma once
// Positions and rectangles of the tiled image (awTiledImage). Three spaces share them: pixel
// space (the image's pixels), tile space (tile (i, j) covers pixels 128i .. 128i + 127 and
// 128j .. 128j + 127) and data space (the pixel inside one tile, 0 .. 127 on each axis). Plain
// values; coordinates are signed 32-bit, ends are worked out in 64 bits.

#include "ilTile.h"

#include <cstdint>

namespace awTiledImage {

// The tile side is fixed: addressing inside a tile is a shift by 7 and a mask with 127.
constexpr int kTileSide = 128;
constexpr int kTileShift = 7;
constexpr int kTileMask = kTileSide - 1;
constexpr int kTilePixels = kTileSide * kTileSide;

struct Pos {
    std::int32_t x = 0, y = 0;

    constexpr Pos() = default;
    constexpr Pos(std::int32_t x_, std::int32_t y_) : x(x_), y(y_) {}
    constexpr bool operator==(const Pos&) const = default;

    static const Pos Zero; // (0, 0)
    static const Pos Unit; // (1, 1)
};
inline constexpr Pos Pos::Zero{0, 0};
inline constexpr Pos Pos::Unit{1, 1};

// Origin and extent; empty when w or h is 0 or less.
struct Rect {
    std::int32_t x = 0, y = 0, w = 0, h = 0;

    constexpr Rect() = default;
    constexpr Rect(std::int32_t x_, std::int32_t y_, std::int32_t w_, std::int32_t h_) : x(x_), y(y_), w(w_), h(h_) {}
    // x, y, nx, ny of the tile; z and nz are dropped.
    constexpr explicit Rect(const ilTile& t) : x(t.x), y(t.y), w(t.nx), h(t.ny) {}
    constexpr bool empty() const { return w <= 0 || h <= 0; }
    constexpr bool operator==(const Rect&) const = default;
    constexpr std::int64_t right() const { return std::int64_t(x) + w; }
    constexpr std::int64_t top() const { return std::int64_t(y) + h; }

    static const Rect Empty; // (0, 0, 0, 0)
    static const Rect Unit;  // (0, 0, 1, 1)
};
inline constexpr Rect Rect::Empty{0, 0, 0, 0};
inline constexpr Rect Rect::Unit{0, 0, 1, 1};

// Rect::Empty when either is empty; otherwise the overlap, (0, 0, 0, 0) when they miss.
Rect intersectRect(const Rect& a, const Rect& b);

} // namespace awTiledImage
