/*
 * Runs the save through the window controller; a missing controller counts as a failed save, which
 * only playback gets to see.
 */
#include "TpSaveFileAction.h"

#include "TpActionRegistration.h"
#include "TpSketchWindowController.h"

namespace {
const bool s_saveFileRegistered = TpActionRegistration::sRegister<TpSaveFileAction>();
}

bool TpSaveFileAction::performAction()
{
    (void)s_saveFileRegistered;
    TpSketchWindowController* controller = sController();
    return sAnswer(controller != nullptr && controller->doFileSave(this));
}
