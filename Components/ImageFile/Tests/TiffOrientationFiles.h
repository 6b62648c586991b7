#pragma once
// TIFF pictures stored turned or mirrored with the Orientation tag that shows them upright
// (testdata/ImageFile/orient, made with ImageMagick), and their reads through every reader of a
// plain TIFF picture, with the size each tells before the picture is opened.

#include "awReference.h"
#include "awTestImageCompare.h"
#include "ilSPMemoryImg.h"

#include <string>
#include <vector>

namespace tiffOrientation {

// One way of storing the picture: "<name>-<orientation>.tif" for orientations 1 to 8.
struct Layout {
    const char* name;
    bool flat;    // the flattened format reads it too (8 bits a sample, one plane)
    bool opaque;  // stored without alpha
};
const std::vector<Layout>& layouts();
std::string fixture(const std::string& name);
std::string path(const Layout& layout, int orientation);

// The picture every fixture shows: orient/upright.png (37 x 21, not square, so that a side left
// unswapped shows), top row first, colour premultiplied as libtiff's RGBA reader does it, rounded
// to nearest; opaque for the layouts without alpha.
awTest::RgbaPicture upright(bool opaque);
// The stored resolution, pixels per inch: x 300, y 150; x and y of the picture shown upright
// swap for orientations 5 to 8.
constexpr double kStoredX = 300.0, kStoredY = 150.0;

struct Read {
    std::string reader;                  // "layered" or "flat"
    bool sized = false;                  // the size read before opening
    int width = 0, height = 0;           //   and what it said
    std::string error;                   // why the read failed; empty when it did not
    aw::Reference<ilSPMemoryImg> image;  // the picture opened
    int canvasWidth = 0, canvasHeight = 0;
    double xResolution = 0.0, yResolution = 0.0;
};
// The file through the layered format's one-picture read (always) and the flattened format's
// (when flat).
std::vector<Read> readThroughEach(const std::string& path, bool flat);

// The opened picture as a view for awTest::rgbaEqual (rows bottom first).
awTest::RgbaView view(ilSPMemoryImg& image);

// The bytes of a classic little-endian TIFF with its first directory's Orientation entry holding
// value, or given the unused tag number 275 in its place (absent, the directory still sorted).
// Empty when the file has no such entry.
std::string withOrientation(const std::string& bytes, int value, bool absent = false);

} // namespace tiffOrientation
