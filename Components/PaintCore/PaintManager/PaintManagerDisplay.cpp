// PaintCore's side of the canvas view's redraws (the screen-update bracket, damage, composites,
// the frame buffer) and of the layer panel's thumbnails (the timer that tells the host, a while
// after the last edit, that the layers changed).

#include "PaintManager.h"

#include "Layer.h"
#include "LayerStack.h"
#include "PaintCoreHost.h"
#include "PaintOps.h"
#include "PntHostCallbacks.h"
#include "ilSPMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Screen update

void PaintManager::BeginScreenUpdate(int slot)
{
    if (LayerStack* stack = stackAt(slot))
        stack->BeginUpdate();
}

ilTile PaintManager::GetUpdateRegion(int slot)
{
    LayerStack* stack = stackAt(slot);
    // The region is copied out, so the caller's tile does not follow later damage. A slot without
    // a stack gives a tile with zero extents.
    return stack ? *stack->GetUpdateRegion() : ilTile(0, 0, 0, 0, 0, 0);
}

ilSPMemoryImg* PaintManager::GetUpdateImage(int slot, bool render)
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetUpdateImage(render) : nullptr;
}

ilSPMemoryImg* PaintManager::GetViewPreviewImage(int slot, int width, int height)
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetViewPreviewImage(width, height) : nullptr;
}

bool PaintManager::HasViewPreview(int slot)
{
    LayerStack* stack = stackAt(slot);
    return stack && stack->HasViewPreview();
}

void PaintManager::EndScreenUpdate(int slot)
{
    // The bracket closes before the preview's proxy ends, so the update that just finished could
    // still show the dab, and the layer loses it right afterwards.
    if (LayerStack* stack = stackAt(slot))
        stack->EndUpdate();
    if (!m_previewProxyPending)
        return;
    // Cleared before the proxy ends, so one preview is ended once even if ending it leads back
    // here. The slot was stored by BrushPreviewPoint and need not be the slot whose update has
    // just ended.
    m_previewProxyPending = false;
    if (LayerStack* preview = stackAt(m_previewProxySlot)) {
        (void)preview->GetCurrentLayerPainter();
        preview->EndProxy();
    }
}

// ---------------------------------------------------------------------------------------------
// Damage, composites and frame buffer

void PaintManager::DamageRegion(const ilTile& tile, int slot)
{
    if (LayerStack* stack = stackAt(slot))
        stack->DamageRegion(tile);
}

void PaintManager::DamageScreenRegion(const ilTile& tile, bool canvas, int slot)
{
    LayerStack* stack = stackAt(slot);
    if (!stack)
        return;
    auto toCanvas = [stack](float& x, float& y) { stack->ScreenToLayerStackCoords(x, y); };
    ilTile damaged;
    // Under rotation the tile becomes a tilted rectangle on the canvas, so all four corners are
    // converted and their bounding box is damaged. Two opposite corners would miss part of it.
    if (stack->GetTransform().rotation != 0.0f) {
        const float x0 = static_cast<float>(tile.x), y0 = static_cast<float>(tile.y);
        // The far corner is the last pixel inside the tile, not one past it: x 10 with nx 5 covers
        // 10 to 14, so x1 is 14.
        const float x1 = static_cast<float>(tile.x + tile.nx - 1), y1 = static_cast<float>(tile.y + tile.ny - 1);
        float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
        for (int i = 0; i < 4; ++i)
            toCanvas(xs[i], ys[i]);
        const float minX = *std::min_element(xs, xs + 4), maxX = *std::max_element(xs, xs + 4);
        const float minY = *std::min_element(ys, ys + 4), maxY = *std::max_element(ys, ys + 4);
        damaged.x = static_cast<int>(minX);
        damaged.y = static_cast<int>(minY);
        // With minX 2.3 and maxX 7.8, x is 2 and nx is int(5.8) + 1 = 6, which covers columns 2 to
        // 7.
        damaged.nx = static_cast<int>(maxX - static_cast<float>(damaged.x)) + 1;
        damaged.ny = static_cast<int>(maxY - static_cast<float>(damaged.y)) + 1;
    } else {
        float ax = std::floor(static_cast<float>(tile.x)), ay = std::floor(static_cast<float>(tile.y));
        float bx = std::ceil(static_cast<float>(tile.x + tile.nx - 1));
        float by = std::ceil(static_cast<float>(tile.y + tile.ny - 1));
        toCanvas(ax, ay);
        toCanvas(bx, by);
        // Rounded outward, so that partly covered pixels are redrawn too: 2.3 and 7.8 become 2 and
        // 8, and nx is 7.
        ax = std::floor(ax);
        ay = std::floor(ay);
        bx = std::ceil(bx);
        by = std::ceil(by);
        damaged.x = static_cast<int>(ax);
        damaged.y = static_cast<int>(ay);
        damaged.nx = static_cast<int>(bx - ax) + 1;
        damaged.ny = static_cast<int>(by - ay) + 1;
    }
    damaged.z = 0;
    damaged.nz = 1;
    if (canvas)
        stack->DamageRegion(damaged);
    else
        stack->DamageVFBRegion(damaged);
}

void PaintManager::SuspendLayerStackComposites(int slot)
{
    // Needs a matching ResumeLayerStackComposites. drawPaintCorePath puts the pair around a whole
    // replayed stroke.
    if (LayerStack* stack = stackAt(slot))
        stack->SuspendComposites();
}

void PaintManager::ResumeLayerStackComposites(int slot)
{
    if (LayerStack* stack = stackAt(slot))
        stack->ResumeComposites();
}

void PaintManager::ForceUpdate()
{
    if (m_currentStack)
        m_currentStack->ForceUpdate();
}

void PaintManager::UpdateImagePlaneBits(bool below, bool above)
{
    if (m_currentStack)
        m_currentStack->RedrawEntireCanvasNow(below, above);
}

aw::Reference<ilSPMemoryImg> PaintManager::GetCompositeImage(int slot)
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetCompositeImage() : nullptr;
}

void PaintManager::NotifyImagePlaneResize(int slot, bool remakeComposites)
{
    if (LayerStack* stack = stackAt(slot))
        stack->NotifyImagePlaneResize(remakeComposites);
}

void PaintManager::SetVirtualFrameBuffer(unsigned* pixels, int width, int height, int slot)
{
    if (LayerStack* stack = stackAt(slot))
        stack->SetVirtualFrameBuffer(pixels, width, height);
}

void PaintManager::SetDisplayUpdate(int slot, bool displayUpdate, bool resetDamagedTile)
{
    if (LayerStack* stack = stackAt(slot)) {
        stack->SetDisplayUpdate(displayUpdate);
        stack->SetResetDamagedTile(resetDamagedTile);
    }
}

bool PaintManager::GetDisplayUpdate(int slot)
{
    LayerStack* stack = stackAt(slot);
    return stack && stack->GetDisplayUpdate();
}

bool PaintManager::GetResetDamagedTile(int slot)
{
    LayerStack* stack = stackAt(slot);
    return stack && stack->GetResetDamagedTile();
}

ilTile PaintManager::GetCanvasScrnBounds(int slot)
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetCanvasScrnBounds() : ilTile(0, 0, 0, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Thumbnails

namespace {

// The canvas's thumbnail signature with the canvas itself folded in; 0 without one.
std::uint64_t canvasThumbnailSignature(LayerStack* stack)
{
    // Two canvases whose layers give equal signatures still differ by the stack's address, so
    // WatchThumbnails sees a switch of canvas as a change.
    return stack ? Layer::sFoldKey(stack->GetThumbnailSignature(), reinterpret_cast<std::uintptr_t>(stack)) : 0;
}

} // namespace

void PaintManager::StartThumbnailUpdateTimer()
{
    // The layer is marked dirty before the early return below, so the mark is kept even when no
    // timer is armed now.
    if (m_currentStack)
        m_currentStack->setLayerThumbnailDirty(m_currentStack->GetCurrentLayer());
    if (sm_thumbnailTimer != -1) {
        PntHost::stopTimer(sm_thumbnailTimer);
        sm_thumbnailTimer = -1;
    }
    LayerStack* stack = stackAt(m_currentSlot);
    // During a stroke or an open proxy the timer stays stopped. EndBrushStroke calls this method
    // once it has cleared m_inBrushStroke, and the timer can then be armed.
    if (m_inBrushStroke || (stack && stack->InProxy()))
        return;
    armThumbnailTimer();
}

void PaintManager::armThumbnailTimer()
{
    // A running timer is replaced, not joined by a second one, so each edit starts the delay
    // afresh and a burst of edits ends in one notice.
    if (sm_thumbnailTimer != -1)
        PntHost::stopTimer(sm_thumbnailTimer);
    // Records the state that the pending notice will cover. WatchThumbnails compares against it
    // and restarts the delay only when something has changed since.
    m_thumbnailSignature = canvasThumbnailSignature(stackAt(m_currentSlot));
    sm_thumbnailTimer = PntHost::startTimer(kThumbnailDelay, &PaintManagerEndStrokeIdleHandler, nullptr);
}

void PaintManager::WatchThumbnails()
{
    LayerStack* stack = stackAt(m_currentSlot);
    if (!stack || m_inBrushStroke || stack->InProxy())
        return;
    // Arming stores the new signature, so repeated calls without a further change leave the
    // running delay alone instead of putting it off for ever.
    if (canvasThumbnailSignature(stack) != m_thumbnailSignature)
        armThumbnailTimer();
}

void PaintManager::StopTimers()
{
    if (sm_thumbnailTimer != -1)
        PntHost::stopTimer(sm_thumbnailTimer);
    sm_thumbnailTimer = -1;
}

void PaintManagerEndStrokeIdleHandler(void*)
{
    // A busy host returns before StopTimers, so the timer is neither stopped nor forgotten and the
    // notice is not given up.
    if (PaintCoreHost::isBusy())
        return;
    PaintCore.StopTimers();
    // The timer is already stopped here and no notice goes out. The end of the running stroke
    // starts the timer again.
    if (PaintCore.InBrushStroke())
        return;
    PaintCoreHost::delayedNotifyImagePlaneChanged();
}

namespace {

// A thumbnail the stack made for its caller: its count moves into the reference.
aw::Reference<ilSPMemoryImg> adoptThumbnail(ilSPMemoryImg* image)
{
    // The reference takes its own count before the maker's is dropped (1, 2, 1), so the image
    // cannot be freed between the two steps.
    aw::Reference<ilSPMemoryImg> held(image);
    if (image)
        (void)image->unref();
    return held;
}

} // namespace

aw::Reference<ilSPMemoryImg> PaintManager::getLayerThumbnailImage(void* handle, int slot, float scale)
{
    LayerStack* stack = stackAt(slot);
    return stack ? getLayerThumbnailImageAt(stack->GetLayerIndex(handle), slot, scale) : nullptr;
}

aw::Reference<ilSPMemoryImg> PaintManager::getLayerCurrentThumbnailImage(void* handle, int slot, float scale)
{
    LayerStack* stack = stackAt(slot);
    return stack ? getLayerCurrentThumbnailImageAt(stack->GetLayerIndex(handle), slot, scale) : nullptr;
}

aw::Reference<ilSPMemoryImg> PaintManager::getLayerThumbnailImageAt(int index, int slot, float scale)
{
    LayerStack* stack = stackAt(slot);
    if (!stack)
        return nullptr;
    // A dirty thumbnail is about to be made from the layer's pixels, so the preview dab is taken
    // away first or it would appear in the picture. The preview cleared is the current stack's,
    // whichever slot was asked for.
    if (stack->isLayerThumbnailDirty(index))
        ClearBrushPreview();
    return adoptThumbnail(stack->getLayerThumbnailImage(index, scale));
}

aw::Reference<ilSPMemoryImg> PaintManager::getLayerCurrentThumbnailImageAt(int index, int slot, float scale)
{
    LayerStack* stack = stackAt(slot);
    if (!stack)
        return nullptr;
    // Unlike getLayerThumbnailImageAt, this leaves the brush preview in place, even when the
    // thumbnail is dirty.
    return adoptThumbnail(stack->getLayerThumbnailImage(index, scale));
}

int PaintManager::GetThumbnailNotReadyLayerCount(int slot) const
{
    LayerStack* stack = stackAt(slot);
    return stack ? stack->GetThumbnailNotReadyLayerCount() : 0;
}
