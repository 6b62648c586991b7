#pragma once
// The one place that knows both the engine's layer stacks and the layered picture that file
// formats read and write (awLayeredPicture): a stack becomes a picture for a save, a picture
// becomes the layers of a stack after a load. Images are shared both ways, never copied here.
// It is the engine's side of awPictureStackPort, through which the formats' stack entry points
// reach it without linking the engine.
//
// Slots are the paint manager's (-2: the current stack). Main thread, or the one background
// worker while the main thread waits, like every engine call.

#include "awLayeredPicture.h"
#include "awPictureStackPort.h"

#include <cstdint>

class ilSPMemoryImg;

namespace awPictureStackAdapter {

// How the layers of a picture join a stack (see awPictureStackPort::LoadStyle).
using LoadStyle = awPictureStackPort::LoadStyle;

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

// The stack's layers replaced by one new layer holding the picture (undo recorded). False,
// nothing done, for a slot without a stack.
bool intoOneLayer(ilSPMemoryImg& picture, int slot);

// After a load that failed: the stack holds one new empty layer (a stack is never left without
// one). Nothing for a slot without a stack.
void resetToEmptyLayer(int slot);

// What a reader of layers may accept while this engine runs: its canvas limits, and the memory
// and swap space left for layer pages.
awPictureReadLimits readLimits();
// Makes readLimits() the process's limits (awPictureReadLimits::sProcess), for the readers'
// questions that take no limits. Once is enough: the limits ask the engine each time.
void installReadLimits();

// Installs this engine's picture-stack port (awPictureStackPort: these functions, and stroke
// painters of awEngineStrokePainter) and its read limits. The paint manager does so when it is
// made, so every process with layer stacks has the port.
void install();

} // namespace awPictureStackAdapter
