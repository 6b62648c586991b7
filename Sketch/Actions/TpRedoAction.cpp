/*
 * Performs a redo through TpUndoAction::sStep, with false for forward, and reports success
 * whatever the step did.
 */
#include "TpRedoAction.h"

#include "TpActionRegistration.h"
#include "TpUndoAction.h"

namespace {
const bool s_redoRegistered = TpActionRegistration::sRegister<TpRedoAction>();
}

bool TpRedoAction::performAction()
{
    (void)s_redoRegistered;
    OnRedo();
    return true;
}

void TpRedoAction::OnRedo() { TpUndoAction::sStep(false); }
