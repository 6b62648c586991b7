// The single-picture decoders of the flattened format (PNG of any depth, JPEG, GIF, BMP run-length
// coded too, plain and JPEG-compressed TIFF) over any bytes, and the size read from a picture's header. A refused file leaves no
// picture; an accepted one comes back within the canvas limits, four 8-bit channels; PNG, JPEG,
// GIF and BMP colour premultiplied (no channel above alpha; a TIFF that says its alpha is
// associated is taken at its word, and the format mends it after the decode). A TIFF opened comes
// at the size its header told.

#include "FlatPictureCodecsImpl.h"
#include "FuzzInputFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void checkDecoded(bool ok, const FlatPictureCodecs::Decoded& decoded, bool premultiplied)
{
    if (!ok) {
        if (decoded.image)
            __builtin_trap();
        return;
    }
    ilSPMemoryImg* image = decoded.image.get();
    if (!image || image->getNumChans() != 4 || image->getDataType() != ilUChar || image->getZsize() != 1)
        __builtin_trap();
    const long long width = image->getXsize(), height = image->getYsize();
    if (!FlatPictureCodecs::sizeAllowed(width, height))
        __builtin_trap();
    if (!(decoded.xPerInch > 0.0) || !(decoded.yPerInch > 0.0))
        __builtin_trap();
    if (!premultiplied)
        return;
    const auto* pixel = static_cast<const std::uint8_t*>(image->getDataPtr());
    for (long long i = 0; i < width * height; ++i, pixel += 4)
        if (pixel[0] > pixel[3] || pixel[1] > pixel[3] || pixel[2] > pixel[3])
            __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace FlatPictureCodecs;
    const std::vector<std::uint8_t> bytes(data, data + size);
    const Kind kind = sniff(data, size);
    if (kind == Kind::ePNG || kind == Kind::eJPEG) {
        Decoded decoded;
        checkDecoded(decodePngOrJpeg(bytes, "fuzz", decoded), decoded, true);
    } else if (kind == Kind::eGIF) {
        Decoded decoded;
        checkDecoded(decodeGif(bytes, decoded), decoded, true);
    } else if (kind == Kind::eBMP) {
        Decoded decoded;
        checkDecoded(decodeBmp(bytes, decoded), decoded, true);
    }

    // The TIFF decoder and the header reads go through a file.
    const FuzzInputFile file("fuzzFlatPicture", data, size);
    if (file.ok()) {
        int width = -1, height = -1;
        const bool sized = readDimension(file.path(), width, height);
        if (sized && (width < 1 || height < 1))
            __builtin_trap();
        if (kind == Kind::eTIFF) {
            Decoded decoded;
            const bool ok = decodeTiff(file.path(), decoded);
            checkDecoded(ok, decoded, false);
            // The size told before opening is the opened picture's (turned as its orientation says).
            if (ok && (!sized || width != decoded.image->getXsize() || height != decoded.image->getYsize()))
                __builtin_trap();
        }
    }
    return 0;
}
