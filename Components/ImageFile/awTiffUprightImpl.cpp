#include "awTiffUprightImpl.h"

#include "awPictureReader.h"

#include <tiffio.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

namespace awTiffUpright {

int orientation(TIFF* tif)
{
    std::uint16_t value = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &value);
    return value >= ORIENTATION_TOPLEFT && value <= ORIENTATION_LEFTBOT ? value : ORIENTATION_TOPLEFT;
}

std::string refusal(TIFF* tif)
{
    char why[1024] = {};
    TIFFRGBAImage reader{};
    if (TIFFRGBAImageBegin(&reader, tif, 1, why) == 1) {
        TIFFRGBAImageEnd(&reader);
        return std::string();
    }
    // The library's own words ("Sorry, can not handle image") tell a painter nothing.
    std::uint16_t bits = 0, model = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    const bool known = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &model) == 1;
    const char* name = !known                            ? nullptr
                       : model <= PHOTOMETRIC_MINISBLACK ? "grey"
                       : model == PHOTOMETRIC_RGB        ? "RGB"
                       : model == PHOTOMETRIC_PALETTE    ? "palette"
                       : model == PHOTOMETRIC_SEPARATED  ? "CMYK"
                       : model == PHOTOMETRIC_YCBCR      ? "YCbCr"
                       : model == PHOTOMETRIC_CIELAB     ? "Lab"
                                                         : nullptr;
    char text[128];
    if (name)
        std::snprintf(text, sizeof text, "%u-bit %s pictures are not read", unsigned(bits), name);
    else
        std::snprintf(text, sizeof text, "%u-bit pictures of colour model %u are not read", unsigned(bits),
                      unsigned(model));
    return text;
}

bool read(TIFF* tif, std::uint32_t width, std::uint32_t height, std::uint8_t* pixels)
{
    const int turn = orientation(tif);
    // The mirrors alone (1 to 4) the library does itself, asked for the bottom row first.
    if (!swapsAxes(turn))
        return TIFFReadRGBAImageOriented(tif, width, height, reinterpret_cast<std::uint32_t*>(pixels),
                                         ORIENTATION_BOTLEFT, 1) == 1;
    char why[1024] = {};
    TIFFRGBAImage reader{};
    if (!TIFFRGBAImageOK(tif, why) || !TIFFRGBAImageBegin(&reader, tif, 1, why))
        return false;
    // Asked for the orientation it was stored in, the reader moves no pixel: the stored rows come
    // first row first, and are put in place here. Whole strips or tiles at a time, so that each
    // is decoded once, and at least kTurnStripRows rows.
    reader.req_orientation = reader.orientation;
    std::uint32_t unit = 0;
    if (TIFFIsTiled(tif))
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
    unit = std::clamp<std::uint32_t>(unit, 1, height);
    const std::uint32_t chunk =
        std::min<std::uint64_t>(height, (std::uint64_t(awPictureReader::kTurnStripRows) + unit - 1) / unit * unit);
    std::vector<std::uint8_t> rows;
    try {
        rows.resize(std::size_t(width) * chunk * 4);
    } catch (const std::bad_alloc&) {
        TIFFRGBAImageEnd(&reader);
        return false;
    }
    bool ok = true;
    for (std::uint32_t y = 0; ok && y < height; y += chunk) {
        const std::uint32_t count = std::min(chunk, height - y);
        reader.row_offset = static_cast<int>(y);
        ok = TIFFRGBAImageGet(&reader, reinterpret_cast<std::uint32_t*>(rows.data()), width, count) == 1;
        if (ok)
            awPictureReader::placeTurnedRows(rows.data(), width, height, y, count, turn, pixels);
    }
    TIFFRGBAImageEnd(&reader);
    return ok;
}

} // namespace awTiffUpright
