#pragma once
// The one place that knows both the engine's layer stacks and the layered picture that file
// formats read and write (awLayeredPicture): a stack becomes a picture for a save, a picture
// becomes the layers of a stack after a load. Images are shared both ways, never copied here.
//
// Slots are the paint manager's (-2: the current stack). Main thread, or the one background
// worker while the main thread waits, like every engine call.

#include "awLayeredPicture.h"

#include <cstdint>

class ilSPMemoryImg;

namespace awPictureStackAdapter {

// How the layers of a picture join a stack.
enum class LoadStyle {
    // Each layer joins as the file describes it, its stored flag word included (the stack's own
    // recomputation of the word is overridden), its image taken as it is; no undo record is
    // made. The current layer is the picture's, clamped to the layers.
    eStoredLayers,
    // Each layer is added as the engine adds a new layer (a copy of its pixels that shares pages,
    // the new-layer flag word), then given the picture's attributes, with undo records and the
    // per-layer composites suspended until the last layer is in; the slot is the current stack
    // meanwhile. The current layer is the picture's (index + 1 in the engine's numbering, so
    // none gives 0), with a redraw.
    eNewLayers,
    // As eNewLayers for a format that keeps no colour labels and no current layer (TZD): no
    // colour label is given, the top layer becomes current (redrawn and made current again even
    // when it already was), and a picture without layers leaves the stack's layers as they were.
    eNewLayersTopCurrent,
};

// Makes the slot the current stack, and the stack that was current before it current again
// however the scope ends: the engine's new-layer calls work on the current stack.
class CurrentStackScope {
public:
    explicit CurrentStackScope(int slot);
    ~CurrentStackScope();
    CurrentStackScope(const CurrentStackScope&) = delete;
    CurrentStackScope& operator=(const CurrentStackScope&) = delete;

private:
    int m_previous;
};

// While layers are added to a stack one by one: no undo record and no composite for each layer.
// Each would cost the whole stack (a copy of it, or a blend of every layer below), so a file of
// many layers would load in time growing with the square of its layers. The composites are made
// once, when the scope ends, however it ends. The stack must stay in its slot meanwhile (with
// undo off nothing replaces it).
class LayerLoadScope {
public:
    explicit LayerLoadScope(int slot);
    ~LayerLoadScope();
    LayerLoadScope(const LayerLoadScope&) = delete;
    LayerLoadScope& operator=(const LayerLoadScope&) = delete;

private:
    int m_slot;
    bool m_undoWasSuspended;
};

// Whether the slot names a stack.
bool hasStack(int slot);

// The stack's layers bottom up (masks and stencils included, marked by their kind) and its
// offset, background, free text and current layer. The size is the composite's when one is given
// (which the picture then holds), else the stack's canvas. Each paged layer image is first
// allowed to shrink its bounds to its content, as every save has done, so contentBounds() is
// what the layer holds. An empty picture for a slot without a stack.
awLayeredPicture fromStack(int slot, ilSPMemoryImg* composite);

// Replaces the layers of the slot's stack by the picture's (see LoadStyle). False, the stack as
// it was, when the slot has no stack; false with the layers added so far when the engine refuses
// a layer (eNewLayers only).
bool intoStack(const awLayeredPicture& picture, int slot, LoadStyle style);

// After a load that failed: the stack holds one new empty layer (a stack is never left without
// one). Nothing for a slot without a stack.
void resetToEmptyLayer(int slot);

// What a reader of layers may accept while this engine runs: its canvas limits, and the memory
// and swap space left for layer pages.
awPictureReadLimits readLimits();
// Makes readLimits() the process's limits (awPictureReadLimits::sProcess), for the readers'
// questions that take no limits. Once is enough: the limits ask the engine each time.
void installReadLimits();

} // namespace awPictureStackAdapter
