#pragma once
// The creator an action class registers with the action factory, and its registration. Each
// action class registers from a static initialiser in its source:
//     const bool s_registered = TpActionRegistration::sRegister<TpUndoAction>();
// and names the flag in performAction, so that the linker keeps the source.

#include "awAction.h"
#include "awActionFactory.h"

namespace TpActionRegistration {

// The action with its defaults; properties applied when given, events when there are any. The
// dictionary stays the caller's; the events are the action's from then on.
template <class A>
awAction* sCreate(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    auto* action = new A;
    if (properties != nullptr)
        action->setProperties(properties);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

// Registers A's creator under A::sName(); true.
template <class A>
bool sRegister()
{
    awActionFactory::instance()->registerAction(A::sName(), &sCreate<A>);
    return true;
}

} // namespace TpActionRegistration
