// The attributes of single layers as the layer panel, the file formats and the paint manager read
// and change them through the stack, with the notifications, cache drops and composite rebuilds
// each change needs.

#include "LayerStack.h"

#include "Layer.h"
#include "LayerTextObj.h"
#include "PaintCoreHost.h"
#include "PaintOps.h"

// ---------------------------------------------------------------------------------------------
// Getters

const char* LayerStack::GetLayerName(int index) const
{
    // The getters that take an index look the layer up on each call and answer a neutral value
    // when there is none: null, zero, normal mode or false. A caller therefore can't tell a
    // missing layer from one that really has that value.
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetLayerName() : nullptr;
}

const char* LayerStack::getLayerMetadataStr(int index) const
{
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetMetadata() : nullptr;
}

unsigned LayerStack::getLayerFlags(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetLayerFlags() : 0u;
}

PSDBlendMode LayerStack::getLayerBlendMode(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetLayerBlendMode() : kPSDNormal;
}

LayerColorLabel LayerStack::getLayerColorLabel(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetLayerColorLabel() : eLabelNone;
}

float LayerStack::GetLayerOpacity(int index) const
{
    Layer* l = GetLayerFromIndex(index);
    // The 0 given for a missing layer also lies below the threshold at which isDrawn leaves a
    // layer out of the composites.
    return l ? l->GetOpacity() : 0.0f;
}

bool LayerStack::isLayerActive(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l && l->IsVisible();
}

bool LayerStack::isLayerLocked(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l && l->IsLocked();
}

bool LayerStack::isLayerEdited(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l && l->IsEdited();
}

unsigned LayerStack::GetChannelLock(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetChannelLock() : 0u;
}

bool LayerStack::isLayerMask(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l && l->IsMaskLayer();
}

bool LayerStack::isMaskActive(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l && l->IsMaskActive();
}

bool LayerStack::isLayerThumbnailDirty(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l && l->IsThumbnailDirty();
}

LayerTextObj* LayerStack::GetLayerTextObject(int index)
{
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetTextObject() : nullptr;
}

// Turns a layer handle into an index counted from 1 at the bottom, or -1 when nothing matches. The
// selection mask layer is numbered one past the top: with three layers the bottom one is 1, the
// top one 3 and the selection mask 4.
int LayerStack::GetLayerIndex(void* handle)
{
    const std::intptr_t id = Layer::sIdFromHandle(handle);
    if (id == Layer::kNoLayer)
        return -1;
    if (id == Layer::kCurrentLayer) {
        // The range test limits this handle to the counted layers, so it never yields the
        // m_layerCount + 1 that the selection mask layer's own id can give.
        const int index = GetIndexFromLayer(m_currentLayer);
        return index >= 1 && index <= m_layerCount ? index : -1;
    }
    // Ids are unique: the current layer, the one most often addressed, before the walk.
    if (m_currentLayer && m_currentLayer != m_selectionMaskLayer && m_currentLayer->GetLayerID() == id)
        return GetIndexFromLayer(m_currentLayer);
    int i = 1;
    for (Layer* l = m_bottomLayer; l; l = l->GetLayerAbove(), ++i)
        if (l->GetLayerID() == id)
            return i;
    // The shortcut above passes over the selection mask layer even when it is current, so that its
    // id is resolved here.
    if (m_selectionMaskLayer && m_selectionMaskLayer->GetLayerID() == id)
        return m_layerCount + 1;
    return -1;
}

void* LayerStack::GetBottomLayerHandle()
{
    // An empty stack answers with the handle of kNoLayer, the id for which GetLayerIndex returns
    // -1, and not with a null pointer written out here.
    return m_bottomLayer ? m_bottomLayer->GetLayerHandle() : Layer::sHandleFromId(Layer::kNoLayer);
}

int LayerStack::GetThumbnailNotReadyLayerCount()
{
    // Comes before the loop because each thumbnail is tested against m_canvasBounds, which has to
    // be current by then.
    UpdateBrushClippingRect();
    int count = 0;
    for (Layer* l = m_bottomLayer; l; l = l->GetLayerAbove())
        if ((l->GetLayerFlags() & eLayerShowThumbnail) &&
            !l->IsThumbnailReady(m_canvasBounds, m_stackOffsetX, m_stackOffsetY))
            ++count;
    return count;
}

std::uint64_t LayerStack::GetThumbnailSignature()
{
    // Asked on every tick of the canvas view: the canvas region only, the painter left alone.
    refreshCanvasBounds();
    // Folds the canvas rectangle, the stack offset and the content group's stamp into one number,
    // so that a caller can compare it with an earlier one without visiting the layers. Negative
    // parts keep their bit pattern: -1 is folded as 0xFFFFFFFF.
    std::uint64_t key = 0;
    for (const int part : {m_canvasBounds.x, m_canvasBounds.y, m_canvasBounds.nx, m_canvasBounds.ny, m_stackOffsetX,
                           m_stackOffsetY})
        key = Layer::sFoldKey(key, static_cast<std::uint32_t>(part));
    return Layer::sFoldKey(key, ilSmartImage::sGetGroupStamp(m_contentGroup));
}

ilSPMemoryImg* LayerStack::getLayerThumbnailImage(int index, float scale)
{
    UpdateBrushClippingRect();
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetThumbnailImage(m_canvasBounds, m_stackOffsetX, m_stackOffsetY, scale) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Setters

void LayerStack::SetLayerName(const char* name, int index)
{
    if (Layer* l = GetLayerFromIndex(index)) {
        l->SetLayerName(name);
        Notify(true);
    }
}

void LayerStack::setLayerMetadataStr(const char* text, int index)
{
    if (Layer* l = GetLayerFromIndex(index)) {
        l->SetMetadata(text);
        Notify(true);
    }
}

void LayerStack::setLayerFlags(unsigned flags, int index)
{
    if (Layer* l = GetLayerFromIndex(index)) {
        l->SetLayerFlags(flags);
        Notify(true);
    }
}

void LayerStack::setLayerBlendMode(PSDBlendMode mode, int index)
{
    if (Layer* l = GetLayerFromIndex(index)) {
        l->SetLayerBlendMode(mode);
        // No composite is remade in this method itself. Whether the layers above the current one
        // can share a composite depends on their modes, and MakeAbove decides that again when it
        // next runs.
        NotifyLayerChanged(l);
        Notify(true);
    }
}

void LayerStack::setLayerColorLabel(LayerColorLabel label, int index)
{
    if (Layer* l = GetLayerFromIndex(index)) {
        l->SetLayerColorLabel(label);
        Notify(true);
    }
}

// Tells which composite holds a layer: -1 for the one below the current layer, 1 for the one
// above, 0 for the current layer itself. With the current layer at 3, a layer at 2 gives -1.
int LayerStack::positionAgainstCurrent(Layer* layer) const
{
    const int position = GetIndexFromLayer(layer);
    const int current = GetIndexFromLayer(m_currentLayer);
    return position < current ? -1 : position > current ? 1
                                                        : 0;
}

void LayerStack::SetLayerOpacity(int index, float opacity)
{
    Layer* l = GetLayerFromIndex(index);
    // A NaN on either side counts as a change.
    if (!l || opacity == l->GetOpacity())
        return;
    l->SetOpacity(opacity);
    // Stands after the new opacity is stored and before the rebuild, since MakeBelow starts from
    // the runs of layers kept in m_blendCache.
    NotifyLayerChanged(l);
    // Only the side holding the layer is rebuilt. The current layer is in neither composite, as
    // UpdateImagePlaneBits blends it separately, so for it the redraw is enough.
    const int where = positionAgainstCurrent(l);
    if (where < 0)
        MakeBelow(m_belowComposite);
    else if (where > 0)
        MakeAbove(m_aboveComposite, true);
    RedrawEntireCanvas(false, false);
}

void LayerStack::SetLayerActive(int index, bool visible, int)
{
    Layer* l = GetLayerFromIndex(index);
    if (!l || l->IsVisible() == visible)
        return;
    l->SetVisible(visible);
    l->SetStencilCompositeDirty(true);
    NotifyLayerChanged(l);
    // The selection mask layer skips the position test: its change rebuilds the above side and
    // also has the host redraw.
    if (l == m_selectionMaskLayer) {
        MakeAbove(m_aboveComposite, true);
        RedrawEntireCanvas(false, false);
        PaintCoreHost::redrawAll();
        return;
    }
    // Toggling the current layer normally needs no rebuild, but with a mask layer directly above
    // it the above side is remade too.
    const int where = positionAgainstCurrent(l);
    if (where < 0)
        MakeBelow(m_belowComposite);
    else if (where > 0 || (l->GetLayerAbove() && l->GetLayerAbove()->IsMaskLayer()))
        MakeAbove(m_aboveComposite, true);
    RedrawEntireCanvas(false, false);
}

void LayerStack::SetLayerLocked(int index, bool locked)
{
    Layer* l = GetLayerFromIndex(index);
    // A background layer can be locked but not unlocked: the request is dropped without a notice.
    if (!l || (!locked && (l->GetLayerFlags() & eLayerBackground)))
        return;
    l->SetLocked(locked);
}

void LayerStack::SetLayerEdited(int index, bool edited)
{
    if (Layer* l = GetLayerFromIndex(index))
        l->SetEdited(edited);
}

void LayerStack::SetChannelLock(int index, unsigned lock)
{
    if (Layer* l = GetLayerFromIndex(index))
        l->SetChannelLock(lock);
}

void LayerStack::setLayerThumbnailDirty(int index)
{
    if (Layer* l = GetLayerFromIndex(index))
        l->SetThumbnailDirty();
}

void LayerStack::SetMaskActive(bool active, int index)
{
    Layer* l = GetLayerFromIndex(index);
    if (!l || l->IsMaskActive() == active)
        return;
    l->SetMaskActive(active);
    // Runs after the flag is stored, and for any layer whose mask state changed. Only the
    // selection mask layer goes on to the display update below.
    MakeMaskComposite();
    if (l != m_selectionMaskLayer)
        return;
    MakeAbove(m_aboveComposite, true);
    // The bounds are refreshed first because the next line damages the whole of m_canvasBounds.
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    // At once, whatever the deferred-update flag says: the selection shows or hides now.
    recompositeNow();
    // Has to follow the recomposite: UpdateImagePlaneBits takes its area from the update region
    // and does nothing when that is empty.
    ResetUpdateRegion();
    PaintCoreHost::redrawAll();
}

void LayerStack::SetLayerTextObject(LayerTextObj* text, int index)
{
    Layer* l = GetLayerFromIndex(index);
    // Null is ignored, so this call can replace a text object but not remove one.
    if (!l || !text || text == l->GetTextObject())
        return;
    l->SetTextObject(text);
}

void LayerStack::setStampBlendStyle(StrokeParameters::EStampBlendStyle style)
{
    // The style goes to the painter GetCurrentLayerPainter last chose, which may be the masking
    // one. Without a painter it is not kept for later.
    if (m_painter)
        m_painter->SetStampBlendStyle(style);
}
