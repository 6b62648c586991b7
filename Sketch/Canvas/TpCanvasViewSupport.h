#pragma once
// The engine work every canvas view does the same way, with or without a window: making the
// window's layer stack with its frame buffer, making the frame buffer again for a new pixel
// size, damaging the whole canvas for a full redraw, the viewer's redraw block, and the area a
// display pass paints. Main thread only.

#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

class TpCanvasViewBase;
class TpLSVBase;

namespace TpCanvasViewSupport {
// The stack of a new window: one cleared layer, a white canvas and a white frame buffer
// (returned in frameBuffer) of w by h pixels, opaque white background, the opening brush, display
// updates on and an empty undo queue. The stack's handle, or -1 when no slot is free.
int createLayerStack(TpCanvasViewBase* view, int w, int h, aw::Reference<ilSPMemoryImg>& frameBuffer);
// A new frame buffer of w by h pixels handed to the viewer and the engine.
aw::Reference<ilSPMemoryImg> renewFrameBuffer(TpLSVBase& viewer, int handle, int w, int h);
// The current stack's whole canvas marked as changed.
void damageWholeCanvas();
// Sets the viewer's redraw block; the previous setting (false without a viewer).
bool blockRedraw(TpLSVBase* viewer, bool block);
// What a display pass paints of the regions marked: their part inside the view, or the token
// tile (0, 0, 1 x 1) when none is (the engine's token may lie beyond a small view and still asks
// for a paint).
ilTile displayArea(const ilTile& marked, int viewWidth, int viewHeight);
} // namespace TpCanvasViewSupport
