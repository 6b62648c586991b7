// The layered TIFF reader over any bytes, as a file: the read into a canvas, the read of the
// flattened picture alone, and the metadata read. A refused file leaves the canvas as it was (not
// a TIFF) or with one empty layer; an accepted one gives a document within the canvas limits, and
// a flattened picture with pixels of its size. The text-layer block decoder gets the bytes too.

#include "FuzzInputFile.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "ViewerParms.h"
#include "awFileMetadata.h"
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

bool withinLimits(ilSPMemoryImg* image)
{
    const long long w = image->getWidth(), h = image->getHeight();
    return w >= 1 && h >= 1 && w <= 30000 && h <= 30000 && w * h <= 40960000;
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
        const bool undo = PaintCore.SuspendUndo(true);
        ViewerParms parms;
        const int slot = PaintCore.AddLayerStack(parms);
        LayerStack* stack = PaintCore.GetLayerStack(slot);
        if (!stack)
            __builtin_trap();
        stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
        stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);

        bool loaded = false;
        aw::Reference<ilSPMemoryImg> picture = tiff->openTiffImg(file, slot, loaded, nullptr, nullptr);
        if (picture) {
            if (!withinLimits(picture.get()) || (loaded && stack->GetLayerCount() < 1))
                __builtin_trap();
            if (!loaded && (stack->GetLayerCount() != 2 || !picture->getDataPtr()))
                __builtin_trap();
        } else if (loaded || (stack->GetLayerCount() != 1 && stack->GetLayerCount() != 2)) {
            __builtin_trap();
        }

        bool flatLoaded = true;
        aw::Reference<ilSPMemoryImg> flat = tiff->openTiffImg(file, -1, flatLoaded, nullptr, nullptr);
        if (flatLoaded || (flat && (!withinLimits(flat.get()) || !flat->getDataPtr())))
            __builtin_trap();

        awFileMetadata metadata;
        if (tiff->getFileMetadata(file, metadata) && metadata.layerCount < 0)
            __builtin_trap();
        metadata.FreeData();

        PaintCore.DeleteLayerStack(slot);
        PaintCore.SuspendUndo(undo);
    }
    return 0;
}
