// The TZD reader over any bytes, as a file: the read of the layered picture, the flattened read,
// the size and the metadata. A refused read leaves an empty picture; an accepted one a canvas
// within the limits and layers that lie on the paged-image plane.
//
// An input that starts as a zlib stream does (0x78) is the file itself; any other input is the
// file's inflated bytes, which the harness wraps in a zlib stream first. Mutations of a deflated file mostly
// break the stream, so without this the fuzzer explored zlib's refusals rather than the header
// and the records. (Inflated bytes starting with 0x78 would be a version past 30000: refused
// either way.)

#include "FuzzInputFile.h"
#include "TZD/awTzdFileIO.h"
#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Small canvases: the reader applies the limits it is given, so with these an input costs at
// most a few tens of kilobytes of pixels (a header's canvas is allocated before its composite is
// found cut short) and the fuzzer explores the records instead of allocating.
constexpr int kFuzzSide = 64;
constexpr int kFuzzArea = 64 * 64;

bool tzdWithinLimits(long long w, long long h)
{
    return w >= 1 && h >= 1 && w <= kFuzzSide && h <= kFuzzSide && w * h <= kFuzzArea;
}

// bytes as a zlib stream of stored blocks: deflating would cost the harness more than the reader
// costs (a deflater's state is a quarter of a megabyte), and the reader inflates stored blocks
// through the same calls.
std::vector<std::uint8_t> storedZlib(const std::uint8_t* bytes, std::size_t n)
{
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::uint32_t a = 1, b = 0;
    std::size_t at = 0;
    do {
        const std::size_t take = n - at < 65535 ? n - at : 65535;
        const auto len = static_cast<std::uint16_t>(take), nlen = static_cast<std::uint16_t>(~len);
        out.push_back(at + take == n ? 1 : 0); // the last block or not, stored
        for (const std::uint16_t half : {len, nlen}) {
            out.push_back(static_cast<std::uint8_t>(half));
            out.push_back(static_cast<std::uint8_t>(half >> 8));
        }
        for (std::size_t i = 0; i < take; ++i) {
            out.push_back(bytes[at + i]);
            a = (a + bytes[at + i]) % 65521;
            b = (b + a) % 65521;
        }
        at += take;
    } while (at < n);
    for (const std::uint32_t word : {b, a}) // Adler-32, big-endian
        for (int shift : {8, 0})
            out.push_back(static_cast<std::uint8_t>(word >> shift));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    awPictureReadLimits limits;
    limits.canvasCheck = [](std::int32_t w, std::int32_t h) { return tzdWithinLimits(w, h); };
    awPictureReadLimits::sSetProcess(limits);
    std::vector<std::uint8_t> stream;
    if (size > 0 && data[0] != 0x78) {
        stream = storedZlib(data, size);
        data = stream.data();
        size = stream.size();
    }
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
