/*
 * Enlarges the canvas as one undo step and can take it back. performCommand opens a group, routes
 * the paint engine's undo records into it while the layers are cropped to the old tile, then runs
 * commandDoIt on a command holding both tiles. Undo reverses the offset and the size, then
 * restores the view transform that commandDoIt saved.
 */
#include "TpGrowCanvasCommand.h"

#include "PaintManager.h"
#include "TpCanvasLink.h"
#include "TpCommandSupport.h"
#include "TpPaintCoreCommand.h"
#include "TpToolLink.h"
#include "awBusyCursor.h"

TpGrowCanvasCommand::TpGrowCanvasCommand(awUndo::Group* group, const ilTile& oldTile, const ilTile& newTile)
    : TpCropCommand(group, oldTile, newTile, true)
{
}

bool TpGrowCanvasCommand::performCommand(const ilTile& oldTile, const ilTile& newTile)
{
    awBusyCursor busy;
    awUndo::Group* group = TpCommandSupport::newGroup("GrowCanvasCommand");
    if (group == nullptr)
        return false;
    TpPaintCoreCommand::setUndoGroup(group);
    auto* command = new TpGrowCanvasCommand(group, oldTile, newTile);
    sCropEveryLayer(oldTile, true);
    (void)command->commandDoIt();
    // Ends the routing and lets panel updates through again; a group left set here would go on
    // collecting later, unrelated paint records.
    TpPaintCoreCommand::setUndoGroup(nullptr);
    return true;
}

bool TpGrowCanvasCommand::commandDoIt()
{
    if (const LayerStackTransform* t = PaintCore.GetLayerStackTransform(PaintManager::kCurrentSlot))
        m_savedTransform = *t;
    resizeCanvasImage(m_newTile.nx, m_newTile.ny);
    // An old y of 0 and a new y of -100 shift by -100; undo passes +100.
    updateImageOffset(m_newTile.x - m_oldTile.x, m_newTile.y - m_oldTile.y);
    TpCanvasLink* view = TpCanvasLink::sInstalled();
    if (view != nullptr)
        view->onActualSize(false);
    TpToolLink::sCanvasChangedSignal()();
    PaintCore.DamageRegion(m_newTile, PaintManager::kCurrentSlot);
    PaintCore.ForceUpdate();
    return true;
}

bool TpGrowCanvasCommand::commandUndoIt()
{
    updateImageOffset(m_oldTile.x - m_newTile.x, m_oldTile.y - m_newTile.y);
    resizeCanvasImage(m_oldTile.nx, m_oldTile.ny);
    PaintCore.SetLayerStackTransform(m_savedTransform, PaintManager::kCurrentSlot);
    if (TpCanvasLink* view = TpCanvasLink::sInstalled())
        view->redrawAll();
    TpToolLink::sCanvasChangedSignal()();
    return true;
}
