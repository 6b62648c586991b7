// Pen sketches made of any bytes, painted: the first byte picks a packet (WPI) or InkML (WAC)
// file, the rest is the file, which the importer draws onto a 64 by 48 canvas through the brush
// engine on its fake host. Whatever the points hold (huge, equal, one alone), the stack that was
// current stays current, the answer is the canvas's size for a file read whole (nothing, with the
// cause, for one that is not), and no more layers are added than the sketch has pen layers.

#include "FakePaintHost.h"
#include "FuzzInputFile.h"
#include "LayerStack.h"
#include "PaintManager.h"
#include "PenSketch/VuvaInkML.h"
#include "PenSketch/VuvaWpi.h"
#include "PenSketch/awTarvexImporter.h"
#include "ViewerParms.h"
#include "awOSFilename.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

void penFuzzSetUp()
{
    static const bool ready = [] {
        Vuva::Logger::_level = -1; // the log would only slow the run down
        FakePaintHost::sInstall().setDefaultViewerSize(64, 48);
        PaintCore.InitPaintManager();
        return true;
    }();
    (void)ready;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    penFuzzSetUp();
    const bool inkml = (data[0] & 1) != 0;
    FuzzInputFile input(inkml ? "vq-fuzz-pen-wac-" : "vq-fuzz-pen-wpi-", data + 1, size - 1);
    if (!input.ok())
        return 0;
    const awOS::Filename file(awString::IString(input.path().c_str(), awString::eUTF8));

    // The pen layers the reader finds: the most engine layers the import may add.
    std::size_t penLayers = 0;
    bool readable = false;
    if (inkml) {
        Vuva::DocumentReader reader(input.path().c_str());
        readable = reader.readDocFromFile();
        if (readable)
            penLayers = reader.document()->elements.size();
    } else {
        Vuva::WpiParser parser(input.path().c_str());
        readable = parser.document()->loaded.value;
        if (readable)
            penLayers = parser.document()->elements.size();
    }

    const bool undo = PaintCore.SuspendUndo(true);
    const int slot = PaintCore.AddLayerStack(ViewerParms());
    LayerStack* stack = PaintCore.GetLayerStack(slot);
    if (!stack)
        __builtin_trap();
    PaintCore.SetCurrentLayerStack(slot);
    stack->AddLayer(nullptr, nullptr, false, false, false, false, 0, -2, false, 0, 0, false);
    awString::CString kind(inkml ? "WAC" : "WPI");
    std::string failure;
    const ilSize answer = awTarvexImporter().openTarvexFile(file, slot, kind, 1.0f, 0.0f, &failure);
    // A file read whole answers the canvas; one that is not answers nothing and says why.
    const bool drawn = answer.x == 64 && answer.y == 48;
    if (drawn != readable || failure.empty() != readable || (!drawn && (answer.x != 0 || answer.y != 0)) ||
        PaintCore.GetCurrentLayerStack() != slot)
        __builtin_trap();
    const int layers = PaintCore.GetLayerCount(slot);
    if (layers < 1 || static_cast<std::size_t>(layers) > std::max<std::size_t>(penLayers, 1))
        __builtin_trap();

    void* viewer = PaintCore.GetViewer(slot);
    PaintCore.DeleteLayerStack(slot);
    FakePaintHost::sGet().table().UnReferenceViewer(viewer);
    PaintCore.SuspendUndo(undo);
    return 0;
}
