#pragma once
// The vocabulary of the image library: element types, channel orders, coordinate spaces,
// mirrors, colour models and status codes, with the size and range of each element type and
// the mapping of boxes between coordinate spaces. Plain values and free functions only.

#include "ilTile.h"

#include <bit>
#include <cstdint>

// Pixel words are read and written as 32-bit values with red in the low byte, and the page
// and conversion code reinterprets element buffers in place: only little-endian is supported.
static_assert(std::endian::native == std::endian::little, "the image library assumes a little-endian machine");

// Element type of pixel data, one bit per type. 32 and 64 are the 32-bit integer types
// (stored as std::uint32_t and std::int32_t). ilNoType (all nine bits) marks "no type yet".
enum ilType : std::uint32_t {
    ilBit = 1,       // packed most significant bit first: element i is bit 7 - i % 8 of byte i / 8
    ilUChar = 2,
    ilChar = 4,      // read back as an unsigned byte wherever the library reads a value
    ilUShort = 8,
    ilShort = 16,
    ilULong = 32,    // std::uint32_t
    ilLong = 64,     // std::int32_t
    ilFloat = 128,
    ilDouble = 256,
    ilNoType = 511,
};

// Channel layout of a buffer. A buffer of fewer than two channels is always laid out separate.
enum ilOrder : std::uint32_t {
    ilInterleaved = 1, // the channels of one pixel lie together
    ilSequential = 2,  // each row holds the whole row of channel 0, then of channel 1, ...
    ilSeparate = 4,    // each channel is a plane of its own
    ilNoOrder = 7,
};

// Origin convention of tile coordinates. 0 means "the image's own space" in a configuration
// or as a target; every image of the system is in ilLowerLeftOrigin, so buffer row 0 is the
// bottom row.
enum ilCoordSpace : std::uint32_t {
    ilOwnSpace = 0,
    ilUpperLeftOrigin = 1,
    ilUpperRightOrigin = 2,
    ilLowerRightOrigin = 3,
    ilLowerLeftOrigin = 4,
    ilUpperLeftTransposed = 5, // the same four origins with x and y exchanged
    ilUpperRightTransposed = 6,
    ilLowerRightTransposed = 7,
    ilLowerLeftTransposed = 8,
};

// Mirrors found by a space mapping: bit 0 mirror in x, bit 1 mirror in y.
enum ilFlip : std::uint32_t {
    ilNoFlip = 0,
    ilXFlip = 1,
    ilYFlip = 2,
    ilXYFlip = 3,
};

// Meaning of the channels; the library uses a model only through the channel count it implies
// and through equality.
enum ilColorModel : std::uint32_t {
    ilNoModel = 0,
    ilMinWhite = 1,      // 1 channel
    ilMinBlack = 2,      // 1 channel: the default of one-channel images
    ilRGB = 3,           // 3 channels
    ilRGBPalette = 4,    // 1 channel
    ilRGBA = 5,          // 4 channels: the default of four-channel images
    ilHSV = 6,           // 3
    ilCMY = 7,           // 3
    ilCMYK = 8,          // 4
    ilBGR = 9,           // 3
    ilABGR = 10,         // 4
    ilMultiSpectral = 11, // any number of channels
    ilYCC = 12,          // 3
};

// Result code of image operations (0 = success).
typedef std::int32_t ilStatus;
enum : ilStatus {
    ilStatusOK = 0,
    ilStatusUndefinedImage = 7,  // a memory image has no type, no order or no pixels
    ilStatusNoMemory = 10,       // a memory image did not obtain its pixel memory
    ilStatusNoSeed = 14,         // a seed merge on an image without a seed
    ilStatusNoTarget = 17,       // a scaled read without a target
    ilStatusBadInput = 18,       // an input failed, there is no input to copy, or a null buffer or image
    ilStatusBadColorModel = 19,  // the colour model needs another channel count than the one set explicitly
    ilStatusNotSupported = 20,   // the operation is not supported by this image
    ilStatusTileClipped = 24,    // clipTile changed the tile (information, not an error)
    ilStatusBadIndex = 25,       // an input index out of range, or a link that is not an input
    ilStatusNotAllowed = 29,     // the attribute or operation is not allowed on this object
    ilStatusPageLost = 30,       // a page of a paged image could not be read back from its swap file: the
                                 // pixels read hold a marker pattern in its place, not the image's pixels
};

// Bytes of n elements of the type: (n + 7) / 8 for bits (signed division), n times the element
// size otherwise; 0 for a value that is not one of the nine types. A count whose byte size
// passes the int range gets the nearest int (use ilDataSize64 for whole buffers).
int ilDataSize(ilType type, int n);
// The same in 64 bits, for whole buffers whose byte count may pass 2^31.
std::int64_t ilDataSize64(ilType type, std::int64_t n);
// Elements of a box of a x b x c x d (extents and channels): 0 when any factor is not
// positive, -1 when the product passes 2^60, beyond which no byte count of it fits 63 bits.
// Sizes read from damaged files can be that large; no image of the system comes near.
std::int64_t ilElemCount(std::int64_t a, std::int64_t b, std::int64_t c = 1, std::int64_t d = 1);
// Range of the type as doubles; 0 and 0 for anything that is not one of the nine types. ilChar
// reports -128 and 127 although its elements are read back as unsigned bytes.
double ilDataMin(ilType type);
double ilDataMax(ilType type);
// True for the nine element types.
bool ilIsValidType(ilType type);

// Per-space tables, indexed 0 to 8: origin at the bottom edge, origin at the left edge, and
// x and y exchanged. Row 0 (the image's own space) reads as lower left. Out-of-range spaces
// read as row 0.
bool ilSpcIsLow(ilCoordSpace space);
bool ilSpcIsLeft(ilCoordSpace space);
bool ilSpcIsTrans(ilCoordSpace space);

// Exchanges size.x and size.y when the two spaces differ in transposition.
void ilSpcMapSize(ilCoordSpace from, ilSize& size, ilCoordSpace to);

// Maps a tile given in space `from` into space `to`, where size is the image's extent as seen
// in `to` (callers turn it there with ilSpcMapSize first). flip receives the mirrors applied
// and transposed whether x and y were exchanged; z is never touched.
void ilSpcMapTile(ilCoordSpace from, ilTile& tile, ilFlip& flip, int& transposed, ilCoordSpace to, const ilSize& size);
