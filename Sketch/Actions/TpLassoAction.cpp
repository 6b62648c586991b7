/*
 * Builds the lasso's recorded action for playback and tells its base class to use the lasso
 * selection tool.
 */
#include "TpLassoAction.h"

#include "TpActionSupport.h"
#include "TpToolLink.h"

awAction* TpLassoAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpLassoAction(true), properties, events);
}

TpSelectRole* TpLassoAction::selectTool() { return TpToolLink::sTool<TpSelectRole>(eToolLassoSelect); }
