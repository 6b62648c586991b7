#include "TpRedoAction.h"

#include "TpUndoAction.h"
#include "awActionFactory.h"

namespace {
awAction* createRedoAction(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    auto* action = new TpRedoAction;
    if (properties != nullptr)
        action->setProperties(properties);
    if (!events.empty())
        action->setEvents(events);
    return action;
}

const bool s_redoRegistered = (awActionFactory::instance()->registerAction(TpRedoAction::sName(), &createRedoAction), true);
} // namespace

bool TpRedoAction::performAction()
{
    (void)s_redoRegistered;
    OnRedo();
    return true;
}

void TpRedoAction::OnRedo() { TpUndoAction::sStep(false); }
