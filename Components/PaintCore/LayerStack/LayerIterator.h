#pragma once
// Cursors over the layers of one canvas, in the engine's addressing: each step hands back a layer
// handle with its stack slot and 1-based index (from the bottom).
//
// LayerIterator walks every layer of a stack, bottom up or top down, optionally passing over
// mask layers, stencil layers or both. MaskIterator walks the mask layers that belong to one
// ordinary layer: the run of mask and stencil layers directly above it (stencils are passed
// over). The selection mask layer is not in the list and is never visited.
//
// Both are plain values: the caller fills the input fields and calls Reset(). They hold no
// counts and a walk is invalid once the stack's layer list changes. Main thread only.

#include <cstdint>

class Layer;
class LayerStack;

class LayerIterator {
public:
    // Resolves the stack of the slot (-2: the current one, written back as its number) and puts
    // the cursor on the first layer to return; count then says how many Next will return.
    void Reset();
    // The current layer's handle, its slot and index into the arguments, and a step on; at the
    // end (void*)-1 with both arguments untouched.
    void* Next(int& slot, int& index);

    // Set by Reset and Next.
    std::int32_t m_index = 0;   // 1-based position of the current layer
    Layer* m_current = nullptr; // returned next; null at the end
    // Input: slot 0 to 511, or -2 for the current stack.
    std::int32_t m_stackSlot = -2;
    LayerStack* m_stack = nullptr;
    std::int32_t m_count = 0; // layers the walk returns
    std::int32_t m_remaining = 0;
    // Inputs.
    bool m_skipMaskLayers = false;
    bool m_skipStencilLayers = false;
    bool m_topDown = false;

private:
    bool passesOver(const Layer* layer) const;
    void step();
};

class MaskIterator {
public:
    // Resolves the stack and puts the cursor on the first mask of the run above the layer at
    // m_startIndex (its topmost one when walking top down).
    void Reset();
    // The current mask layer's handle and index; (void*)-1 with index -1 once the run is over.
    // slot always receives the stack slot.
    void* Next(int& slot, int& index);
    // The ordinary layer that owns the layer of handle (itself when it is ordinary), looked up in
    // every stack; (void*)-1 when the handle names no layer or no owner lies below.
    static void* GetAssociateImageLayer(void* handle);

    std::int32_t m_index = 0;
    // Input: 1-based position of the ordinary layer whose masks are walked.
    std::int32_t m_startIndex = 0;
    Layer* m_current = nullptr;
    // Input: as for LayerIterator.
    std::int32_t m_stackSlot = -2;
    LayerStack* m_stack = nullptr;
    std::int32_t m_count = 0; // mask layers in the run
    std::int32_t m_remaining = 0;
    // Input.
    bool m_topDown = false;

private:
    void step();
};
