// The TZD reader over any bytes, as a file: the read of the layered picture, the flattened read,
// the size and the metadata. A refused read leaves an empty picture; an accepted one a canvas
// within the limits and layers that lie on the paged-image plane.

#include "FuzzInputFile.h"
#include "TZD/awTzdFileIO.h"
#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>

namespace {

// Small canvases: the reader applies the limits it is given, so with these an input costs at
// most a few hundred kilobytes of pixels and the fuzzer explores the records instead of
// inflating megabytes.
constexpr int kFuzzSide = 256;
constexpr int kFuzzArea = 256 * 256;

bool tzdWithinLimits(long long w, long long h)
{
    return w >= 1 && h >= 1 && w <= kFuzzSide && h <= kFuzzSide && w * h <= kFuzzArea;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    awPictureReadLimits limits;
    limits.canvasCheck = [](std::int32_t w, std::int32_t h) { return tzdWithinLimits(w, h); };
    awPictureReadLimits::sSetProcess(limits);
    const FuzzInputFile input("fuzzTzd", data, size);
    if (!input.ok())
        return 0;
    const awOS::Filename file(awString::IString(input.path().c_str(), awString::eUTF8));

    awTzdFileIO format;
    awLayeredPicture picture;
    const awUtil::Error error = format.readPicture(file, picture, limits);
    if (error.failed() && (!picture.layers.empty() || picture.width != 0))
        __builtin_trap(); // a refused file leaves nothing
    if (error.ok()) {
        if (!tzdWithinLimits(picture.width, picture.height) || picture.composite)
            __builtin_trap();
        for (const awPictureLayer& layer : picture.layers) {
            const ilTile bounds = layer.contentBounds();
            if (layer.pixels && (bounds.nx < 1 || bounds.ny < 1 || !tzdWithinLimits(bounds.nx, bounds.ny)))
                __builtin_trap();
        }
    }

    awString::CString type;
    aw::Reference<ilSPMemoryImg> flat = format.readFlattenedImage(file, type, nullptr);
    if (flat && (!tzdWithinLimits(flat->getWidth(), flat->getHeight()) || !flat->getDataPtr()))
        __builtin_trap();
    int width = -1, height = -1;
    if (format.getFlattenedImageSize(file, width, height) && !tzdWithinLimits(width, height))
        __builtin_trap();
    awFileMetadata metadata;
    if (format.getFileMetadata(file, metadata) &&
        (!tzdWithinLimits(metadata.width, metadata.height) || metadata.layerCount < 0))
        __builtin_trap();
    metadata.FreeData();
    return 0;
}
