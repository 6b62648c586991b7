// The TZD reader over any bytes, as a file: the open into a canvas, the flattened read, the size
// and the metadata. A refused open loads nothing, answers a size of 0 and leaves the stack's
// layers as they were; an accepted one a canvas within the limits. The stack that was current
// before each open is current after it.

#include "FuzzInputFile.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "TZD/awTzdFileIO.h"
#include "ViewerParms.h"
#include "awFileMetadata.h"
#include "awOSFilename.h"
#include "ilSPMemoryImg.h"

#include <cstddef>
#include <cstdint>

namespace {

// Small canvases: the reader applies the engine's limits, whatever they are, so with these an
// input costs at most a few hundred kilobytes of pixels and the fuzzer explores the records
// instead of inflating megabytes.
constexpr int kFuzzSide = 256;
constexpr int kFuzzArea = 256 * 256;

bool tzdWithinLimits(long long w, long long h)
{
    return w >= 1 && h >= 1 && w <= kFuzzSide && h <= kFuzzSide && w * h <= kFuzzArea;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    PaintCore.SetCanvasLimits(kFuzzSide, kFuzzArea);
    const FuzzInputFile input("fuzzTzd", data, size);
    if (!input.ok())
        return 0;
    const awOS::Filename file(awString::IString(input.path().c_str(), awString::eUTF8));
    const bool undo = PaintCore.SuspendUndo(true);
    ViewerParms parms;
    const int previous = PaintCore.AddLayerStack(parms);
    const int slot = PaintCore.AddLayerStack(parms);
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    if (!stack)
        __builtin_trap();
    PaintCore.AddLayer(nullptr, nullptr, false, true, false, slot, false, 0, 0, -2, true, false, true);
    void* kept = PaintCore.GetLayerHandle(1, slot);
    PaintCore.SetCurrentLayerStack(previous);

    awTzdFileIO format;
    bool loaded = false;
    ilSize canvas(7, 7, 1, 4);
    if (format.open(file, slot, loaded, canvas, nullptr, nullptr))
        __builtin_trap(); // the layers are the document: never a picture
    if (PaintCore.GetCurrentLayerStack() != previous)
        __builtin_trap();
    if (loaded != (canvas.x > 0) || (loaded && !tzdWithinLimits(canvas.x, canvas.y)))
        __builtin_trap();
    if (!loaded && (stack->GetLayerCount() != 1 || PaintCore.GetLayerHandle(1, slot) != kept))
        __builtin_trap(); // a refused file leaves the stack whole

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

    PaintCore.DeleteLayerStack(slot);
    PaintCore.DeleteLayerStack(previous);
    PaintCore.SuspendUndo(undo);
    return 0;
}
