/*
 * Hands the cut to the selection tool; without such a tool the action fails and nothing is cut.
 */
#include "TpCutAction.h"

#include "TpActionSupport.h"
#include "TpToolLink.h"

awAction* TpCutAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpCutAction, properties, events);
}

bool TpCutAction::performAction()
{
    TpSelectRole* tool = TpActionSupport::selectionTool();
    if (!tool)
        return false;
    tool->onCut();
    return true;
}
