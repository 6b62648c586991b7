#include "TpClearAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpToolLink.h"

awAction* TpClearAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpClearAction>(properties, events);
}

bool TpClearAction::performAction()
{
    TpSelectRole* tool = TpActionSupport::selectionTool();
    if (!tool)
        return false;
    tool->onClear();
    return true;
}
