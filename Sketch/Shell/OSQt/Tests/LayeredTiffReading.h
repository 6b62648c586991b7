#pragma once
// The program's layered TIFF files read back with libtiff, for the end-to-end tests: each main
// directory with its sub-directories (thumbnail and layers) and its attribute text, and a layer
// laid on its canvas.

#include "awTestImageCompare.h"

#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace layeredtiff {

struct TiffDirectory {
    uint32_t width = 0, height = 0, subfile = 0;
    std::string software, pageName, model;
    float x = 0, y = 0;        // the position tags: a layer's place on the canvas
    bool bottomUp = false;     // the first row stored is the bottom one
    std::string attributes;    // the private attribute text (tag 50784); empty when absent
    std::vector<uint8_t> rgba; // the pixels in stored order, four bytes each; empty when unreadable

    awTest::RgbaView view() const
    {
        return awTest::RgbaView{rgba.data(), int(width), int(height), 4 * std::ptrdiff_t(width), bottomUp};
    }
};

inline std::string textField(TIFF* tif, uint32_t tag)
{
    char* text = nullptr;
    return TIFFGetField(tif, tag, &text) && text ? std::string(text) : std::string();
}

// An ASCII tag the library does not know: read as the anonymous field it makes of it (a count
// passed with the text), or as a plain text when a tag extender registered it.
inline std::string privateTextField(TIFF* tif, uint32_t tag)
{
    const TIFFField* field = TIFFFindField(tif, tag, TIFF_ANY);
    if (field == nullptr || TIFFFieldDataType(field) != TIFF_ASCII)
        return {};
    char* text = nullptr;
    if (!TIFFFieldPassCount(field))
        return TIFFGetField(tif, tag, &text) && text ? std::string(text) : std::string();
    if (TIFFFieldReadCount(field) == TIFF_VARIABLE2) {
        uint32_t count = 0;
        if (!TIFFGetField(tif, tag, &count, &text) || text == nullptr)
            return {};
        return std::string(text, strnlen(text, count));
    }
    uint16_t count = 0;
    if (!TIFFGetField(tif, tag, &count, &text) || text == nullptr)
        return {};
    return std::string(text, strnlen(text, count));
}

// The pixels of an 8-bit directory of three or four samples, expanded to RGBA.
inline std::vector<uint8_t> readPixels(TIFF* tif, uint32_t width, uint32_t height)
{
    uint16_t bits = 0, samples = 0, planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    if (bits != 8 || (samples != 3 && samples != 4) || planar != PLANARCONFIG_CONTIG || width == 0)
        return {};
    std::vector<uint8_t> row(TIFFScanlineSize(tif));
    if (row.size() < size_t(width) * samples)
        return {};
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 255);
    for (uint32_t r = 0; r < height; ++r) {
        if (TIFFReadScanline(tif, row.data(), r, 0) < 0)
            return {};
        for (uint32_t c = 0; c < width; ++c)
            for (uint16_t k = 0; k < samples; ++k)
                rgba[(size_t(r) * width + c) * 4 + k] = row[size_t(c) * samples + k];
    }
    return rgba;
}

inline TiffDirectory readFields(TIFF* tif, bool withPixels)
{
    TiffDirectory d;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &d.width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &d.height);
    TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &d.subfile);
    d.software = textField(tif, TIFFTAG_SOFTWARE);
    d.pageName = textField(tif, TIFFTAG_PAGENAME);
    d.model = textField(tif, TIFFTAG_MODEL);
    d.attributes = privateTextField(tif, 50784);
    TIFFGetField(tif, TIFFTAG_XPOSITION, &d.x);
    TIFFGetField(tif, TIFFTAG_YPOSITION, &d.y);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
    d.bottomUp = orientation == ORIENTATION_BOTLEFT;
    if (withPixels)
        d.rgba = readPixels(tif, d.width, d.height);
    return d;
}

// The main directories, each followed by its sub-directories (thumbnail and layers).
inline std::vector<TiffDirectory> readDirectories(const std::string& path, bool withPixels = false)
{
    std::vector<TiffDirectory> dirs;
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return dirs;
    for (tdir_t main = 0; TIFFSetDirectory(tif, main); ++main) {
        dirs.push_back(readFields(tif, withPixels));
        uint16_t count = 0;
        uint64_t* offsets = nullptr;
        std::vector<uint64_t> subs;
        if (TIFFGetField(tif, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
            subs.assign(offsets, offsets + count);
        for (uint64_t offset : subs)
            if (TIFFSetSubDirectory(tif, offset))
                dirs.push_back(readFields(tif, withPixels));
    }
    TIFFClose(tif);
    return dirs;
}

// A layer directory laid on a transparent canvas of the composite's size at its position (rows
// counted from the bottom, as the layer's own rows are stored), so that a reference shows the
// layer where it is in the drawing. Layer strips hold each pixel blue first (the format's own
// order, under RGB tags): the canvas gets the drawing's red, green, blue, alpha.
inline TiffDirectory onCanvas(const TiffDirectory& layer, uint32_t width, uint32_t height)
{
    TiffDirectory canvas;
    canvas.width = width;
    canvas.height = height;
    canvas.bottomUp = true;
    canvas.rgba.assign(size_t(width) * height * 4, 0);
    const int x0 = int(layer.x), y0 = int(layer.y);
    for (uint32_t r = 0; r < layer.height; ++r) {
        // The layer row r counted from the bottom of the layer.
        const uint32_t stored = layer.bottomUp ? r : layer.height - 1 - r;
        const int y = y0 + int(r);
        if (y < 0 || y >= int(height))
            continue;
        for (uint32_t c = 0; c < layer.width; ++c) {
            const int x = x0 + int(c);
            if (x < 0 || x >= int(width))
                continue;
            const uint8_t* from = &layer.rgba[(size_t(stored) * layer.width + c) * 4];
            uint8_t* to = &canvas.rgba[(size_t(y) * width + x) * 4];
            to[0] = from[2];
            to[1] = from[1];
            to[2] = from[0];
            to[3] = from[3];
        }
    }
    return canvas;
}

} // namespace layeredtiff
