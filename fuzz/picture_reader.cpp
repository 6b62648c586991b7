// The picture reader (PNG and JPEG) over any bytes: a damaged file is refused with an error, and
// an accepted one always comes back in the layout every caller relies on, within the canvas
// limits, with colour premultiplied (no channel above alpha). The same bytes are also taken as the
// payload of an Exif segment: its orientation is always one of the eight, read within the bytes.

#include "awPictureReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int orientation = awPictureReader::exifOrientation(data, size);
    if (orientation < 1 || orientation > 8)
        __builtin_trap();
    aw::Reference<ilSPMemoryImg> image;
    awPictureReader::Resolution resolution;
    const awUtil::Error read = awPictureReader::readMemory(data, size, awString::IString(L"fuzz"), image, &resolution);
    if (read.failed()) {
        if (image)
            __builtin_trap(); // a failed read leaves the reference as it was: empty
        return 0;
    }
    if (!image || image->getNumChans() != 4 || image->getDataType() != ilUChar || image->getZsize() != 1)
        __builtin_trap();
    const long long width = image->getXsize(), height = image->getYsize();
    if (width < 1 || height < 1 || width > 30000 || height > 30000 || width * height > 40960000)
        __builtin_trap();
    if (!(resolution.x > 0.0) || !(resolution.y > 0.0))
        __builtin_trap();
    const auto* pixel = static_cast<const std::uint8_t*>(image->getDataPtr());
    for (long long i = 0; i < width * height; ++i, pixel += 4)
        if (pixel[0] > pixel[3] || pixel[1] > pixel[3] || pixel[2] > pixel[3])
            __builtin_trap();
    return 0;
}
