/*
 * Ties the shared selection action to the crop tool, which selectTool looks up again at each call.
 */
#include "TpCropAction.h"

#include "TpActionSupport.h"
#include "TpToolLink.h"

awAction* TpCropAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpCropAction(true), properties, events);
}

TpSelectRole* TpCropAction::selectTool() { return TpToolLink::sTool<TpSelectRole>(eToolCrop); }
