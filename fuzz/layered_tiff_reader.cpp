// The layered TIFF reader over any bytes, as a file: the read of the layered picture, the read of
// the flattened picture alone, and the metadata read. A refused file leaves an empty picture; an
// accepted one gives a canvas within the limits with either layers or a flattened picture of its
// size. The text-layer block decoder gets the bytes too.

#include "FuzzInputFile.h"
#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awLayeredTiffIO.h"
#include "awLayeredTiffLayout.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool withinLimits(long long w, long long h)
{
    return w >= 1 && h >= 1 && w <= 30000 && h <= 30000 && w * h <= 40960000;
}

// A picture as a read leaves it: empty after a refusal; after a read, a canvas within the limits
// and either layers or a flattened picture of the canvas's size with pixels.
bool wellFormed(const awUtil::Error& error, const awLayeredPicture& picture)
{
    if (error.failed())
        return picture.layers.empty() && !picture.composite;
    if (!withinLimits(picture.width, picture.height))
        return false;
    if (picture.composite)
        return picture.layers.empty() && picture.composite->getDataPtr() &&
               picture.composite->getWidth() == picture.width && picture.composite->getHeight() == picture.height;
    return !picture.layers.empty() && picture.currentLayer < static_cast<std::int32_t>(picture.layers.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    awLayeredTiffLayout::TextBlock block;
    (void)awLayeredTiffLayout::decodeTextBlock(data, size, block);

    const FuzzInputFile input("fuzzLayeredTiff", data, size);
    if (input.ok()) {
        const awOS::Filename file(awString::IString(input.path().c_str(), awString::eUTF8));
        awLayeredTiffIO* tiff = awLayeredTiffIO::Instance_();

        awLayeredPicture layered;
        const awUtil::Error layers = tiff->readPicture(file, layered, true, nullptr, nullptr);
        if (!wellFormed(layers, layered))
            __builtin_trap();

        awLayeredPicture flat;
        const awUtil::Error picture = tiff->readPicture(file, flat, false, nullptr, nullptr);
        if (!wellFormed(picture, flat) || (picture.ok() && !flat.composite))
            __builtin_trap();

        awFileMetadata metadata;
        if (tiff->getFileMetadata(file, metadata) && metadata.layerCount < 0)
            __builtin_trap();
        metadata.FreeData();
    }
    return 0;
}
