// The paint manager's layer operations: adding, deleting, duplicating, moving, merging and clearing
// layers with the undo record each leaves, the layer attributes and metadata, the layer images
// and the pickups. Most forward to the stack of a slot; see PaintManager.h for the brackets.

#include "PaintManager.h"

#include "ImagePaintObj.h"
#include "Layer.h"
#include "LayerIterator.h"
#include "LayerStack.h"
#include "LayerTextObj.h"
#include "PntUndoCombo.h"
#include "PntUndoDatabase.h"
#include "PntUndoLayerStack.h"
#include "PntUndoStroke.h"
#include "Stamp.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <cstdint>

namespace {

// The "no layer" handle: the answer of the functions below when nothing was found, and the value
// that ends the iterator loops.
void* layersNone() { return Layer::sHandleFromId(Layer::kNoLayer); }

// The paint undo list takes record (nothing without a list).
void layersAdd(const aw::Reference<PntUndoOper>& record)
{
    // A null record is ignored, so the result of layersStrokeRecord can be passed on unchecked.
    if (record)
        if (PntUndoDatabase* list = PntUndoDB())
            (void)list->AddUndoOperation(record);
}

// A stroke record of layer in stack (slot), not yet added.
aw::Reference<PntUndoStroke> layersStrokeRecord(int slot, LayerStack* stack, Layer* layer)
{
    // Gives null without a stack or a layer. The record is built from the layer's present image
    // and stencil, so it has to be made before the pixels are changed.
    if (!stack || !layer)
        return nullptr;
    return aw::Reference<PntUndoStroke>(new PntUndoStroke(&PaintCore, slot, stack->GetIndexFromLayer(layer), stack,
                                                          layer, layer->GetImage(), layer->GetStencilImage(),
                                                          "SidStroke"));
}

// The blur and sharpen brushes switched off for a scope and back on after it.
class LayersBrushesOff {
public:
    // The packed state is kept in the object and handed back by the destructor, so the brushes
    // come back on every way out of the scope, early returns included.
    LayersBrushesOff() : m_packed(PaintCore.SuspendProcessedImageBrushes()) {}
    ~LayersBrushesOff() { PaintCore.RestoreProcessedImageBrushes(m_packed); }
    // Not copyable: a copy would restore the brushes a second time, possibly before the outer
    // scope ends.
    LayersBrushesOff(const LayersBrushesOff&) = delete;
    LayersBrushesOff& operator=(const LayersBrushesOff&) = delete;

private:
    std::uint16_t m_packed;
};

// The selection switched off for a merge and back on after it, when it was active.
class LayersSelectionOff {
public:
    // Remembers whether the selection was active, so that restore never switches on a selection
    // that was off before. Without a selection layer nothing is remembered.
    void switchOff(LayerStack* stack)
    {
        if (!stack || !stack->GetSelectionMaskLayer())
            return;
        // The selection is addressed one past the last layer: index 4 in a stack of 3 layers.
        const int index = stack->GetLayerCount() + 1;
        m_wasActive = stack->isMaskActive(index);
        if (m_wasActive)
            stack->SetMaskActive(false, index);
    }
    // On the stack now in the slot.
    void restore(LayerStack* stack)
    {
        // The index is worked out again because a merge changes the layer count. If 3 layers
        // became 2, the selection was switched off at index 4 and comes back on at index 3.
        if (m_wasActive && stack)
            stack->SetMaskActive(true, stack->GetLayerCount() + 1);
        // Makes a second restore do nothing.
        m_wasActive = false;
    }

private:
    bool m_wasActive = false;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Layer structure

void* PaintManager::AddLayer(ilImage* image, ilImage* stencil, bool mask, bool flag, bool recordUndo, int slot,
                             bool shape, int x, int y, int position, bool rebuild, bool stencilLayer,
                             bool forceAlphaValid)
{
    // Remains the answer when the slot has no stack or the stack reports index -1.
    void* handle = layersNone();
    if (LayerStackFromHandle(slot)) {
        LayersBrushesOff brushes;
        // Recorded before the layer is added, so that undo returns to the stack without it.
        if (recordUndo && IsUndoAllowed())
            (void)AddUndoLayerStack(slot, true);
        // Looked up after the undo record, since recording may leave another stack in the slot. A
        // pointer taken before it could be out of date.
        LayerStack* stack = LayerStackFromHandle(slot);
        const int index = stack->AddLayer(image, stencil, mask, stencilLayer, flag, shape, 0, position, rebuild, 0, 0,
                                          forceAlphaValid);
        if (index != -1) {
            if (x != 0 || y != 0)
                stack->SetCurrentLayerOffset(LayerStackTransform::sIdentity(), x, y, index, true, true);
            handle = stack->GetLayerHandle(index);
        }
    }
    StartThumbnailUpdateTimer();
    return handle;
}

// Adds an ordinary layer holding one transparent pixel, then turns it into a text layer by giving
// it flags and the text object. The undo record is the one AddLayer makes.
void* PaintManager::AddTextLayer(LayerTextObj* text, int x, int y, int)
{
    aw::Reference<ilSPMemoryImg> pixel(new ilSPMemoryImg(ilSize(1, 1, 1, 4), ilUChar, ilInterleaved));
    // One pixel of four 8-bit channels is four bytes, so a single 32-bit zero fills it.
    const std::uint32_t zero = 0;
    (void)pixel->fillTile3D_(0, 0, 1, 1, &zero);
    void* handle = AddLayer(pixel.get(), nullptr, false, true, true, kCurrentSlot, false, 0, 0, -2, true, false, true);
    // Read only after AddLayer, whose undo record may change the current stack. From here on the
    // new layer is reached as the current layer, not through the handle.
    LayerStack* stack = m_currentStack;
    if (!stack || handle == layersNone())
        return handle;
    if (x != 0 || y != 0) {
        stack->SetCurrentLayerOffset(LayerStackTransform::sIdentity(), x, y, -2, true, false);
        if (!stack->InProxy())
            StartThumbnailUpdateTimer();
    }
    if (Layer* layer = stack->GetCurrentLayerPtr()) {
        layer->SetLayerFlags(165);
        // The flags were set on the layer directly, so the stack has to bring its own state up to
        // date.
        stack->updateLayerFlags();
        stack->SetLayerTextObject(text, stack->GetCurrentLayer());
        // Comes after the text object is attached, so that the new layer starts out as not edited
        // whatever the calls before it did.
        stack->SetLayerEdited(stack->GetCurrentLayer(), false);
    }
    return handle;
}

void PaintManager::DeleteCurrentLayer(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    // The last layer is cleared, not deleted, so the stack is not left without layers.
    // ClearCurrentLayer makes its own undo record, which is why this comes before the one below.
    if (stack->GetLayerCount() == 1) {
        ClearCurrentLayer(slot);
        return;
    }
    LayersBrushesOff brushes;
    if (IsUndoAllowed())
        (void)AddUndoLayerStack(slot, true);
    // The slot is looked up again because the undo record may have replaced the stack.
    LayerStackFromHandle(slot)->DeleteCurrentLayer(Layer::sHandleFromId(Layer::kCurrentLayer), true);
}

void PaintManager::DeleteAllLayers(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    // The processed-image brushes go off for good: there is no layer left to paint from.
    (void)SuspendProcessedImageBrushes();
    // No undo record is made here, unlike in DeleteCurrentLayer. The stack itself stays in its
    // slot, empty and with its offset back at the origin.
    stack->DeleteAllLayers();
    stack->SetLayerStackOffset(0, 0);
    StartThumbnailUpdateTimer();
}

void PaintManager::DuplicateCurrentLayer(bool unused, int slot)
{
    // A live proxy is ended before the undo record is made, so that both the record and the
    // duplicate come from the finished layer.
    EndCurrentProxy();
    if (!LayerStackFromHandle(slot))
        return;
    {
        // The inner block ends before the thumbnail timer starts, so the brushes are back on by
        // then.
        LayersBrushesOff brushes;
        if (IsUndoAllowed())
            (void)AddUndoLayerStack(slot, true);
        LayerStackFromHandle(slot)->DuplicateCurrentLayer(unused);
    }
    StartThumbnailUpdateTimer();
}

// Works on the current slot only. A move changes the order of the layers, so the undo record
// covers the whole stack and not a single layer's pixels.
void PaintManager::MoveCurrentLayer(int target)
{
    int slot = kCurrentSlot;
    if (!LayerStackFromHandle(slot))
        return;
    if (IsUndoAllowed())
        (void)AddUndoLayerStack(slot, true);
    LayerStackFromHandle(slot)->MoveCurrentLayer(target);
}

// Finds the layer a merge would go into by walking top down and taking the first handle after the
// layer's own. The answer stays "no layer" for an unknown handle and for the lowest layer.
void PaintManager::GetLayerHandleForMergeBelow(void* handle, void*& below)
{
    below = layersNone();
    if (handle == layersNone())
        return;
    int index = -1, slot = kCurrentSlot;
    GetLayerFromHandle(handle, index, slot);
    LayerStack* stack = index == -1 ? nullptr : LayerStackFromHandle(slot);
    Layer* layer = stack ? stack->GetLayerFromIndex(index) : nullptr;
    if (!layer)
        return;
    // The walk compares handles by value, so it uses the one the layer itself reports, not the one
    // passed in.
    void* own = layer->GetLayerHandle();
    void* found = layersNone();
    int outSlot = 0, outIndex = 0;
    bool seen = false;
    // A mask can only go into another mask of the same image layer, so the walk starts at its
    // owner and visits that layer's masks alone.
    if (stack->isLayerMask(index)) {
        void* owner = MaskIterator::GetAssociateImageLayer(own);
        Layer* ownerLayer = stack->GetLayerFromHandle(owner);
        if (!ownerLayer)
            return;
        MaskIterator it;
        it.m_stackSlot = slot;
        it.m_startIndex = stack->GetIndexFromLayer(ownerLayer);
        it.m_topDown = true;
        it.Reset();
        for (void* h = it.Next(outSlot, outIndex); h != layersNone(); h = it.Next(outSlot, outIndex)) {
            if (seen) {
                found = h;
                break;
            }
            // Set after the test above, so the match itself is never returned. Walking C, B, A
            // with B as the layer, B sets the flag and the next round returns A; for A the loop
            // ends with nothing found.
            seen = h == own;
        }
    } else {
        LayerIterator it;
        it.m_stackSlot = slot;
        it.m_topDown = true;
        // Masks and stencils are passed over, so one lying directly under an image layer is not
        // taken as its merge target.
        it.m_skipMaskLayers = true;
        it.m_skipStencilLayers = true;
        it.Reset();
        for (void* h = it.Next(outSlot, outIndex); h != layersNone(); h = it.Next(outSlot, outIndex)) {
            if (seen) {
                found = h;
                break;
            }
            seen = h == own;
        }
    }
    below = found;
}

// Merges a layer into the one GetLayerHandleForMergeBelow finds. The order matters: end the proxy,
// make the layer current, record undo, switch the selection off, merge, switch the selection on
// again.
void PaintManager::MergeLayerWithBelow(void* handle)
{
    int index = -1, slot = kCurrentSlot;
    GetLayerFromHandle(handle, index, slot);
    EndCurrentProxy();
    LayerStack* stack = index == -1 ? nullptr : LayerStackFromHandle(slot);
    if (!stack)
        return;
    LayersSelectionOff selection;
    {
        LayersBrushesOff brushes;
        if (stack->GetCurrentLayer() != index)
            (void)SetCurrentLayer(index, slot, true, false);
        // The two layers are carried across the undo step as handles, not as Layer pointers,
        // because the merge may run on another stack object than the one they were looked up in.
        void* upper = stack->GetLayerHandle(index);
        void* below = layersNone();
        GetLayerHandleForMergeBelow(upper, below);
        // With nothing below there is no record and no merge, and the selection is never switched
        // off, so the restore at the end does nothing.
        if (Layer* lower = stack->GetLayerFromHandle(below)) {
            // The records come first, so that undo brings the canvas back with its selection as
            // it was; the selection is switched off only on the stack the merge edits, whose
            // painter it would otherwise confine.
            if (IsUndoAllowed()) {
                // The lower layer receives the merged pixels, so its image gets a stroke record
                // beside the record of the whole stack. The combo joins them, and a single undo
                // takes back both.
                aw::Reference<PntUndoStroke> stroke = layersStrokeRecord(slot, stack, lower);
                aw::Reference<PntUndoLayerStack> whole = AddUndoLayerStack(slot, false);
                layersAdd(aw::Reference<PntUndoOper>(
                    new PntUndoCombo(whole.get(), stroke.get(), nullptr, nullptr, nullptr, "SidCombo")));
            }
            // Has to be read again before the selection is switched off: the undo record may have
            // put another stack in the slot.
            stack = LayerStackFromHandle(slot);
            selection.switchOff(stack);
            stack->MergeLayers(upper, below, true);
        }
    }
    // Runs after the brushes are back on, and on whichever stack the slot holds by now.
    selection.restore(LayerStackFromHandle(slot));
    StartThumbnailUpdateTimer();
}

// Follows the same steps as MergeLayerWithBelow, but everything is merged at once and no layer has
// to be made current first.
void PaintManager::MergeAllLayers(int slot)
{
    EndCurrentProxy();
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    LayersSelectionOff selection;
    {
        LayersBrushesOff brushes;
        // Layer indices start at 1 from the bottom. The bottom layer gets the stroke record;
        // without one there is nothing to merge.
        if (Layer* bottom = stack->GetLayerFromIndex(1)) {
            if (IsUndoAllowed()) {
                aw::Reference<PntUndoStroke> stroke = layersStrokeRecord(slot, stack, bottom);
                aw::Reference<PntUndoLayerStack> whole = AddUndoLayerStack(slot, false);
                layersAdd(aw::Reference<PntUndoOper>(
                    new PntUndoCombo(whole.get(), stroke.get(), nullptr, nullptr, nullptr, "SidCombo")));
            }
            stack = LayerStackFromHandle(slot);
            selection.switchOff(stack);
            stack->MergeAllLayers(false);
        }
    }
    selection.restore(LayerStackFromHandle(slot));
    StartThumbnailUpdateTimer();
}

void PaintManager::ClearCurrentLayer(int slot)
{
    EndCurrentProxy();
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    {
        LayersBrushesOff brushes;
        // Clearing changes just the current layer's pixels, so a stroke record is enough. No stack
        // record is made, and the stack pointer is used on without a new lookup.
        if (IsUndoAllowed())
            layersAdd(layersStrokeRecord(slot, stack, stack->GetCurrentLayerPtr()));
        stack->ClearCurrentLayer();
    }
    StartThumbnailUpdateTimer();
}

// Unlike ClearCurrentLayer, this makes no undo record and does not start the thumbnail timer.
void PaintManager::ClearCurrentLayerImage(int slot)
{
    EndCurrentProxy();
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    LayersBrushesOff brushes;
    stack->ClearCurrentLayerImage();
}

void PaintManager::FillCurrentLayerWithCheckers(int size, int slot)
{
    EndCurrentProxy();
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->FillCurrentLayerWithCheckers(size);
}

int PaintManager::SetCurrentLayer(int layerIndex, int slot, bool redraw, bool force)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return 0;
    // The brushes stay off until the new layer is current, so they are restored against that layer
    // and not the one being left.
    LayersBrushesOff brushes;
    stack->SetCurrentLayer(layerIndex, redraw, force);
    return 0;
}

// Prepares a stroke record before the pixels change and keeps it aside; AddPendingStrokeRecord
// hands it to the undo list once the change is done.
void PaintManager::BeginPendingStrokeRecord()
{
    LayerStack* stack = m_currentStack;
    Layer* layer = stack ? stack->GetCurrentLayerPtr() : nullptr;
    if (!layer || !IsUndoAllowed())
        return;
    aw::Reference<PntUndoStroke> record = layersStrokeRecord(m_currentSlot, stack, layer);
    // The member is a plain pointer, so it needs a count of its own. The local reference gives up
    // its count at the end of the function, and without this one the record would be deleted
    // there.
    record->ref();
    // A record still pending from before is dropped without reaching the undo list; unref
    // returning true means that was its last count.
    if (m_pendingStrokeRecord && m_pendingStrokeRecord->unref())
        delete m_pendingStrokeRecord;
    m_pendingStrokeRecord = record.get();
}

void PaintManager::AddPendingStrokeRecord()
{
    if (!m_pendingStrokeRecord)
        return;
    // Taken before the member's count is given up, so the record lives on until the list has it.
    // If undo is not allowed, it goes away with this reference.
    aw::Reference<PntUndoOper> record(m_pendingStrokeRecord);
    if (m_pendingStrokeRecord->unref())
        delete m_pendingStrokeRecord; // not reached: the reference above holds it
    m_pendingStrokeRecord = nullptr;
    if (IsUndoAllowed())
        layersAdd(record);
}

void PaintManager::CopyImageToLayer(ilSmartImage* image)
{
    LayerStack* stack = m_currentStack;
    if (stack && image) {
        // Comes before the copy, so that the record is made from the layer's pixels as they were.
        BeginPendingStrokeRecord();
        ilTile b = image->getBounds();
        Layer* current = stack->GetCurrentLayerPtr();
        if (ilImage* colour = current ? current->GetImage() : nullptr) {
            (void)colour->copyTile3D(b.x, b.y, 0, b.nx, b.ny, 1, image, b.x, b.y, 0);
            // The copy uses the layer's own pixels, while damage is in canvas pixels, so the
            // offset is added afterwards. Bounds at (10, 10) with an offset of (5, -3) damage the
            // canvas at (15, 7).
            int x = 0, y = 0;
            stack->GetCurrentLayerOffset(x, y, -2);
            b.x += x;
            b.y += y;
        }
        stack->DamageRegion(b);
        stack->ForceUpdate();
    }
    AddPendingStrokeRecord();
    StartThumbnailUpdateTimer();
}

// ---------------------------------------------------------------------------------------------
// Layer attributes

namespace {

// The layer index of handle as the slot search finds it (-1 for none).
int layersIndexOfHandle(void* handle)
{
    // The slot found by the search is dropped. Callers use the index in the stack of their own
    // slot argument, so the handle has to belong to that slot.
    int index = -1, slot = PaintManager::kCurrentSlot;
    PaintCore.GetLayerFromHandle(handle, index, slot);
    return index;
}

} // namespace

const char* PaintManager::GetLayerName(int index, int slot) const
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->GetLayerName(index) : nullptr;
}

void PaintManager::SetLayerName(const char* name, int index, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetLayerName(name, index);
}

const char* PaintManager::GetLayerMetadata(void* handle, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->getLayerMetadataStr(layersIndexOfHandle(handle)) : nullptr;
}

void PaintManager::SetLayerMetadata(const char* text, void* handle, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->setLayerMetadataStr(text, layersIndexOfHandle(handle));
}

const char* PaintManager::GetLayerStackMetadata(int slot) const
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->GetLayerStackMetadata() : nullptr;
}

void PaintManager::SetLayerStackMetadata(const char* text, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetLayerStackMetadata(text);
}

unsigned PaintManager::GetLayerFlags(void* handle, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    // 0 stands both for a layer without flags and for a slot without a stack; the caller can't
    // tell them apart. The blend mode, colour label and channel lock getters below do the same.
    return stack ? stack->getLayerFlags(layersIndexOfHandle(handle)) : 0u;
}

void PaintManager::SetLayerFlags(unsigned flags, void* handle, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    if (!stack)
        return;
    stack->setLayerFlags(flags, layersIndexOfHandle(handle));
    if (m_currentStack)
        m_currentStack->updateLayerFlags();
}

void PaintManager::updateLayerFlags(int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->updateLayerFlags();
}

bool PaintManager::isTextLayer(int index, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack && (stack->getLayerFlags(index) & eLayerText) != 0;
}

PSDBlendMode PaintManager::GetLayerBlendMode(void* handle, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->getLayerBlendMode(layersIndexOfHandle(handle)) : PSDBlendMode(0);
}

void PaintManager::SetLayerBlendMode(PSDBlendMode mode, void* handle, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->setLayerBlendMode(mode, layersIndexOfHandle(handle));
}

LayerColorLabel PaintManager::GetLayerColorLabel(int index, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->getLayerColorLabel(index) : LayerColorLabel(0);
}

void PaintManager::SetLayerColorLabel(LayerColorLabel label, int index, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->setLayerColorLabel(label, index);
}

float PaintManager::GetLayerOpacity(int index, int slot) const
{
    LayerStack* stack = LayerStackFromHandle(slot);
    // -1 marks a slot without a stack, since 0 would read as a fully transparent layer.
    return stack ? stack->GetLayerOpacity(index) : -1.0f;
}

void PaintManager::SetLayerOpacity(float opacity, int index, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetLayerOpacity(index, opacity);
}

void PaintManager::SetLayerActive(bool visible, int index, int slot, int method)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetLayerActive(index, visible, method);
}

bool PaintManager::isLayerActive(int index, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack && stack->isLayerActive(index);
}

void PaintManager::SetLayerLocked(bool locked, int index, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetLayerLocked(index, locked);
}

bool PaintManager::isLayerLocked(int index, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack && stack->isLayerLocked(index);
}

void PaintManager::SetLayerEdited(bool edited, int index, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetLayerEdited(index, edited);
}

bool PaintManager::isLayerEdited(int index, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack && stack->isLayerEdited(index);
}

void PaintManager::SetChannelLock(unsigned mask, int index, int slot)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetChannelLock(index, mask);
}

unsigned PaintManager::GetChannelLock(int index, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    return stack ? stack->GetChannelLock(index) : 0u;
}

void PaintManager::SetLayerTextObject(LayerTextObj* text, void* handle, int)
{
    // The slot is found from the handle and the last parameter is ignored, so the text reaches the
    // layer in whichever slot holds it. An unknown handle changes nothing.
    int index = -1, slot = kCurrentSlot;
    GetLayerFromHandle(handle, index, slot);
    if (LayerStack* stack = index == -1 ? nullptr : LayerStackFromHandle(slot))
        stack->SetLayerTextObject(text, index);
}

LayerTextObj* PaintManager::GetLayerTextObject(void* handle)
{
    int index = -1, slot = kCurrentSlot;
    GetLayerFromHandle(handle, index, slot);
    LayerStack* stack = index == -1 ? nullptr : LayerStackFromHandle(slot);
    return stack ? stack->GetLayerTextObject(index) : nullptr;
}

void PaintManager::SetBackgroundColor(const PaintColor& colour, int slot, bool rebuild)
{
    if (LayerStack* stack = LayerStackFromHandle(slot))
        stack->SetBackgroundColor(colour, rebuild);
}

const PaintColor* PaintManager::GetBackgroundColor(int slot) const
{
    LayerStack* stack = LayerStackFromHandle(slot);
    // Points at the colour the stack refers to, not at a copy, so it must not be kept beyond the
    // stack's life.
    return stack ? &stack->GetBackgroundColorRef() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Layer images

namespace {

// The stack that holds handle (-2: the current one), or null.
LayerStack* layersStackOf(void* handle)
{
    int index = -1, slot = PaintManager::kCurrentSlot;
    PaintCore.GetLayerFromHandle(handle, index, slot);
    // Tested before the index, so the current-layer handle gives a stack even if the search
    // reports no index for it. Other handles need an index, or the answer is null.
    if (Layer::sIdFromHandle(handle) == Layer::kCurrentLayer)
        return PaintCore.LayerStackFromHandle(slot);
    return index == -1 ? nullptr : PaintCore.LayerStackFromHandle(slot);
}

} // namespace

ilImage* PaintManager::GetCurrentLayerImage(int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    Layer* current = stack ? stack->GetCurrentLayerPtr() : nullptr;
    // A plain pointer without a count of its own: a caller that keeps it while layers change has
    // to take a reference.
    return current ? current->GetImage() : nullptr;
}

aw::Reference<ilSmartImage> PaintManager::GetLayerImage(int& x, int& y, void* handle, bool withBackground,
                                                        bool inSelection, bool backgroundFirst)
{
    LayerStack* stack = layersStackOf(handle);
    return stack ? stack->GetLayerImage(x, y, handle, withBackground, inSelection, backgroundFirst) : nullptr;
}

ilSmartImage* PaintManager::GetRawLayerImage(int& x, int& y, void* handle)
{
    LayerStack* stack = layersStackOf(handle);
    return stack ? stack->GetRawLayerImage(x, y, handle) : nullptr;
}

void PaintManager::ReplaceLayerImage(ilSIDImage* image, void* handle, int)
{
    // The handle alone decides the stack; the last parameter is ignored.
    LayerStack* stack = layersStackOf(handle);
    if (!stack)
        return;
    stack->ReplaceLayerImage(image, handle);
    StartThumbnailUpdateTimer();
}

void PaintManager::ReplaceLayerAuxImage(ilSIDImage* image, void* handle, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    // Set on the layer directly: no composite is rebuilt, no undo record is made and the thumbnail
    // timer is not started.
    if (Layer* layer = stack ? stack->GetLayerFromHandle(handle) : nullptr)
        layer->SetAuxImage(image);
}

ilImage* PaintManager::GetLayerAuxImage(void* handle, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    Layer* layer = stack ? stack->GetLayerFromHandle(handle) : nullptr;
    return layer ? layer->GetAuxImage() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Pickups

bool PaintManager::PickupShape(float x, float y, float radius, float angle, float squish, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    aw::Reference<ImagePaintObj> tip = stack ? stack->PickupShape(x, y, radius, angle, squish) : nullptr;
    // A failed pickup returns before the brush is touched, so the present shape stays in use.
    if (!tip)
        return false;
    // The brush takes the shape first, because the stamp's mask is then read back from the brush.
    // In the other order the stamp would get the previous shape.
    m_brush.SetBrushShape(tip.get());
    if (m_stamp)
        m_stamp->set_stamp_mask(m_brush.GetBrushShape());
    return true;
}

bool PaintManager::PickupTexture(float x, float y, float radius, float angle, float squish, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    aw::Reference<ImagePaintObj> texture = stack ? stack->PickupTexture(x, y, radius, angle, squish) : nullptr;
    if (!texture)
        return false;
    // Only the brush takes the texture; the stamp is not updated here as it is for a shape.
    m_brush.SetBrushTexture(texture.get());
    return true;
}

aw::Reference<ilSPMemoryImg> PaintManager::PickupImage(float x, float y, float size, float a, float b, int slot)
{
    LayerStack* stack = LayerStackFromHandle(slot);
    // The picked up image goes to the caller alone, and neither brush nor stamp changes. Null
    // means that there is no stack or that its pickup gave nothing.
    return stack ? stack->PickupImage(x, y, size, a, b) : nullptr;
}
