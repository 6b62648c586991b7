/*
 * Moves the canvas from one box to another and cuts the layers to it. performCommand runs the
 * command and then crops the layers, all under one undo group. The command itself handles only the
 * offsets and the canvas image, and apply undoes them by swapping the two boxes.
 */
#include "TpCropCommand.h"

#include "Layer.h"
#include "LayerIterator.h"
#include "PaintManager.h"
#include "TpCanvasLink.h"
#include "TpCommandSupport.h"
#include "TpPaintCoreCommand.h"
#include "TpToolLink.h"
#include "ViewerParms.h"
#include "awBusyCursor.h"
#include "ilSPMemoryImg.h"

#include <algorithm>

namespace {
void* currentLayerHandle() { return Layer::sHandleFromId(Layer::kCurrentLayer); }
} // namespace

TpCropCommand::TpCropCommand(awUndo::Group* group, const ilTile& oldTile, const ilTile& newTile, bool allowGrowth)
    : awUndo::Command(group, nullptr), m_oldTile(oldTile), m_newTile(newTile)
{
    // Each side is cut on its own, so a side already below the limit keeps its length and the
    // proportions can change.
    if (!PaintCore.isValidSize(m_newTile.nx, m_newTile.ny)) {
        m_newTile.nx = std::min(m_newTile.nx, kClampedSide);
        m_newTile.ny = std::min(m_newTile.ny, kClampedSide);
    }
    // Without growth the new box is held to the part inside the old one.
    if (!allowGrowth) {
        const ilTile cut(m_newTile, m_oldTile);
        m_newTile.x = cut.x;
        m_newTile.y = cut.y;
        m_newTile.nx = cut.nx;
        m_newTile.ny = cut.ny;
    }
}

bool TpCropCommand::performCommand(const ilTile& oldTile, const ilTile& newTile, bool allowGrowth,
                                   awUndo::Group* group)
{
    awBusyCursor busy;
    if (group == nullptr)
        group = TpCommandSupport::newGroup("CropCommand");
    if (group == nullptr)
        return false;
    // Stays set until the layers are cropped, so their changes join this group, and is cleared
    // afterwards so that later changes do not.
    TpPaintCoreCommand::setUndoGroup(group);
    auto* command = new TpCropCommand(group, oldTile, newTile, allowGrowth);
    const bool done = command->commandDoIt();
    // Needs the canvas already resized, because it crops to the bounds read at that moment. It is
    // outside commandDoIt, so a redo of this command does not repeat it.
    cropLayersToCanvas(PaintManager::kCurrentSlot);
    TpPaintCoreCommand::setUndoGroup(nullptr);
    return done;
}

bool TpCropCommand::apply(bool forward)
{
    const ilTile& from = forward ? m_oldTile : m_newTile;
    const ilTile& to = forward ? m_newTile : m_oldTile;
    if (const LayerStackTransform* current = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot)) {
        LayerStackTransform t = *current;
        // The move is scaled here: an origin going from 0 to 10 at scale 2 lowers offsetX by 20,
        // and undo adds the 20 back.
        t.offsetX -= static_cast<float>(to.x - from.x) * t.scaleX;
        t.offsetY -= static_cast<float>(to.y - from.y) * t.scaleY;
        PaintCore.SetLayerStackTransform(t, PaintManager::kCurrentSlot);
    }
    int ox = 0, oy = 0;
    PaintCore.GetLayerStackOffset(ox, oy, PaintManager::kCurrentSlot);
    // The same move unscaled: 0 to 10 lowers the offset by 10.
    PaintCore.SetLayerStackOffset(ox + from.x - to.x, oy + from.y - to.y, PaintManager::kCurrentSlot);
    resizeCanvasImage(to.nx, to.ny);
    if (TpCanvasLink* view = TpCanvasLink::sInstalled())
        if (!view->isRedrawBlocked())
            view->redrawAll();
    TpToolLink::sCanvasChangedSignal()();
    return true;
}

bool TpCropCommand::commandDoIt() { return apply(true); }

bool TpCropCommand::commandUndoIt() { return apply(false); }

ilTile TpCropCommand::sCanvasTile()
{
    int x = 0, y = 0, w = 0, h = 0;
    PaintCore.GetCanvasBounds(x, y, w, h, PaintManager::kCurrentSlot);
    return ilTile(x, y, 0, w, h, 1);
}

void TpCropCommand::sCropEveryLayer(const ilTile& tile, bool updateEach)
{
    const int remembered = PaintCore.GetCurrentLayer(PaintManager::kCurrentSlot);
    LayerIterator it;
    it.m_stackSlot = PaintManager::kCurrentSlot;
    it.Reset();
    int slot = 0, index = 0;
    // CropLayer is given the current layer's handle, so each layer is made current first and the
    // remembered one is restored after the loop.
    while (it.Next(slot, index) != Layer::sHandleFromId(Layer::kNoLayer)) {
        (void)PaintCore.SetCurrentLayer(index, PaintManager::kCurrentSlot, updateEach, false);
        PaintCore.CropLayer(tile, currentLayerHandle(), true);
    }
    (void)PaintCore.SetCurrentLayer(remembered, PaintManager::kCurrentSlot, true, false);
}

void TpCropCommand::cropLayersToCanvas(int canvas)
{
    // The bounds and the crop below both work on the current stack, so another canvas has to
    // become current first.
    if (canvas != PaintManager::kCurrentSlot && canvas != PaintCore.GetCurrentLayerStack())
        PaintCore.SetCurrentLayerStack(canvas);
    sCropEveryLayer(sCanvasTile(), false);
}

void TpCropCommand::resizeCanvasImage(int width, int height)
{
    awBusyCursor busy;
    const int slot = PaintCore.GetCurrentLayerStack();
    if (ViewerParms* current = PaintCore.GetViewerParms(slot)) {
        ViewerParms parms = *current;
        parms.viewerImage = new ilSPMemoryImg(ilSize(width, height, 1, 4), ilUChar, ilInterleaved);
        PaintCore.SetViewerParms(parms, slot);
    }
    TpCanvasLink* view = TpCanvasLink::sInstalled();
    if (view != nullptr)
        view->requestRenewCanvasTextures();
    // Read after the new image is in place; an empty box means none of the canvas shows on screen.
    const ilTile screen = PaintCore.GetCanvasScrnBounds(slot);
    if (view != nullptr && (screen.nx <= 0 || screen.ny <= 0 || screen.nz <= 0))
        view->onActualSize(false);
    TpToolLink::sCanvasChangedSignal()();
}

// Moves the offset against the given distance: an offset of 5 with dx 3 becomes 2.
void TpCropCommand::updateImageOffset(int dx, int dy)
{
    int ox = 0, oy = 0;
    PaintCore.GetLayerStackOffset(ox, oy, PaintManager::kCurrentSlot);
    PaintCore.SetLayerStackOffset(ox - dx, oy - dy, PaintManager::kCurrentSlot);
}
