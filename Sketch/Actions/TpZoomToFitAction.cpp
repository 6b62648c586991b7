#include "TpZoomToFitAction.h"

#include "TpActionRegistration.h"
#include "TpCanvasLink.h"

awAction* TpZoomToFitAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpZoomToFitAction>(properties, events);
}

bool TpZoomToFitAction::performAction()
{
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    if (!canvas)
        return false;
    canvas->onFitToView();
    return true;
}
