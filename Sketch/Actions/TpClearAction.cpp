/*
 * Leaves the clearing to the selection tool's onClear; when there is no such tool, performAction
 * returns false and does nothing.
 */
#include "TpClearAction.h"

#include "TpActionSupport.h"
#include "TpToolLink.h"

awAction* TpClearAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpClearAction, properties, events);
}

bool TpClearAction::performAction()
{
    TpSelectRole* tool = TpActionSupport::selectionTool();
    if (!tool)
        return false;
    tool->onClear();
    return true;
}
