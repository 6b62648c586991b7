#pragma once
// The door between the file formats' entry points that take an engine layer stack (a paint
// manager slot; -2 the current stack) and the engine. The formats read and write layered
// pictures; their stack entry points (open and save of the format interface, the manager's
// stack flows) turn a stack into a picture and back through this port, and pen sketches are
// painted through its stroke painters. The engine installs its port when it starts
// (awPictureStackAdapter in PaintCore); until one is installed the port answers as a process
// without layer stacks: no stack in any slot, nothing loaded, no painter, the default limits.
//
// Main thread, or the one background worker while the main thread waits, like every engine call.

#include "awLayeredPicture.h"
#include "awStrokePainter.h"

#include <memory>

class awPictureStackPort {
public:
    // How the layers of a picture join a stack.
    enum class LoadStyle {
        // Each layer joins as the file describes it, its stored flag word included (the stack's own
        // recomputation of the word is overridden), its image taken as it is; no undo record is
        // made. The current layer is the picture's, clamped to the layers.
        eStoredLayers,
        // Each layer is added as the engine adds a new layer (a copy of its pixels that shares
        // pages, the new-layer flag word), then given the picture's attributes, with undo records
        // and the per-layer composites suspended until the last layer is in; the slot is the
        // current stack meanwhile. The current layer is the picture's (index + 1 in the engine's
        // numbering, so none gives 0), with a redraw.
        eNewLayers,
        // As eNewLayers for a format that keeps no colour labels and no current layer (TZD): no
        // colour label is given, the top layer becomes current (redrawn and made current again
        // even when it already was), and a picture without layers leaves the stack's layers as
        // they were.
        eNewLayersTopCurrent,
    };

    virtual ~awPictureStackPort() = default;

    // Whether the slot names a stack.
    virtual bool hasStack(int slot) = 0;
    // The stack's layers bottom up (masks and stencils included, marked by their kind) and its
    // offset, background, free text and current layer. The size is the composite's when one is
    // given (which the picture then holds), else the stack's canvas. Each paged layer image is
    // first allowed to shrink its bounds to its content, so contentBounds() is what the layer
    // holds. An empty picture (holding the composite) for a slot without a stack.
    virtual awLayeredPicture fromStack(int slot, ilSPMemoryImg* composite) = 0;
    // Replaces the layers of the slot's stack by the picture's (see LoadStyle). False, the stack as
    // it was, when the slot has no stack; false with the layers added so far when the engine
    // refuses a layer.
    virtual bool intoStack(const awLayeredPicture& picture, int slot, LoadStyle style) = 0;
    // The stack's layers replaced by one new layer holding the picture. False, nothing done, for a
    // slot without a stack.
    virtual bool intoOneLayer(ilSPMemoryImg& picture, int slot) = 0;
    // After a load that failed: the stack holds one new empty layer (a stack is never left
    // without one). Nothing for a slot without a stack.
    virtual void resetToEmptyLayer(int slot) = 0;
    // What a reader of layers may accept while this engine runs.
    virtual awPictureReadLimits readLimits() = 0;
    // A painter of strokes into the slot's stack, which must be the current one (-2); none for a
    // slot without a stack.
    virtual std::unique_ptr<awStrokePainter> strokePainter(int slot) = 0;
    // A painter on a scratch stack of its own, as large as the current canvas, with one empty
    // layer: it is the current stack while the painter lives, and the stack current before (and
    // the undo state) come back when it is destroyed. None when no scratch stack can be made.
    virtual std::unique_ptr<awStrokePainter> scratchStrokePainter() = 0;

    // The installed port, else the port of a process without stacks.
    static awPictureStackPort& sGet();
    // Installs the engine's port (null: none again). The port must outlive its use.
    static void sInstall(awPictureStackPort* port);
};
