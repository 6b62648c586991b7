#pragma once
// IFF images (tiled images in chunk files) as in-memory pictures. The chunk library keeps its
// state process-wide, so each call holds one lock for its whole length: any thread may call.

#include "awReference.h"

#include <string>

class ilSPMemoryImg;
namespace awOS {
class Filename;
}

class awIFFUtils {
public:
    // The header's width and height; false when the file is not a readable IFF image.
    static bool getImageSize(const awOS::Filename& filename, int& width, int& height);
    // The picture (8 bits, R G B A premultiplied, row 0 = the file's first row), or null when the
    // file cannot be read whole; why (when given) then receives the cause ("it is not an IFF
    // image", "row 3 cannot be decoded", the system's reason) and is emptied otherwise.
    static aw::Reference<ilSPMemoryImg> openImg(const awOS::Filename& filename, std::string* why = nullptr);
};
