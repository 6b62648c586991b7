/*
 * Turns scroll-bar messages into events and hands each one to the scroll tool, which is looked up
 * anew for every event.
 */
#include "TpScrollAction.h"

#include "TpActionSupport.h"
#include "TpScrollEvent.h"
#include "TpToolLink.h"

awAction* TpScrollAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpScrollAction(true), properties, events);
}

void TpScrollAction::scroll(std::int32_t orientation, std::int32_t hitPart, float position)
{
    inputEvent(new TpScrollEvent(orientation, hitPart, position));
}

void TpScrollAction::executeEvent(awActionEvent* event)
{
    auto* message = dynamic_cast<TpScrollEvent*>(event);
    TpScrollRole* tool = TpToolLink::sTool<TpScrollRole>(eToolScroll);
    if (message && tool)
        tool->performScroll(message->orientation(), message->hitPart(), message->position());
}

bool TpScrollAction::performAction()
{
    // Asked first because executeEvent passes over events in silence when the tool is missing, so
    // the failure would not show from there.
    if (!TpToolLink::sTool<TpScrollRole>(eToolScroll))
        return false;
    return awPersistentAction::performAction();
}
