/*
 * Turns the canvas a quarter as one undoable step. The static performCommand opens the group,
 * makes it the paint core's undo group and runs a worker job for the layers, whose work is in
 * perform; then it swaps the sides of the display image. The undo group has to stay set for the
 * whole job, and it is cleared at the end on success and failure alike.
 */
#include "TpRotateCommand.h"

#include "PaintManager.h"
#include "TpCanvasLink.h"
#include "TpCommandSupport.h"
#include "TpCropCommand.h"
#include "TpPaintCoreCommand.h"
#include "TpThreadedTaskRotateCanvas.h"
#include "TpToolLink.h"
#include "ViewerParms.h"
#include "awBusyCursor.h"
#include "ilSPMemoryImg.h"

TpRotateCommand::TpRotateCommand(awUndo::Group* group, bool direction)
    : awUndo::Command(group, nullptr), m_direction(direction)
{
}

bool TpRotateCommand::performCommand(bool direction)
{
    awUndo::Group* group = TpCommandSupport::newGroup("Rotate");
    if (group == nullptr)
        return false;
    TpPaintCoreCommand::setUndoGroup(group);
    auto* command = new TpRotateCommand(group, direction);
    TpThreadedTaskRotateCanvas job(direction);
    (void)job.start();
    TpCommandSupport::markDocumentDirty();
    const bool done = job.succeeded() && command->commandDoIt();
    TpPaintCoreCommand::setUndoGroup(nullptr);
    return done;
}

bool TpRotateCommand::perform(bool direction, awUtil::AsyncTaskProgress* progress)
{
    // The value returned here must reach RestoreProcessedImageBrushes below; the crop and the turn
    // both run while those brushes are suspended.
    const std::uint16_t brushes = PaintCore.SuspendProcessedImageBrushes();
    TpCropCommand::sCropEveryLayer(TpCropCommand::sCanvasTile(), false);
    PaintCore.SimpleRotateLayerStack(direction, PaintCore.GetCurrentLayerStack(), progress);
    PaintCore.RestoreProcessedImageBrushes(brushes);
    return true;
}

// Its own inverse: a display image of 800 by 600 becomes 600 by 800, and the next call makes it
// 800 by 600 again. The direction therefore plays no part here, though it does for the layers.
bool TpRotateCommand::swapDisplayImage()
{
    awBusyCursor busy;
    TpCanvasLink* view = TpCanvasLink::sInstalled();
    if (view != nullptr)
        view->requestRenewCanvasTextures();
    const int slot = PaintCore.GetCurrentLayerStack();
    if (ViewerParms* current = PaintCore.GetViewerParms(slot)) {
        ViewerParms parms = *current;
        if (parms.viewerImage)
            (void)parms.viewerImage->RotateDimensions();
        PaintCore.SetViewerParms(parms, slot);
    }
    PaintCore.NotifyImagePlaneResize(slot);
    if (view != nullptr)
        PaintCore.DamageScreenRegion(view->GetVFBBounds(), false, slot);
    PaintCore.ForceUpdate();
    if (view != nullptr)
        view->redrawAll();
    if (auto* symmetry = TpToolLink::sTool<TpSymmetryRole>(eToolSymmetry))
        if (symmetry->isInitialized())
            symmetry->updateSymmetry(true);
    return true;
}

bool TpRotateCommand::commandDoIt() { return swapDisplayImage(); }

bool TpRotateCommand::commandUndoIt() { return swapDisplayImage(); }
