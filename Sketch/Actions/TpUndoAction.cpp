/*
 * Steps the current document's undo history one group back or forward, with panel updates held off
 * while the commands run.
 */
#include "TpUndoAction.h"

#include "PaintCoreHost.h"
#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpDocumentManager.h"
#include "TpPanelLink.h"
#include "TpSketchDocument.h"
#include "awBusyCursor.h"
#include "awUndoManager.h"

void TpUndoAction::sStep(bool undo)
{
    awBusyCursor busy;
    TpSketchDocument* document = TpDocumentManager::theOne()->currentSketchDocument();
    awUndo::Manager* manager = document != nullptr ? document->undoManager() : nullptr;
    // Leaves before updates are blocked, so each block below is matched by its release.
    if (manager == nullptr || !(undo ? manager->undoAvailable() : manager->doAvailable()))
        return;
    TpPanelLink::sSetUpdatesBlocked(true, true);
    // The manager sets this when the canvas needs redrawing; the redraw waits until panel updates
    // are allowed again.
    bool refresh = false;
    if (undo)
        (void)manager->undoIt(&refresh);
    else
        (void)manager->doIt(&refresh);
    TpPanelLink::sSetUpdatesBlocked(false, true);
    if (refresh) {
        PaintCore.UpdateImagePlaneBits(true, true);
        PaintCoreHost::redrawAll();
    }
}

namespace {
// Registers the action during static initialisation, before any call to performAction needs it.
const bool s_undoRegistered = TpActionRegistration::sRegister<TpUndoAction>();
}

// Returns true even when there was nothing to undo.
bool TpUndoAction::performAction()
{
    (void)s_undoRegistered;
    OnUndo();
    return true;
}

void TpUndoAction::OnUndo() { sStep(true); }
