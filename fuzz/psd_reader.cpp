// The PSD reader over any bytes, as a file: the parse, every channel and the merged image through
// the library, the read of the layered picture (with its layer groups), the flattened read and the
// size question. A refused read leaves an empty picture and tells nothing left out; an accepted one
// a canvas within the limits.

#include "FuzzInputFile.h"
#include "PSD/awPhotoshopFileImporter.h"
#include "PSD/libPSD.h"
#include "awFileMetadata.h"
#include "awLayeredPicture.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace vrnh::libPSD;

namespace {

// Decodes stop at this many bytes a plane, so that a header's claim costs no more than that.
constexpr std::int64_t kPlaneCap = 1 << 22;

bool withinLimits(long long w, long long h)
{
    return w >= 1 && h >= 1 && w <= 30000 && h <= 30000 && w * h <= 40960000;
}

void decodeAll(const char* path)
{
    PSDFile* file = PSDOpen(path, false);
    if (!file)
        return;
    if (PSDGetLastError(file) == kPSDNoError) {
        const PSDFileMeta* meta = PSDGetFileMeta(file);
        std::vector<std::uint8_t> plane;
        for (unsigned i = 0; i < meta->layerCount; ++i) {
            const PSDLayerMeta* record = PSDGetLayerMeta(file, i);
            if (!record || record->width() < 0 || record->height() < 0)
                __builtin_trap();
            const std::int64_t pixels = record->pixelCount();
            if (pixels < 1 || pixels > kPlaneCap)
                continue;
            const std::int64_t bytes = pixels * (meta->depth == 16 ? 2 : 1);
            plane.assign(static_cast<std::size_t>(bytes), 0);
            for (unsigned c = 0; c < record->channels.size(); ++c)
                (void)PSDReadChannelImageData(file, i, c, plane.data(), plane.size());
        }
        const std::uint64_t composite = std::uint64_t(meta->rows) * meta->columns;
        if (meta->rows <= kPlaneCap && meta->columns <= kPlaneCap && composite >= 1 && composite <= kPlaneCap) {
            plane.assign(static_cast<std::size_t>(composite) * 3, 0);
            (void)PSDReadCompositeImageData(file, meta->columns, meta->rows, plane.data(), plane.size());
        }
    }
    PSDClose(file);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FuzzInputFile input("fuzzPsd", data, size);
    if (!input.ok())
        return 0;
    decodeAll(input.path().c_str());

    const awOS::Filename file(awString::IString(input.path().c_str(), awString::eUTF8));
    awPhotoshopFileImporter importer;
    awLayeredPicture picture;
    awFileMetadata metadata;
    const awUtil::Error error = importer.readPicture(file, picture, &metadata, nullptr);
    if (error.failed() ? !picture.layers.empty() || !importer.leftOut().empty()
                       : !withinLimits(picture.width, picture.height) || picture.layers.empty())
        __builtin_trap();
    metadata.FreeData();

    awString::CString type;
    aw::Reference<ilSPMemoryImg> flat = importer.readFlattenedImage(file, type, nullptr);
    if (flat && (!withinLimits(flat->getWidth(), flat->getHeight()) || !flat->getDataPtr()))
        __builtin_trap();
    int width = -1, height = -1;
    importer.getPSDImageSize(file, width, height);
    if ((width != -1 || height != -1) && !withinLimits(width, height))
        __builtin_trap();
    return 0;
}
