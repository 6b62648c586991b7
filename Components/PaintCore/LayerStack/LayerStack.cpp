// The layer stack's construction, copies and destruction, and its structural operations: adding,
// removing, deleting, duplicating and moving layers, the current layer, addressing, the flag
// words, the stencil target, the viewer and the background colour.

#include "LayerStack.h"

#include "ImageBlender.h"
#include "Layer.h"
#include "LayerImagesImpl.h"
#include "LayerTextObj.h"
#include "MaskingPaintOps.h"
#include "PaintCoreHost.h"
#include "PaintCoreMath.h"
#include "PaintManager.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "ShapeLayer.h"
#include "ViewerParms.h"
#include "ilSPMemoryImg.h"
#include "ilSmartImage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The host's background channels closer than this to 0 or 1 are taken as exactly 0 or 1.
constexpr float kChannelSnap = 0.0001f;
constexpr float kByteToUnit = 0.00392156886f; // 1 / 255 in single precision
// A duplicated layer's name keeps at most this much of its source's name before "-<n>".
constexpr std::size_t kDuplicateBaseChars = 245;

// Only the low byte counts, so callers may pass a shifted word without masking it. The snap
// touches just 0 and 255: byte 1 gives about 0.0039 and byte 254 about 0.9961, both well outside
// the margin.
float stackChannelFromByte(unsigned byte)
{
    const float c = static_cast<float>(byte & 0xFFu) * kByteToUnit;
    return c < kChannelSnap ? 0.0f : c > 1.0f - kChannelSnap ? 1.0f
                                                             : c;
}

// A missing layer or image counts as 0 channels, so it matches neither the four-channel nor the
// one-channel tests in AddLayerToStack.
int stackChannels(Layer* layer)
{
    ilImage* image = layer ? layer->GetImage() : nullptr;
    return image ? image->getNumChans() : 0;
}

// Null gives false, which lets the loops that climb a run of masks stop at the top of the list
// without a test of their own.
bool stackIsMaskOrStencil(const Layer* layer) { return layer && (layer->IsMaskLayer() || layer->IsStencilLayer()); }

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction, copies, destruction

LayerStack::LayerStack(const ViewerParms& parms, int id)
{
    Init();
    m_selectionDrawStyle = PaintCore.GetSelectionMaskDrawStyle();
    if (!sSharedDisplayBuffer())
        (void)sDisplayBufferAtHostSize();
    m_viewer = PaintCoreHost::allocateViewer(id, parms);
    PaintCoreHost::referenceViewer(m_viewer);
    // Red sits in the low byte and alpha in the high one, the order GetPackedBackgroundColor
    // writes: 0xFF0000FF becomes (1, 0, 0, 1).
    const unsigned packed = PaintCoreHost::backgroundColor();
    m_backgroundColor = PaintColor{stackChannelFromByte(packed), stackChannelFromByte(packed >> 8),
                                   stackChannelFromByte(packed >> 16), stackChannelFromByte(packed >> 24)};
    wrapImagePlane();
    UpdateBrushClippingRect();
    Notify(true);
    const std::uint8_t transparent[4] = {0, 0, 0, 0};
    m_selectionDisplayImage = new ilSmartImage(ilPixel(ilUChar, 4, transparent));
    m_selectionDisplayPainter = new PaintOps(m_selectionDisplayImage.get(), 1);
    ClearSelectionMask();
    startMarchingAntsIfWanted();
}

// Layers are cloned one by one, while the viewer, painters, display images and the composites
// above and below are shared with the source. The source is changed too: its proxy is ended and
// its marching ants timer is stopped.
LayerStack::LayerStack(LayerStack* source)
{
    Init();
    SetLayerStackMetadata(source->GetLayerStackMetadata());
    // The proxy state is not carried over: Init has set m_inProxy to false here, so the source
    // must leave its proxy before its members are copied.
    if (source->m_inProxy)
        source->EndProxy();
    m_viewer = source->m_viewer;
    // The viewer is shared, so this stack takes a reference of its own, which its destructor gives
    // back.
    PaintCoreHost::referenceViewer(m_viewer);

    m_compositesSuspended = source->m_compositesSuspended;
    m_selectionDrawStyle = PaintCore.GetSelectionMaskDrawStyle();
    m_selectionDisplayOpacity = source->m_selectionDisplayOpacity;
    m_maskDisplayOpacity = source->m_maskDisplayOpacity;
    m_selectionDisplayColor = source->m_selectionDisplayColor;
    m_maskDisplayColor = source->m_maskDisplayColor;
    m_backgroundColor = source->m_backgroundColor;
    m_viewTransform = source->m_viewTransform;
    m_targetStencil = source->m_targetStencil;
    m_stackOffsetX = source->m_stackOffsetX;
    m_stackOffsetY = source->m_stackOffsetY;
    m_deferredUpdate = source->m_deferredUpdate;
    m_resetAfterUpdate = source->m_resetAfterUpdate;
    m_hostFrameBuffer = source->m_hostFrameBuffer;
    m_hostFrameBufferSet = source->m_hostFrameBufferSet;
    m_hostFrameBufferWidth = source->m_hostFrameBufferWidth;
    m_hostFrameBufferHeight = source->m_hostFrameBufferHeight;

    // Shared, not copied: the copy's painter is pointed at its own current layer when first
    // asked for.
    m_painter = source->m_painter;
    m_basePainter = source->m_basePainter;
    m_maskingPainter = source->m_maskingPainter;
    m_selectionDisplayImage = source->m_selectionDisplayImage;
    m_selectionDisplayPainter = source->m_selectionDisplayPainter;
    m_virtualFrameBuffer = source->m_virtualFrameBuffer;
    m_virtualFrameBufferPainter = source->m_virtualFrameBufferPainter;
    m_virtualFrameBufferBlender = source->m_virtualFrameBufferBlender;
    m_aboveComposite = source->m_aboveComposite;
    m_belowComposite = source->m_belowComposite;
    m_aboveCompositeUsable = source->m_aboveCompositeUsable;

    if (source->m_antsTimer != 0)
        source->stopMarchingAnts();
    wrapImagePlane();

    // The two lists run in parallel: entry i of oldIds is a source layer and entry i of newIds its
    // clone.
    aw::vector<unsigned int> oldIds, newIds;
    for (Layer* l = source->m_bottomLayer; l; l = l->GetLayerAbove()) {
        Layer* clone = l->Clone();
        // This is the stack's own reference to the clone, given back through releaseLayer.
        // AddLayerToStack takes none.
        clone->ref();
        // Position -2 means above the current layer. As each clone becomes current right after it
        // is linked, the next one lands on top of it and the source's bottom-to-top order is kept.
        AddLayerToStack(clone, false, -2);
        m_currentLayer = clone;
        oldIds.push_back(static_cast<unsigned int>(l->ResourceID()));
        newIds.push_back(static_cast<unsigned int>(clone->ResourceID()));
    }
    // The copied cache still knows the source's layers by their ids, so it is remapped to the
    // clones once both lists are complete.
    m_blendCache = source->m_blendCache;
    m_blendCache.RemapLayerIds(oldIds, newIds);

    if (source->m_selectionMaskLayer) {
        m_selectionMaskLayer = source->m_selectionMaskLayer->Clone();
        m_selectionMaskLayer->ref();
    }
    m_selectionMaskInUse = source->m_selectionMaskInUse;
    // The timer moved from the source starts once the copy has its own selection mask layer.
    startMarchingAntsIfWanted();

    // The source's current layer is passed as a position, which names the matching clone because
    // the order is the same. The selection mask layer is count + 1 in both stacks, so it has to be
    // cloned before this. If the top clone is already the one wanted, this call changes nothing,
    // and the calls below still set up the painter and the clipping.
    SetCurrentLayer(source->GetCurrentLayer(), false, false);
    GetCurrentLayerPainter();
    UpdateBrushClippingRect();
    updateLayerFlags();
}

LayerStack::~LayerStack()
{
    if (m_inProxy)
        EndProxy();
    stopMarchingAnts();
    for (Layer* l = m_bottomLayer; l;) {
        // The link is read first, since the release may destroy the layer.
        Layer* next = l->GetLayerAbove();
        leaveContentGroup(l);
        releaseLayer(l);
        l = next;
    }
    // The list is declared empty before the rest is torn down, so that no lookup from here on
    // reaches a released layer.
    m_bottomLayer = m_topLayer = m_currentLayer = nullptr;
    m_positionsValid = false;
    m_layerCount = 0;
    PaintCoreHost::unReferenceViewer(m_viewer);
    m_viewer = nullptr;
    if (Layer* selection = m_selectionMaskLayer) {
        // The member is cleared before the release, which may destroy the layer it pointed to.
        m_selectionMaskLayer = nullptr;
        releaseLayer(selection);
    }
    // Init only nulls the raw layer pointers and releases nothing through them, so it must follow
    // the loop above. Here it serves to let go of the painters, images and flood operation.
    Init();
    m_blendCache.Clear();
}

// Brings the members it covers to their empty state, for both constructors before anything else
// and for the destructor at the end. The viewer, the background colour, the metadata and the blend
// cache are not touched, so the callers handle those themselves.
void LayerStack::Init()
{
    m_compositesSuspended = 0;
    m_selectionMaskLayer = nullptr;
    m_currentLayer = nullptr;
    m_selectionMaskInUse = true;
    m_brushPreviewRegion = ilTile(0, 0, 0, 0, 0, 1);
    m_updateRegion = ilTile(0, 0, 0, 0, 0, 1);
    m_frameBufferRegion = ilTile(0, 0, 0, 0, 0, 1);
    m_lastUpdateRegion = ilTile(0, 0, 0, 0, 0, 1);
    m_maskingPainter = nullptr;
    m_painter = nullptr;
    m_basePainter = nullptr;
    m_belowComposite = nullptr;
    m_aboveComposite = nullptr;
    m_maskComposite = nullptr;
    m_virtualFrameBufferBlender = nullptr;
    m_virtualFrameBufferPainter = nullptr;
    m_virtualFrameBuffer = nullptr;
    m_imagePlanePainter = nullptr;
    m_imagePlane = nullptr;
    m_selectionDisplayPainter = nullptr;
    m_selectionDisplayImage = nullptr;
    m_antsSource = nullptr;
    m_antsTarget = nullptr;
    m_layerCount = 0;
    m_bottomLayer = m_topLayer = nullptr;
    m_positionsValid = false;
    m_targetStencil = false;
    m_inProxy = false;
    m_deferredUpdate = false;
    m_resetAfterUpdate = true;
    m_stackOffsetX = m_stackOffsetY = 0;
    m_antsTimer = 0;
    m_antsPhase = 2147483647u;
    m_selectionDisplayOpacity = 0.5f;
    m_maskDisplayOpacity = 0.5f;
    m_selectionDisplayColor = PaintColor{0.7245f, 0.4274f, 0.3960f, 1.0f};
    m_maskDisplayColor = PaintColor{1.0f, 0.0f, 0.0f, 1.0f};
    m_floodOperation.reset();
}

// Gives back the reference the stack holds on a layer; null is accepted. The painter has to be
// detached first, because the unref may destroy the image it points to.
void LayerStack::releaseLayer(Layer* layer)
{
    if (!layer)
        return;
    detachPaintersFrom(layer);
    layer->unref();
}

void LayerStack::detachPaintersFrom(Layer* layer)
{
    // The painter does not hold its target: it must not keep pointing at an image that goes with
    // the layer. (An image another layer still holds, as a copy's clones do, may stay targeted.)
    ilImage* target = m_basePainter ? m_basePainter->target_img() : nullptr;
    // Both counts at 1 mean that the coming unref takes the layer and its image with it. With a
    // further holder of either one the painter keeps its target.
    if (target && layer->getRefCount() == 1 && target->getRefCount() == 1 &&
        (target == layer->GetImage() || target == layer->GetStencilImage()))
        m_basePainter->retarget(nullptr, false, false);
}

// ---------------------------------------------------------------------------------------------
// Addressing

const std::vector<Layer*>& LayerStack::positions() const
{
    // The table is made on demand from the links and kept until a change in the list clears
    // m_positionsValid. Making it also writes each layer's position hint, although the method is
    // const.
    if (!m_positionsValid) {
        m_positions.clear();
        // The lower bound of 0 keeps a negative count from turning into a huge unsigned size.
        m_positions.reserve(static_cast<std::size_t>(std::max(m_layerCount, 0)));
        for (Layer* l = m_bottomLayer; l; l = l->GetLayerAbove()) {
            m_positions.push_back(l);
            // The size after the push is the 1-based position: the bottom layer gets 1.
            l->SetPositionHint(static_cast<int>(m_positions.size()));
        }
        m_positionsValid = true;
    }
    return m_positions;
}

Layer* LayerStack::layerAtPosition(int position) const
{
    if (position < 1 || position > m_layerCount)
        return nullptr;
    const std::vector<Layer*>& table = positions();
    // The table is built from the links and not from m_layerCount, so its own size is tested too
    // before the access.
    return static_cast<std::size_t>(position) <= table.size() ? table[static_cast<std::size_t>(position) - 1] : nullptr;
}

// With three layers in the list, 1 to 3 are those layers, 4 is the selection mask layer, -2 is the
// current layer, and 0 or 5 gives null. The current layer can itself be the selection mask layer.
Layer* LayerStack::GetLayerFromIndex(int index) const
{
    if (index == -2)
        return m_currentLayer;
    if (index == m_layerCount + 1)
        return m_selectionMaskLayer;
    return layerAtPosition(index);
}

Layer* LayerStack::GetLayerFromHandle(void* handle) const
{
    // The two reserved ids are sorted out before any real id is compared. The selection mask layer
    // needs its own test because the walk over the list never meets it.
    const std::intptr_t id = Layer::sIdFromHandle(handle);
    if (id == Layer::kCurrentLayer)
        return m_currentLayer;
    if (id == Layer::kNoLayer)
        return nullptr;
    if (m_selectionMaskLayer && m_selectionMaskLayer->GetLayerID() == id)
        return m_selectionMaskLayer;
    // Ids are unique, so the current layer, the one most often addressed (a reader setting up
    // the layer it just added), is tried before the walk.
    if (m_currentLayer && m_currentLayer->GetLayerID() == id)
        return m_currentLayer;
    for (Layer* l = m_bottomLayer; l; l = l->GetLayerAbove())
        if (l->GetLayerID() == id)
            return l;
    return nullptr;
}

void* LayerStack::GetLayerHandle(int index) const
{
    Layer* l = GetLayerFromIndex(index);
    return l ? l->GetLayerHandle() : Layer::sHandleFromId(Layer::kNoLayer);
}

// The inverse of GetLayerFromIndex: a 1-based position, count + 1 for the selection mask layer,
// and -1 for null or a layer that is not in this stack.
int LayerStack::GetIndexFromLayer(const Layer* layer) const
{
    if (!layer)
        return -1;
    if (layer == m_selectionMaskLayer)
        return m_layerCount + 1;
    const std::vector<Layer*>& table = positions();
    // The hint is read after positions(), which may have just rewritten it. It is stored in the
    // layer and may be stale or come from another list, so it is believed only if the table holds
    // this very layer at that place.
    const int hint = layer->GetPositionHint();
    if (hint >= 1 && static_cast<std::size_t>(hint) <= table.size() && table[static_cast<std::size_t>(hint) - 1] == layer)
        return hint;
    // A layer of another list, or one whose hint another list overwrote.
    const auto at = std::find(table.begin(), table.end(), layer);
    return at == table.end() ? -1 : static_cast<int>(at - table.begin()) + 1;
}

// Returns a position and not a layer: count + 1 while the selection mask layer is current, and -1
// when there is no current layer.
int LayerStack::GetCurrentLayer() const { return GetIndexFromLayer(m_currentLayer); }

// ---------------------------------------------------------------------------------------------
// Adding and removing

void LayerStack::AddLayerToStack(Layer* layer, bool keepMasksAttached, int position)
{
    // Only links the layer and takes no reference. AddLayer and the copying constructor ref() the
    // layer first, while MoveCurrentLayer passes on the reference the stack already has.
    if (!layer)
        return;
    // The new layer goes directly above the one named here. A position that names no layer, such
    // as 0, leaves reference null, and the layer then goes to the very bottom.
    Layer* reference = position == -2                 ? m_currentLayer
                       : position == m_layerCount + 1 ? m_selectionMaskLayer
                                                      : layerAtPosition(position);
    // The selection mask layer is not in the list: a layer placed relative to it goes to the
    // top rather than being linked to a layer outside the list.
    if (reference && reference == m_selectionMaskLayer)
        reference = m_topLayer;

    // Covers the empty list as well as an insertion under the present bottom layer. Only in the
    // empty list does the new layer also become the top.
    if (!m_bottomLayer || !reference) {
        layer->SetLayerBelow(nullptr);
        layer->SetLayerAbove(m_bottomLayer);
        if (m_bottomLayer)
            m_bottomLayer->SetLayerBelow(layer);
        m_bottomLayer = layer;
        if (!m_topLayer)
            m_topLayer = layer;
    } else {
        // A new colour layer never separates a layer from its masks and stencils.
        if (reference != m_topLayer && keepMasksAttached && stackChannels(layer) == 4)
            while (reference->GetLayerAbove() && stackChannels(reference->GetLayerAbove()) == 1)
                reference = reference->GetLayerAbove();
        // reference may have climbed by now: with a layer A under masks M1 and M2, a colour layer
        // asked for above A goes above M2. The old upper neighbour is read before the links are
        // rewritten, as it would be lost otherwise.
        Layer* above = reference->GetLayerAbove();
        layer->SetLayerBelow(reference);
        layer->SetLayerAbove(above);
        reference->SetLayerAbove(layer);
        if (above)
            above->SetLayerBelow(layer);
        else
            m_topLayer = layer;
    }

    layer->SetContentGroup(m_contentGroup);
    ilSmartImage::sMarkGroupChanged(m_contentGroup);

    // What lies over the new layer is reported to the blend cache as changed. For a layer put on
    // top the list is empty and the cache is left alone.
    aw::vector<unsigned int> ids;
    for (Layer* l = layer->GetLayerAbove(); l; l = l->GetLayerAbove())
        ids.push_back(static_cast<unsigned int>(l->ResourceID()));
    if (!ids.empty())
        m_blendCache.NotifyLayersChanged(ids);
    // A layer put on top keeps every other position: the table grows by one.
    if (m_positionsValid && !layer->GetLayerAbove() &&
        (m_positions.empty() ? !layer->GetLayerBelow() : m_positions.back() == layer->GetLayerBelow())) {
        // The table may grow only if its last entry is the layer directly below the new one. The
        // hint is set along with it, so GetIndexFromLayer finds the layer without a rebuild.
        m_positions.push_back(layer);
        layer->SetPositionHint(static_cast<int>(m_positions.size()));
    } else {
        m_positionsValid = false;
    }
    ++m_layerCount;
}

int LayerStack::AddLayer(Layer* layer, int position, bool rebuild)
{
    if (!layer)
        return -1;
    // A new layer cannot be placed relative to the selection mask layer, which is outside the
    // list, so the topmost listed layer is made current first.
    if (m_currentLayer && m_currentLayer == m_selectionMaskLayer)
        SetCurrentLayer(m_layerCount, false, false);
    layer->ref();
    AddLayerToStack(layer, true, position);
    // Set only after the linking, because position -2 in the call above still refers to the
    // previous current layer.
    m_currentLayer = layer;

    GetCurrentLayerPainter();
    UpdateBrushClippingRect();
    // Both composites were made for the old current layer and are dropped in any case. Without
    // rebuild they stay null, and the caller has to see to them, as DuplicateCurrentLayer does.
    m_aboveComposite = nullptr;
    m_belowComposite = nullptr;
    if (rebuild) {
        MakeAbove(m_aboveComposite, true);
        MakeBelow(m_belowComposite);
    }
    if (PaintOps* p = GetCurrentLayerPainter())
        p->SetLowOrderBitImage(nullptr);

    // A new mask takes over the stack's display colour and opacity, a stencil only the opacity.
    if (layer->IsMaskLayer()) {
        layer->SetMaskDisplayColor(m_maskDisplayColor.r, m_maskDisplayColor.g, m_maskDisplayColor.b,
                                   m_maskDisplayColor.a);
        layer->SetMaskDisplayOpacity(m_maskDisplayOpacity);
    } else if (layer->IsStencilLayer()) {
        layer->SetMaskDisplayOpacity(m_maskDisplayOpacity);
    }

    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    updateLayerFlagsAfterAdding(layer);
    PaintCoreHost::notifyLayerStackChanged(false);
    PaintCoreHost::notifyCurrentLayerChanged();
    Notify(true);
    // The new layer is current at this point, so this is its 1-based position.
    return GetCurrentLayer();
}

Layer* LayerStack::As_ShapeLayer(Layer* layer) { return ShapeLayer::As_ShapeLayer(layer); }

int LayerStack::AddLayer(ilImage* image, ilImage* stencil, bool mask, bool stencilLayer, bool, bool shape,
                         int shapeType, int position, bool rebuild, int x, int y, bool forceAlphaValid)
{
    // Builds a layer from copies of the given images, or an empty one when image is null, and
    // hands it to the other AddLayer. Returns the new position, or -1 if the layer is refused.
    if (m_inProxy)
        EndProxy();
    Layer* reference = position == -2                 ? m_currentLayer
                       : position == m_layerCount + 1 ? m_selectionMaskLayer
                                                      : layerAtPosition(position);
    // A mask or stencil is refused when the layer it would go above belongs to a shape layer.
    // Nothing has been created yet, so the list is unchanged.
    if (reference && (mask || stencilLayer) && As_ShapeLayer(reference->GetOwnerLayer()))
        return -1;
    if (position == -2 && m_currentLayer && m_currentLayer == m_selectionMaskLayer)
        SetCurrentLayer(m_layerCount, false, false);

    aw::Reference<ilSmartImage> colour;
    aw::Reference<ilSmartImage> geometry;
    if (image) {
        // The pixels are copied into a new image with the same fill and at the same coordinates,
        // so the caller's image is not tied to the layer.
        colour = new ilSmartImage(image->getFill());
        const ilTile b = LayerImagesImpl::bounds(image);
        LayerImagesImpl::copy(colour.get(), b.x, b.y, image, b);
        // A warp shape gets a second, separate copy of the pixels as its geometry, next to the
        // colour image.
        if (shape && shapeType == Shape::eWarpShape) {
            geometry = new ilSmartImage(image->getFill());
            LayerImagesImpl::copy(geometry.get(), b.x, b.y, image, b);
        }
        // The channel count overrules the flags. A four-channel image becomes an ordinary layer
        // even if mask or stencilLayer was passed as true, and a one-channel image not marked as a
        // stencil becomes a mask even if mask was false.
        const bool oneChannel = image->getNumChans() == 1;
        if (stencilLayer) {
            stencilLayer = oneChannel;
            // A one-channel layer kind needs a one-channel image.
            mask = mask && oneChannel;
        } else {
            mask = oneChannel;
        }
        if (forceAlphaValid)
            colour->ForceAlphaValid();
    } else {
        const std::uint8_t zero[4] = {0, 0, 0, 0};
        // With no image to judge by, the flags alone choose between one and four channels. The
        // zero fill makes the new layer empty.
        colour = new ilSmartImage(ilPixel(ilUChar, mask || stencilLayer ? 1 : 4, zero));
    }
    aw::Reference<ilSmartImage> stencilCopy;
    if (stencil)
        stencilCopy = LayerImagesImpl::seededCopy(stencil);

    aw::Reference<Layer> layer(
        shape ? static_cast<Layer*>(new ShapeLayer(colour.get(), stencilCopy.get(), geometry.get(), mask, stencilLayer,
                                                   static_cast<Shape::ShapeType>(shapeType), x, y))
              : new Layer(colour.get(), stencilCopy.get(), mask, stencilLayer, eLayerFlagsNew, x, y));
    // The local reference ends with this method; the layer lives on through the reference that
    // AddLayer takes for the stack.
    const int index = AddLayer(layer.get(), position, rebuild);
    if (rebuild) {
        recompositeNow();
        ResetUpdateRegion();
    }
    return index;
}

bool LayerStack::holdsLayer(const Layer* layer) const
{
    if (!layer || layer == m_selectionMaskLayer)
        return false;
    // The table is used only if it is already valid and is not built for this question. A hint
    // that fails to match proves nothing, so the walk below decides.
    if (m_positionsValid) {
        const int hint = layer->GetPositionHint();
        if (hint >= 1 && static_cast<std::size_t>(hint) <= m_positions.size() &&
            m_positions[static_cast<std::size_t>(hint) - 1] == layer)
            return true;
    }
    // Down the links to the bottom of whichever list holds it: as many steps as the layers
    // below it, so emptying a list from the bottom stays linear.
    const Layer* l = layer;
    while (l->GetLayerBelow())
        l = l->GetLayerBelow();
    // Each list has a bottom layer of its own, so comparing the ends tells the lists apart. A
    // layer without links is its own end and matches only when it is the sole layer of this stack.
    return l == m_bottomLayer;
}

void LayerStack::leaveContentGroup(Layer* layer) const
{
    // A layer another stack took since keeps that stack's group.
    if (layer->GetContentGroup() == m_contentGroup)
        layer->SetContentGroup(0);
}

// Unlinks the layer without giving back the stack's reference. DeleteLayer and DeleteAllLayers
// release it afterwards, while MoveCurrentLayer links the same layer in again.
void LayerStack::RemoveLayerFromStack(Layer* layer)
{
    if (!layer)
        return;
    // The layer below becomes current, or the one above if the bottom layer goes. Removing the
    // only layer leaves no current layer. This must happen while the links are still there.
    if (layer == m_currentLayer)
        m_currentLayer = layer->GetLayerBelow() ? layer->GetLayerBelow() : layer->GetLayerAbove();
    // Only a layer of this list changes the list; any other is merely cut from its links.
    if (holdsLayer(layer)) {
        // Taken from the top, every other position stays; elsewhere the table is made again.
        if (m_positionsValid && !m_positions.empty() && m_positions.back() == layer)
            m_positions.pop_back();
        else
            m_positionsValid = false;
        // Both neighbours are joined to each other, and a layer at either end hands that end on to
        // its neighbour. For the only layer both ends become null.
        Layer* below = layer->GetLayerBelow();
        Layer* above = layer->GetLayerAbove();
        if (below)
            below->SetLayerAbove(above);
        if (above)
            above->SetLayerBelow(below);
        if (m_bottomLayer == layer)
            m_bottomLayer = above;
        if (m_topLayer == layer)
            m_topLayer = below;
        --m_layerCount;
        leaveContentGroup(layer);
        ilSmartImage::sMarkGroupChanged(m_contentGroup);
    }
    // The layer's own links are cut last, since everything above reads them. A stale link would
    // make holdsLayer walk into a list the layer has left.
    layer->SetLayerAbove(nullptr);
    layer->SetLayerBelow(nullptr);
    m_blendCache.NotifyLayerChanged(static_cast<unsigned int>(layer->ResourceID()));
}

void LayerStack::DeleteLayer(Layer* layer)
{
    if (layer) {
        // The id is read now because the layer may be gone by the time the cache is told of the
        // change below.
        const unsigned int id = static_cast<unsigned int>(layer->ResourceID());
        // A layer with no neighbour on either side is the last one and takes the other branch.
        if (layer->GetLayerBelow() || layer->GetLayerAbove()) {
            if (layer == m_currentLayer)
                m_currentLayer = layer->GetLayerBelow() ? layer->GetLayerBelow() : layer->GetLayerAbove();
            RemoveLayerFromStack(layer);
            releaseLayer(layer);
        } else {
            // The last layer is emptied, never removed: a canvas keeps one layer.
            layer->ClearStencil();
            // The pixels within the bounds are zeroed, and the fill is set to zero as well, so
            // that the area outside them is empty too.
            if (ilImage* colour = layer->GetImage()) {
                const std::uint8_t zero[4] = {0, 0, 0, 0};
                LayerImagesImpl::fill(colour, LayerImagesImpl::bounds(colour), zero);
                (void)colour->setFill(ilPixel(ilUChar, colour->getNumChans(), zero));
            }
            layer->ShrinkBounds(false, false);
        }
        m_blendCache.NotifyLayerChanged(id);
    }
    PaintCoreHost::notifyLayerStackChanged(false);
    if (PaintOps* p = GetCurrentLayerPainter())
        p->SetLowOrderBitImage(nullptr);
    updateLayerFlags();
}

void LayerStack::DeleteCurrentLayer(void* handle, bool update)
{
    if (m_inProxy)
        EndProxy();
    // Despite the name, the handle may refer to any layer of the stack. One that names no layer
    // ends the call without a change.
    Layer* layer = GetLayerFromHandle(handle);
    if (!layer)
        return;
    // An ordinary layer takes its run of masks and stencils with it. Each of them has at least
    // this layer below it, so DeleteLayer really unlinks it rather than emptying it, and the loop
    // comes to an end. A mask or stencil is deleted alone.
    if (!stackIsMaskOrStencil(layer))
        while (stackIsMaskOrStencil(layer->GetLayerAbove()))
            DeleteLayer(layer->GetLayerAbove());
    DeleteLayer(layer);
    // Without update neither the composites nor the display are refreshed, which lets a caller
    // delete several layers and rebuild once.
    if (update) {
        GetCurrentLayerPainter();
        UpdateBrushClippingRect();
        DamageRegion(m_canvasBounds);
        MakeBelow(m_belowComposite);
        MakeAbove(m_aboveComposite, true);
        ForceUpdate();
    }
    updateLayerFlags();
    Notify(true);
}

void LayerStack::DeleteAllLayers()
{
    if (m_inProxy)
        EndProxy();
    // Unlike DeleteLayer, this also removes the last layer and leaves an empty list. Each removal
    // moves m_bottomLayer up by one, which ends the loop. The selection mask layer is not in the
    // list and stays.
    while (Layer* l = m_bottomLayer) {
        RemoveLayerFromStack(l);
        releaseLayer(l);
    }
    m_blendCache.Clear();
    m_aboveComposite = nullptr;
    m_belowComposite = nullptr;
    PaintCoreHost::notifyLayerStackChanged(false);
    updateLayerFlags();
}

// ---------------------------------------------------------------------------------------------
// Duplicating and moving

void LayerStack::DuplicateCurrentLayer(bool)
{
    Layer* source = m_currentLayer;
    if (!source || source == m_selectionMaskLayer)
        return;
    if (m_inProxy)
        EndProxy();
    CropLayerToBrushClippingRect(Layer::sHandleFromId(Layer::kCurrentLayer));

    // The properties are collected from the source before the copy is added, because AddLayer then
    // makes the copy the current layer.
    int x = 0, y = 0;
    source->GetOffset(x, y);
    const float opacity = source->GetOpacity();
    const LayerPivot pivot = source->GetPivot();
    const bool hasText = (source->GetLayerFlags() & eLayerText) != 0;
    aw::Reference<LayerTextObj> text = hasText ? source->GetTextObject() : nullptr;
    const PSDBlendMode mode = source->GetLayerBlendMode();

    // "<name>-<n>" with the first n that no layer of the list bears.
    const std::string base = std::string(source->GetLayerName()).substr(0, kDuplicateBaseChars);
    std::string name;
    for (int n = 1;; ++n) {
        // The number is added to the full name, even one that already ends in a number. "Ink"
        // becomes "Ink-2" if "Ink-1" is taken, while duplicating "Ink-1" itself gives "Ink-1-1".
        name = base + "-" + std::to_string(n);
        bool taken = false;
        for (Layer* l = m_bottomLayer; l && !taken; l = l->GetLayerAbove())
            taken = name == l->GetLayerName();
        if (!taken)
            break;
    }

    ilImage* image = source->GetImage();
    aw::Reference<ilSmartImage> masked;
    if (m_maskComposite && image) {
        // Only what the mask composite leaves open is duplicated.
        masked = new ilSmartImage(image->getFill());
        const ilTile b = LayerImagesImpl::bounds(image);
        LayerImagesImpl::copy(masked.get(), b.x, b.y, image, b);
        // The area spans the copied pixels, the mask composite and the canvas.
        const ilTile u = ilTileUnion(masked->getBounds(), ilTileUnion(m_maskComposite->getBounds(), m_canvasBounds));
        // With these blend factors the source adds nothing and only scales the copy by one minus
        // its alpha: full alpha erases a pixel and zero alpha keeps it. The composite is read at
        // the layer's offset, so with an x offset of 10, column 5 of the layer is tested against
        // column 15 of the composite.
        aw::Reference<PaintOps> eraser(new PaintOps(masked.get(), 1));
        (void)eraser->blend_func(eBlendZero, eBlendOneMinusSrcAlpha);
        (void)eraser->rect_copy(u.x, u.y, u.nx, u.ny, m_maskComposite.get(), u.x + source->getXOffset(),
                                u.y + source->getYOffset(), nullptr, 1.0f, 1.0f);
        masked->ForceShrinkAttempt(false);
        image = masked.get();
    }

    AddLayer(image, source->GetStencilImage(), source->IsMaskLayer(), source->IsStencilLayer(), false, false, 0, -2,
             false, x, y, false);
    // If AddLayer refused the copy, as it does for a mask whose neighbour belongs to a shape
    // layer, the source is still current. The test below then keeps the source from being renamed
    // and changed.
    Layer* copy = m_currentLayer;
    if (copy && copy != source) {
        copy->SetLayerBlendMode(mode);
        copy->SetLayerName(name.c_str());
        copy->SetOffset(static_cast<float>(x), static_cast<float>(y));
        copy->SetOpacity(opacity);
        copy->SetPivot(pivot);
        m_blendCache.NotifyLayerChanged(static_cast<unsigned int>(copy->ResourceID()));
        if (hasText) {
            if (text) {
                // The text object is copied and not shared, so a later edit of one layer's text
                // leaves the other alone.
                aw::Reference<LayerTextObj> textCopy(new LayerTextObj(*text));
                copy->SetTextObject(textCopy.get());
            }
            copy->SetLayerFlag(eLayerText, true);
        }
        // The bounds are in the layer's own coordinates and are moved by its offset before they
        // meet the canvas bounds.
        ilTile bounds = copy->getLayerBounds(true);
        bounds.x += copy->getXOffset();
        bounds.y += copy->getYOffset();
        DamageRegion(ilTile(bounds, m_canvasBounds));
    }

    // The layer was added without a rebuild, so the composites are made here once, after blend
    // mode, opacity and offset have been set.
    MakeAbove(m_aboveComposite, true);
    MakeBelow(m_belowComposite);
    recompositeNow();
    ResetUpdateRegion();
    PaintCoreHost::redrawAll();
}

void LayerStack::MoveCurrentLayer(int target)
{
    if (m_inProxy)
        EndProxy();
    Layer* current = m_currentLayer;
    if (!current || current == m_selectionMaskLayer || m_layerCount < 1)
        return;
    // t is the clamped position used to find the reference layer. The raw target is kept, because
    // a value above the layer count has a meaning of its own further down.
    int t = std::clamp(target, 1, m_layerCount);
    // A mask is kept off the bottom position, where it would have no layer under it to belong to.
    if (t == 1 && current->IsMaskLayer())
        t = 2;
    if (t == GetIndexFromLayer(current))
        return;

    Layer* reference = layerAtPosition(t);
    // An ordinary layer moves together with the run of masks and stencils above it. For a mask or
    // stencil the group is that one layer.
    Layer* groupEnd = current;
    if (!stackIsMaskOrStencil(current))
        while (stackIsMaskOrStencil(groupEnd->GetLayerAbove()))
            groupEnd = groupEnd->GetLayerAbove();
    // A group already lies directly below a layer of its own run: moving it there moves
    // nothing (unlinking the group would lose the reference's place in the list).
    for (Layer* l = current; reference; l = l->GetLayerAbove()) {
        if (l == reference)
            return;
        if (l == groupEnd)
            break;
    }

    // Taken before the removals below, each of which lowers m_layerCount.
    const int countBefore = m_layerCount;
    // The members are listed first, since RemoveLayerFromStack cuts the very links this walk
    // follows.
    aw::vector<Layer*> group;
    for (Layer* l = current;; l = l->GetLayerAbove()) {
        group.push_back(l);
        if (l == groupEnd)
            break;
    }
    for (Layer* l : group)
        RemoveLayerFromStack(l);

    // The group goes directly below the reference layer, or on top for a target beyond the old
    // count. With A, B, C, D from the bottom, moving A to 4 gives B, C, A, D and moving it to 5
    // gives B, C, D, A. The neighbour is read after the removal, so it cannot be a member of the
    // group.
    Layer* insertion = target > countBefore ? m_topLayer : reference->GetLayerBelow();
    // If the reference is the bottom layer, insertion is null. AddLayerToStack then finds no
    // reference and puts the first member at the very bottom.
    m_currentLayer = insertion;
    for (Layer* l : group) {
        // Each member goes above the one before it, which was made current, so the group keeps its
        // inner order. No ref() is needed: the reference held before the move still stands.
        AddLayerToStack(l, false, -2);
        m_currentLayer = l;
    }
    // The loop leaves the last mask of the group current; this turns back to the layer that was
    // moved.
    m_currentLayer = group[0];

    MakeAbove(m_aboveComposite, true);
    MakeBelow(m_belowComposite);
    GetCurrentLayerPainter();
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    ForceUpdate();
}

// ---------------------------------------------------------------------------------------------
// Current layer, flags, stencil target

void LayerStack::SetCurrentLayer(int index, bool redraw, bool force)
{
    // Any index is clamped, so -2 means the bottom layer here and not the current one, and a value
    // past the list selects the selection mask layer.
    Layer* layer = GetLayerFromIndex(std::clamp(index, 1, m_layerCount + 1));
    if (layer && (force || layer != m_currentLayer)) {
        if (m_inProxy)
            EndProxy();
        m_currentLayer = layer;
        Notify(false);
        // A change without redraw or force remakes only the mask composite. The composites above
        // and below stay as they were until somebody rebuilds them.
        if (force || redraw) {
            GetCurrentLayerPainter();
            MakeAbove(m_aboveComposite, true);
            MakeBelow(m_belowComposite);
        } else {
            MakeMaskComposite();
        }
        UpdateBrushClippingRect();
        layer->SetStencilCompositeDirty(true);
        PaintCoreHost::notifyLayerStackChanged(false);
        PaintCoreHost::notifyCurrentLayerChanged();
    }
    // The redraw takes place even if the layer was already current. The update regions are reset
    // last, after the compositing has used them.
    if (redraw) {
        DamageRegion(m_canvasBounds);
        forceUpdateBeforeReset();
        PaintCoreHost::redrawAll();
        ResetUpdateRegion();
    }
}

void LayerStack::forceUpdateBeforeReset()
{
    // A deferred update leaves the compositing to the host's next paint, and the regions are
    // reset before that paint comes: the image plane would keep what it held (a new one,
    // nothing at all). It is composited now; the host hears of it and uploads it.
    if (m_deferredUpdate)
        recompositeNow();
    // Runs in both cases; for a deferred update the compositing has already been done at this
    // point.
    ForceUpdate();
}

namespace {

// A layer's flag word where it stands: the background layer (the lowest with the background
// bit) loses the raster and side bits, the layers above it are marked above it, those below it
// below it (when there is one). A text layer is not raster; a layer hidden from the panel keeps
// that bit alone.
unsigned stackedLayerFlags(unsigned flags, bool isBackground, bool pastBackground, bool hasBackground)
{
    const auto kindBits = [](unsigned f) {
        // Text is tested before the hidden bit, so a hidden text layer keeps its other bits and
        // loses only the raster one.
        if (f & eLayerText)
            return f & ~unsigned(eLayerRaster);
        if (f & eLayerHidden)
            return unsigned(eLayerHidden);
        return f | eLayerRaster;
    };
    if (isBackground)
        return flags & ~unsigned(eLayerRaster | eLayerAboveBackground | eLayerBelowBackground);
    if (pastBackground)
        return kindBits((flags | eLayerAboveBackground) & ~unsigned(eLayerBelowBackground));
    flags = kindBits(flags & ~unsigned(eLayerAboveBackground | eLayerBelowBackground));
    // The below mark is added after the kind bits have been worked out, so a hidden layer under
    // the background carries it too. Without a background there is neither mark.
    return hasBackground ? flags | eLayerBelowBackground : flags;
}

} // namespace

void LayerStack::updateLayerFlags()
{
    Layer* background = nullptr;
    // The search stops at the lowest layer with the background bit. A second one higher up is
    // treated like any other layer above the background.
    for (Layer* l = m_bottomLayer; l && !background; l = l->GetLayerAbove())
        if (l->GetLayerFlags() & eLayerBackground)
            background = l;
    bool pastBackground = false;
    for (Layer* l = m_bottomLayer; l; l = l->GetLayerAbove()) {
        l->SetLayerFlags(stackedLayerFlags(l->GetLayerFlags(), l == background, pastBackground, background != nullptr));
        // Updated after the layer's own flags are set, so the background does not count as lying
        // above itself.
        pastBackground = pastBackground || l == background;
    }
}

void LayerStack::updateLayerFlagsAfterAdding(Layer* layer)
{
    // A new top layer that is no background changes no other layer's place: only its own word
    // is set, from the word of the layer under it (which the last update set). Each addition
    // walking the whole list made loading a file of many layers quadratic.
    if (!layer || layer->GetLayerAbove() || (layer->GetLayerFlags() & eLayerBackground)) {
        updateLayerFlags();
        return;
    }
    const Layer* below = layer->GetLayerBelow();
    const bool pastBackground =
        below && (below->GetLayerFlags() & (unsigned(eLayerBackground) | unsigned(eLayerAboveBackground))) != 0;
    // Seen from the top layer, a background can only lie underneath. Being past it and there being
    // one are the same thing, hence the same value twice.
    layer->SetLayerFlags(stackedLayerFlags(layer->GetLayerFlags(), false, pastBackground, pastBackground));
}

void LayerStack::TargetStencil(bool on)
{
    // The target cannot change in the middle of a brush stroke, and the request is then dropped
    // rather than kept for later.
    if (PaintCore.InBrushStroke() || m_targetStencil == on)
        return;
    m_targetStencil = on;
    // The painters were set up for the other target. They are let go before GetCurrentLayerPainter
    // is asked for a painter under the new setting.
    m_maskingPainter = nullptr;
    m_basePainter = nullptr;
    m_painter = nullptr;
    GetCurrentLayerPainter();
}

// ---------------------------------------------------------------------------------------------
// Viewer, background, offsets, metadata

ViewerParms* LayerStack::GetViewerParms() { return PaintCoreHost::getViewerParms(m_viewer); }

void LayerStack::SetViewerParms(const ViewerParms& parms)
{
    PaintCoreHost::setViewerParms(m_viewer, parms);
    wrapImagePlane();
}

std::uint32_t LayerStack::GetPackedBackgroundColor() const
{
    const auto byte = [](float c) {
        // Adding a half before truncating rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
        // Nothing is clamped, so channels must lie within 0 to 1; a result of 258 would be stored
        // as 2.
        return static_cast<std::uint32_t>(PaintCoreMath::truncToInt(c * 255.0f + 0.5f)) & 0xFFu;
    };
    return byte(m_backgroundColor.r) | byte(m_backgroundColor.g) << 8 | byte(m_backgroundColor.b) << 16 |
           byte(m_backgroundColor.a) << 24;
}

void LayerStack::SetBackgroundColor(const PaintColor& rgba, bool rebuild)
{
    // The packed colours are compared and not the floats, so a change too small to alter a byte
    // keeps the cache.
    const std::uint32_t before = GetPackedBackgroundColor();
    m_backgroundColor = rgba;
    // Every cached run lies over the old background.
    if (GetPackedBackgroundColor() != before)
        m_blendCache.Clear();
    // The background lies under the layers, so only the lower composite has to be remade.
    if (rebuild)
        MakeBelow(m_belowComposite);
    GetCurrentLayerPainter();
    UpdateBrushClippingRect();
    DamageRegion(m_canvasBounds);
    ForceUpdate();
}

void LayerStack::SetLayerStackOffset(int x, int y)
{
    // The offset is only stored; nothing is damaged or redrawn here.
    m_stackOffsetX = x;
    m_stackOffsetY = y;
}

void LayerStack::GetLayerStackOffset(int& x, int& y) const
{
    x = m_stackOffsetX;
    y = m_stackOffsetY;
}

void LayerStack::SetLayerStackMetadata(const char* text)
{
    // Null and an empty text both store an empty string, and only this flag tells them apart.
    m_hasMetadata = text != nullptr;
    m_metadata = text ? text : "";
}
