/*
 * Forwards the steps of a recorded layer transform to the tool that carries them out. Begin and
 * finish bracket the whole action, and between them each down, drag and up passes its position on.
 * Down and up also open and close the playback manager's gesture. Without a tool each step does
 * nothing.
 */
#include "TpTransformLayerAction.h"

#include "TpActionSupport.h"
#include "TpSimpleFloatEvent.h"
#include "TpToolLink.h"
#include "awPlaybackManager.h"

awAction* TpTransformLayerAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpTransformLayerAction(true), properties, events);
}

// Looked up afresh for each step rather than stored, so no pointer to the tool outlives a call.
// The result may be null.
TpTransformLayerRole* TpTransformLayerAction::tool() { return TpToolLink::sTool<TpTransformLayerRole>(eToolTransformLayer); }

bool TpTransformLayerAction::hasTool() { return tool() != nullptr; }

void TpTransformLayerAction::executeBegin(TpSimpleFloatEvent*)
{
    TpTransformLayerRole* tool = TpTransformLayerAction::tool();
    if (!tool)
        return;
    tool->onStart(this);
}

void TpTransformLayerAction::executeFinish(TpSimpleFloatEvent*)
{
    TpTransformLayerRole* tool = TpTransformLayerAction::tool();
    if (!tool)
        return;
    tool->onFinish();
}

void TpTransformLayerAction::executeDown(TpSimpleFloatEvent* event)
{
    TpTransformLayerRole* tool = TpTransformLayerAction::tool();
    if (!tool)
        return;
    tool->onDown(event->x(), event->y());
    // Opened only once a tool has received the down; the matching up closes it.
    awPlaybackManager::instance()->setGestureOpen(true);
}

void TpTransformLayerAction::executeDrag(TpSimpleFloatEvent* event)
{
    TpTransformLayerRole* tool = TpTransformLayerAction::tool();
    if (!tool)
        return;
    tool->onDrag(event->x(), event->y());
}

void TpTransformLayerAction::executeUp(TpSimpleFloatEvent* event)
{
    TpTransformLayerRole* tool = TpTransformLayerAction::tool();
    if (!tool)
        return;
    tool->onUp(event->x(), event->y());
    // Closed after the tool has handled the release, so the tool's work still falls inside the
    // gesture.
    awPlaybackManager::instance()->setGestureOpen(false);
}
