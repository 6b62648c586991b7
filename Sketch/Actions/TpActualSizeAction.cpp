/*
 * Replays Actual Size by passing it to the installed canvas link; with no canvas installed,
 * performAction() changes nothing and returns false.
 */
#include "TpActualSizeAction.h"

#include "TpActionSupport.h"
#include "TpCanvasLink.h"

awAction* TpActualSizeAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpActualSizeAction, properties, events);
}

bool TpActualSizeAction::performAction()
{
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    if (!canvas)
        return false;
    canvas->onActualSize(true);
    return true;
}
