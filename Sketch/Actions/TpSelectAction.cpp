/*
 * Binds the shared selection action to the rectangle selection tool, which is looked up on each
 * call instead of being kept as a pointer.
 */
#include "TpSelectAction.h"

#include "TpActionSupport.h"
#include "TpToolLink.h"

awAction* TpSelectAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpSelectAction(true), properties, events);
}

TpSelectRole* TpSelectAction::selectTool() { return TpToolLink::sTool<TpSelectRole>(eToolRectSelect); }
