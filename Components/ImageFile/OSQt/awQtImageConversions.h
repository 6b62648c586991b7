#pragma once
// Conversions between the system's pictures (ilSPMemoryImg: 8 bits, R G B A premultiplied, row 0
// at the bottom) and Qt images, for the clipboard, snapshots and panels.
//
// fromIlSPMemoryImg works on the picture in place, as the exporters expect: unless keepBytes, the
// bytes of every pixel are reordered (alphaFirst first exchanges bytes 1 and 3, then each pixel's
// four bytes are reversed); with flip the rows are turned upside down; the Qt image (premultiplied
// RGBA, 4 x width bytes a row) gets a copy of the bytes. With restore the picture is put back
// exactly as it was given. `scale` sets the device pixel ratio: the image's size in points is the
// pixel size divided by it (rounded).

#include "awReference.h"

#include <QImage>

#include <vector>

class ilSPMemoryImg;

class awQtImageConversions {
public:
    static QImage fromIlSPMemoryImg(ilSPMemoryImg* image, bool keepBytes, bool restore, bool alphaFirst, bool flip);
    static QImage fromIlSPMemoryImg(ilSPMemoryImg* image, float scale, bool keepBytes, bool restore, bool alphaFirst,
                                    bool flip);
    // The picture and, when given, its double-resolution version (device pixel ratio 2), in that
    // order: the representations of one image of the first picture's size in points.
    static std::vector<QImage> fromIlSPMemoryImgHD(ilSPMemoryImg* image, ilSPMemoryImg* image2x, bool keepBytes,
                                                   bool restore, bool alphaFirst, bool flip);
    // The picture's bytes unchanged in an RGBA image of its pixel size (row 0 stays first).
    static QImage toQImage(ilSPMemoryImg* image);
    // A Qt image as a picture: top row first in Qt, bottom row first in the picture; any format is
    // converted to premultiplied RGBA first. Null for a null image or one beyond the canvas limits.
    static aw::Reference<ilSPMemoryImg> toIlSPMemoryImg(const QImage& image);
};
