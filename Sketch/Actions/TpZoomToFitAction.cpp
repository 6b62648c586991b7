/*
 * Passes a fit-to-view request to whichever canvas link is installed when the action runs, and
 * returns false when there is none.
 */
#include "TpZoomToFitAction.h"

#include "TpActionSupport.h"
#include "TpCanvasLink.h"

awAction* TpZoomToFitAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpZoomToFitAction, properties, events);
}

bool TpZoomToFitAction::performAction()
{
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    if (!canvas)
        return false;
    canvas->onFitToView();
    return true;
}
