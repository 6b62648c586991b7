/*
 * Answers size and range questions about element types by switch, and maps sizes and tiles between
 * coordinate spaces through three small tables. The mapping compares the table entries of both
 * spaces: where they differ, it mirrors or exchanges axes. Nothing here keeps state, and an
 * unknown type or space gets a default result instead of an error.
 */
#include "ilTypes.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// Indexed by coordinate space 0..8 (0 reads as lower left).
constexpr bool kSpcIsLow[9] = {true, false, false, true, true, false, false, true, true};
constexpr bool kSpcIsLeft[9] = {true, true, false, false, true, true, false, false, true};
constexpr bool kSpcIsTrans[9] = {false, false, false, false, false, true, true, true, true};

// The enum is unsigned, so one upper bound covers every bad value; 9 reads row 0 instead of
// running past the tables.
constexpr unsigned spaceRow(ilCoordSpace space) { return space <= 8 ? static_cast<unsigned>(space) : 0u; }

} // namespace

bool ilIsValidType(ilType type)
{
    switch (type) {
    case ilBit: case ilUChar: case ilChar: case ilUShort: case ilShort:
    case ilULong: case ilLong: case ilFloat: case ilDouble:
        return true;
    default:
        return false;
    }
}

int ilDataSize(ilType type, int n)
{
    // In 64 bits, limited to the int range: a caller's count near the limits must not overflow.
    const std::int64_t bytes = ilDataSize64(type, n);
    // 300000000 doubles take 2400000000 bytes, which comes back as INT_MAX rather than wrapping to
    // a negative size.
    return static_cast<int>(std::clamp<std::int64_t>(bytes, INT_MIN, INT_MAX));
}

std::int64_t ilDataSize64(ilType type, std::int64_t n)
{
    switch (type) {
    // Rounds up to whole bytes: 9 bits give 16 / 8 = 2.
    case ilBit: return (n + 7) / 8;
    case ilUChar: case ilChar: return n;
    case ilUShort: case ilShort: return 2 * n;
    case ilULong: case ilLong: case ilFloat: return 4 * n;
    case ilDouble: return 8 * n;
    default: return 0;
    }
}

std::int64_t ilElemCount(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    if (a <= 0 || b <= 0 || c <= 0 || d <= 0)
        return 0;
    constexpr std::int64_t kLimit = std::int64_t(1) << 60;
    std::int64_t n = a;
    for (const std::int64_t f : {b, c, d}) {
        // Dividing the limit tests the product before it is formed, so the multiplication cannot
        // overflow: with n and f both 2^31, kLimit / f is 2^29 and the result is -1.
        if (n > kLimit / f)
            return -1;
        n *= f;
    }
    return n > kLimit ? -1 : n;
}

double ilDataMin(ilType type)
{
    switch (type) {
    case ilChar: return -128.0;
    case ilShort: return -32768.0;
    case ilLong: return -2147483648.0;
    case ilFloat: return -3.4028234663852886e38;
    case ilDouble: return -1.7976931348623157e308;
    default: return 0.0; // bit, the unsigned types and anything unknown
    }
}

double ilDataMax(ilType type)
{
    switch (type) {
    case ilBit: return 1.0;
    case ilUChar: return 255.0;
    case ilChar: return 127.0;
    case ilUShort: return 65535.0;
    case ilShort: return 32767.0;
    case ilULong: return 4294967295.0;
    case ilLong: return 2147483647.0;
    case ilFloat: return 3.4028234663852886e38;
    case ilDouble: return 1.7976931348623157e308;
    default: return 0.0;
    }
}

bool ilSpcIsLow(ilCoordSpace space) { return kSpcIsLow[spaceRow(space)]; }
bool ilSpcIsLeft(ilCoordSpace space) { return kSpcIsLeft[spaceRow(space)]; }
bool ilSpcIsTrans(ilCoordSpace space) { return kSpcIsTrans[spaceRow(space)]; }

void ilSpcMapSize(ilCoordSpace from, ilSize& size, ilCoordSpace to)
{
    // Mirrors leave the extents alone, so only the exchange matters: 640 x 480 becomes 480 x 640
    // from space 4 to 8.
    if (ilSpcIsTrans(from) != ilSpcIsTrans(to))
        std::swap(size.x, size.y);
}

void ilSpcMapTile(ilCoordSpace from, ilTile& tile, ilFlip& flip, int& transposed, ilCoordSpace to, const ilSize& size)
{
    const bool lowDiff = ilSpcIsLow(from) != ilSpcIsLow(to);
    const bool leftDiff = ilSpcIsLeft(from) != ilSpcIsLeft(to);
    // In a transposed target the rows run along the source's columns, so a bottom/top change
    // becomes a mirror in x there and a left/right change a mirror in y.
    const bool mirrorX = ilSpcIsTrans(to) ? lowDiff : leftDiff;
    const bool mirrorY = ilSpcIsTrans(to) ? leftDiff : lowDiff;
    flip = static_cast<ilFlip>((mirrorX ? ilXFlip : 0u) | (mirrorY ? ilYFlip : 0u));

    transposed = ilSpcIsTrans(from) != ilSpcIsTrans(to) ? 1 : 0;
    if (transposed) {
        std::swap(tile.x, tile.y);
        std::swap(tile.nx, tile.ny);
    }
    // Must follow the exchange, because size is already in the target's axes. The new origin is
    // the old far edge measured from the opposite side: width 100, x 10 and nx 20 give 70.
    if (mirrorX)
        tile.x = size.x - tile.x - tile.nx;
    if (mirrorY)
        tile.y = size.y - tile.y - tile.ny;
}
