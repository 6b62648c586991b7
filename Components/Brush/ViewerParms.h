#pragma once
// The record with which the engine asks its host for a viewer of a layer stack and later hands
// it new settings. The engine never looks inside: it passes the record to the host unchanged
// (PntHostCallbacks::AllocateViewer, SetViewerParms) and reaches the viewer image only through
// the host (GetViewerImage). The host's viewer keeps its own copy.

#include "awReference.h"
#include "ilSPMemoryImg.h"

struct ViewerParms {
    // Set by the canvas view when it redraws everything; the viewer clears it after each paint.
    bool fullRedraw = false;
    // Passed by the viewer to the engine's update-image call as its second argument.
    bool updateImage = true;
    // The frame buffer the engine composites the layer stack into (the canvas's size).
    aw::Reference<ilSPMemoryImg> viewerImage;
    // The view's pixels: its bounds are the screen bounds, its memory the virtual frame buffer.
    aw::Reference<ilSPMemoryImg> screenImage;
    // The platform view that shows the canvas; opaque to everyone but the host.
    void* view = nullptr;
};
