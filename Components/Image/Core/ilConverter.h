#pragma once
// One side of a pixel transfer: a buffer (or one constant pixel) with its element type,
// channel order, channels, its box in image coordinates, optional mirrors, an exchange of x and
// y, a clip box and, on a source, a box of the destination to leave alone. Assigning a source
// converter to a destination converter converts the source into the destination over the part
// of the image both describe, by value (never scaled: 255 as unsigned char becomes 255.0 as
// float, float 1.9 becomes 1). A converter does not own its buffer and costs no allocation.
//
//     ilConverter image(pixels, ilUChar, ilInterleaved, 4, nullptr, w, h, 1, 0, 0, 0, 0);
//     ilConverter buffer(out, ilFloat, ilSeparate, 4, nullptr, bw, bh, 1, bx, by, 0, 0);
//     buffer = image;   // reads the part of the image inside the buffer's box

#include "ilTypes.h"

#include <cstddef>
#include <cstdint>

class ilPixel;

class ilConverter {
public:
    // A buffer converter over data holding the box (x, y, z, nx, ny, nz) of image pixels;
    // buffer channel i holds image channel list[i], or i + offset without a list. The order is
    // taken as separate when channels is below 2.
    ilConverter(void* data, ilType type, ilOrder order, int channels, const int* list, int nx, int ny, int nz, int x,
                int y, int z, int offset);
    // A constant source: value repeated everywhere (value must outlive the converter). The
    // excluded box is the part of the destination the transfer leaves alone (none when null).
    explicit ilConverter(ilPixel& value, const ilTile* excluded = nullptr, const int* list = nullptr, int offset = 0);
    ilConverter(const ilConverter&) = default;

    // Converts source into this converter's buffer (see the class comment). Not a copy: both
    // converters keep their own descriptions. source is not changed.
    ilConverter& operator=(ilConverter& source);
    void convertFrom(ilConverter& source) { *this = source; }

    // Recomputes the strides from the extent, order, channel count, mirrors and transposition.
    void resetStrides();
    // Limits the converter's effective box to its extent intersected with clipBox.
    void setClip(const ilTile& clipBox);
    // Mirrors (ilXFlip, ilYFlip) and exchange of x and y (the buffer's rows run along the
    // image's y axis); the strides are recomputed.
    void setFlip(ilFlip flip, int transposed);

    // The box this converter covers: the extent, intersected with the clip box when clipping.
    ilTile effectiveBox() const;
    // The image channel held by buffer channel i.
    int imageChannel(int i) const { return chanList ? chanList[i] : i + choff; }
    // The buffer channel that holds image channel k, or -1.
    int findChannel(int k) const;
    // Element offset of image pixel (px, py, pz), channel 0, from the start of the buffer
    // (bit index for bit data); 0 for a constant.
    std::ptrdiff_t elementOffset(int px, int py, int pz) const;

    // The record, public as the transfer code of every image kind fills and reads it.
    void* data;             // the buffer; for a constant, the pixel's value buffer
    ilTile extent;          // the buffer's box in image coordinates
    std::int32_t xStride, yStride, zStride; // in elements, negative when mirrored
    std::int32_t choff;     // without a list, buffer channel i is image channel i + choff
    std::int32_t chanStride;
    std::int32_t channels;
    ilTile clip;
    ilType type;
    ilOrder order;
    const std::int32_t* chanList; // not owned, may be null
    std::int32_t doClip, mirrorX, mirrorY, transposed;
    ilTile excluded;        // on a source: the part of the destination to leave alone
    std::int32_t isConst;
};
