#pragma once
// Reads PNG and JPEG picture files into in-memory images: the file's pixel width and height,
// four unsigned 8-bit channels interleaved (one packed word per pixel, red in the low byte),
// colour premultiplied by alpha, row 0 the bottom row of the picture (the lower-left space of
// every image of the system). Any colour type and depth of the file becomes that layout; a PNG
// that records no gamma is taken as sRGB at every depth. The file kind is told by its first
// bytes, not by its suffix. Pictures are limited to 30000 pixels a side and 40960000 pixels in
// all, the canvas limits. A JPEG opens turned and mirrored as its EXIF orientation says
// (exifOrientation), so its width and height are swapped for orientations 5 to 8.
// Reentrant: each call has its own decoder state.

#include "awReference.h"
#include "awStringIString.h"
#include "awUtilError.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>

namespace awPictureReader {

enum ErrorCode {
    eCannotOpen = 1,    // "Cannot open \"%S\": %s" (path, system reason)
    eUnknownFormat = 2, // "\"%S\" is neither a PNG nor a JPEG file"
    eDamaged = 3,       // "Cannot read \"%S\": %s" (path, decoder's reason); also a JPEG whose
                        // decoder warns that its data runs out or is damaged (it would fill grey)
    eTooLarge = 4,      // "\"%S\" is too large: %d x %d pixels"
    eNoMemory = 5,      // "Not enough memory for \"%S\": %d x %d pixels"
};

// The resolution a file records, in pixels per inch (pixels per 72 points), from a PNG's pHYs
// chunk or a JPEG's JFIF density (x and y swapped with the picture when its orientation turns it
// a quarter). A file that records none (or only an aspect ratio) reads as
// 72 by 72, one pixel per point, with recorded false.
struct Resolution {
    double x = 72.0;
    double y = 72.0;
    bool recorded = false;
};

// Fills image with a new image (see above) on success; leaves it unchanged on failure. When
// resolution is not null it is filled on success.
[[nodiscard]] awUtil::Error read(const awString::IString& path, aw::Reference<ilSPMemoryImg>& image,
                                 Resolution* resolution = nullptr);

// The same from bytes in memory (name is used in messages only).
[[nodiscard]] awUtil::Error readMemory(const void* data, std::size_t size, const awString::IString& name,
                                       aw::Reference<ilSPMemoryImg>& image, Resolution* resolution = nullptr);

// The orientation recorded in a JPEG APP1 segment, given its payload (the bytes after the two
// length bytes): the EXIF Orientation tag (0x0112) of the first directory of the TIFF structure
// after "Exif\0\0", in either byte order. 1 to 8 as TIFF numbers them: 1 upright, 2 mirrored left
// to right, 3 turned a half, 4 mirrored top to bottom, 5 to 8 turned a quarter (5 and 7 also
// mirrored), width and height swapped. 1 for any other segment, a damaged structure (an offset
// or a directory past the payload's end, another byte order) or a value out of range: such a file
// opens upright. Reads only the size bytes at payload.
int exifOrientation(const std::uint8_t* payload, std::size_t size);

// Puts count rows of a stored picture of width x height, four bytes a pixel (rows, rows of width
// pixels, the first of them row firstY counted from the top), where the picture shown upright as
// orientation (1 to 8, as exifOrientation answers; any other value as 1) says has them, in pixels:
// that upright picture, bottom row first, width and height swapped for 5 to 8. Every stored row
// lands whole, so a picture may be put in place a strip of rows at a time, in any order; strips
// of kTurnStripRows rows or more keep the quarter turns' writes in whole cache lines. For the
// other picture decoders of the system too (a TIFF's Orientation tag counts the same way).
constexpr std::uint32_t kTurnStripRows = 16;
void placeTurnedRows(const std::uint8_t* rows, std::uint32_t width, std::uint32_t height, std::uint32_t firstY,
                     std::uint32_t count, int orientation, std::uint8_t* pixels);

// Premultiplies count pixels of straight-alpha R G B A bytes in place, rounded to nearest, as
// every read does: no colour channel exceeds its alpha and opaque pixels keep their values.
// For the other picture decoders of the system.
void premultiply(std::uint8_t* rgba, std::size_t count);

}  // namespace awPictureReader
