#pragma once
// Tiled raster images in chunk files: a FOR4/FOR8 group of type CIMG holding an optional FVER
// chunk, the TBHD header, optional FLDS fields, then a group of type TBMP with RGBA tiles. The
// reader hands out the image one row at a time (tile row 0 first), 8 bits per channel in the byte
// order blue, green, red, alpha, assembling each band of rows from the tiles that cover it; only
// the rows of the tallest tile crossing the band are held in memory. The writer and the tile
// packers exist for tests and tools that make such files.
//
// Plain functions with the prefix IL over the chunk-file library (FLChunkFile.h); the error codes
// of both share FLerror(). Not thread-safe (see FLChunkFile.h).

#include "FLChunkFile.h"

#include <cstdint>
#include <map>
#include <vector>

// Error codes of the image reader (the chunk-file codes pass through unchanged).
enum : int {
    IL_OPENFAILED = 22,   // a CIMG form with 2-byte alignment, which no writer makes
    IL_BADTILE = 23,      // tile data or box does not match the image (past the plane, row or width)
    IL_NOTIMAGE = 100,    // not an image file
    IL_NOTIMAGE_ERR = 101,// not an image file, after another error
    IL_BPPLOCKED = 103,   // channel width changed after the header was written
    IL_NOHEADER = 104,    // no TBHD before the first group or the end of the image form
    IL_NOHEADER_TBHD = 105,
    IL_NOMOREROWS = 107,  // a row after the last one, or the tiles ended before a band was covered
    IL_NOUNPACKER = 108,  // the header's compression has no unpacker
    IL_NOTILES = 109,     // no TBMP group where the tiles should start
};

// Header flags.
enum : std::uint32_t {
    IL_RGB = 1,      // colour channels present
    IL_ALPHA = 2,    // alpha present
    IL_Z = 4,        // depth tiles present
    IL_BLACK = 16,   // no colour data: the colour of every row is left to the fill rule
};

// Channel slots: bit 0 alpha, 1 blue, 2 green, 3 red. Stored channels follow this order.
enum : std::uint32_t { IL_SLOT_A = 1, IL_SLOT_B = 2, IL_SLOT_G = 4, IL_SLOT_R = 8 };

enum : int { IL_COMP_NONE = 0, IL_COMP_RLE = 1, IL_COMP_QRL = 2, IL_COMP_QR4 = 3 };

// The TBHD header as read (converted from big-endian). A shorter TBHD leaves the rest 0.
struct ILheader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t unused8 = 0;
    std::uint16_t unused10 = 0;
    std::uint32_t flags = 0;
    std::uint16_t bytesPerChannelMinus1 = 0;
    std::uint16_t unused18 = 0;
    std::uint32_t compression = 0;
    std::uint32_t unused24 = 0;
    std::uint32_t unused28 = 0;
};
constexpr std::int64_t kILHeaderBytes = 32;

// Mode flags.
enum : std::uint32_t {
    IL_MODE_READ = 1u << 0,
    IL_MODE_HEADER = 1u << 1,   // header read (or written)
    IL_MODE_TILES = 1u << 2,    // reading (or writing) tiles
    IL_MODE_DONE = 1u << 3,     // every row delivered
    IL_MODE_WRITE = 1u << 4,
};

// The largest image the reader accepts: the canvas limits of the paint engine (a side of 30000,
// 40960000 pixels), so a damaged header never asks for gigabytes of band buffer.
constexpr std::int64_t kILMaxSide = 30000;
constexpr std::int64_t kILMaxPixels = 40960000;

struct ILfile : FLfile {
    ILheader header;
    std::uint32_t version = 0x10000;
    std::uint32_t mode = 0;
    std::uint32_t channelMask = 0;
    int channelCount = 0;          // stored channels
    int fileBytesPerChannel = 1;
    std::int64_t rowLength = 0;    // bytes of an output row: width * 4
    std::map<std::uint32_t, std::vector<std::uint8_t>> fields;
    // Band state: the rows from bandTop are held in `band` (heldRows of them); bandHeight of them
    // form the band being handed out, of which bandIndex are out.
    std::int32_t bandTop = 0;
    std::int32_t bandHeight = 0;
    std::int32_t bandIndex = 0;
    std::int32_t heldRows = 0;
    std::vector<std::uint8_t> band;
    struct PendingTile {
        std::int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::int64_t dataOffset = -1;    // seekable file: where the tile's data starts
        std::int64_t length = 0;
        std::vector<std::uint8_t> data;  // stream: the data itself
        bool decoded = false;            // rows already in the band buffer
    };
    std::vector<PendingTile> pending;
    int tbmpDepth = -1;                  // depth of the TBMP level while tiles are read
};

ILfile* ILopenRead(const char* path);
int ILclose(ILfile* image);
const ILheader* ILgetheader(ILfile* image);
int ILgetsize(ILfile* image, int* width, int* height);
int ILctrl(ILfile* image, std::uint32_t bits, bool on);
// 1 byte per channel is the only output width; anything else is refused with IL_NOUNPACKER.
int ILsetbpp(ILfile* image, int bytes);
// The next row: width * 4 bytes, blue, green, red, alpha. Depth rows are not delivered
// (`depthRow` must be null). Returns 0 or an error code.
int ILreadline(ILfile* image, std::uint8_t* row, std::uint8_t* depthRow);

// Tile geometry for the codecs: the tile's width and height, the image width (the band buffer's
// row stride in pixels), the stored channels and their width in bytes.
struct ILtilegeometry {
    int width = 0;
    int height = 0;
    int stride = 0;              // pixels per row of the output buffer
    std::uint32_t channelMask = 0;
    int bytesPerChannel = 1;
};
using ILunpacker = std::int64_t (*)(const std::uint8_t* data, std::int64_t length, std::uint8_t* out,
                                    const ILtilegeometry& geometry);
using ILpacker = std::vector<std::uint8_t> (*)(const std::uint8_t* abgr, const ILtilegeometry& geometry);
// Looks a compression up: its name, packer and unpacker; false when there is none.
bool ILfindcompressor(std::uint32_t code, const char** name, ILpacker* packer, ILunpacker* unpacker);
// The unpackers decode a tile into `out` (8-bit slots A, B, G, R per pixel, `stride` pixels per
// row) and return the bytes produced, or 0 with error 23 on damaged data.
std::int64_t ILunpack(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g);
std::int64_t ILunpackrle(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g);
std::int64_t ILunpackqrl(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g);
std::int64_t ILunpackqr4(const std::uint8_t* data, std::int64_t length, std::uint8_t* out, const ILtilegeometry& g);
// The packers encode 8-bit tiles given as slots A, B, G, R per pixel (stride = width).
std::vector<std::uint8_t> ILpack(const std::uint8_t* abgr, const ILtilegeometry& g);
std::vector<std::uint8_t> ILpackrle(const std::uint8_t* abgr, const ILtilegeometry& g);
std::vector<std::uint8_t> ILpackqrl(const std::uint8_t* abgr, const ILtilegeometry& g);
std::vector<std::uint8_t> ILpackqr4(const std::uint8_t* abgr, const ILtilegeometry& g);
void ConvertABGRtoBGRA(std::uint8_t* pixels, const ILtilegeometry& g);
void ConvertBGRAtoABGR(std::uint8_t* pixels, const ILtilegeometry& g);
// Fills the channels the file lacks (flags of the header) over a decoded tile in B, G, R, A order.
void ILfill(std::uint8_t* pixels, int tileWidth, int rows, int rowStridePixels, std::uint32_t headerFlags);
// The stored channels of a header's flags.
std::uint32_t ILchannelmask(std::uint32_t headerFlags);

// Writing: a CIMG form (FOR4) with FVER, TBHD and a TBMP group of RGBA tiles, 8 bits per channel.
ILfile* ILopenWrite(const char* path, const ILheader& header);
// Writes one tile; `bgra` holds its (x2 - x1 + 1) * (y2 - y1 + 1) pixels, blue, green, red, alpha.
int ILwritetile(ILfile* image, int x1, int y1, int x2, int y2, const std::uint8_t* bgra);
