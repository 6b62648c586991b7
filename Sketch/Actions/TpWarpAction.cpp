/*
 * Replays a recorded warp by handing each step to the warp tool: begin, then downs, drags and ups
 * with their positions, then finish. The tool is looked up again at each step, and a step without
 * one is skipped. Down and up also mark the gesture open and closed in the playback manager.
 */
#include "TpWarpAction.h"

#include "TpActionSupport.h"
#include "TpSimpleFloatEvent.h"
#include "TpToolLink.h"
#include "awPlaybackManager.h"

awAction* TpWarpAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpWarpAction(true), properties, events);
}

TpWarpRole* TpWarpAction::tool() { return TpToolLink::sTool<TpWarpRole>(eToolWarp); }

bool TpWarpAction::hasTool() { return tool() != nullptr; }

void TpWarpAction::executeBegin(TpSimpleFloatEvent*)
{
    TpWarpRole* tool = TpWarpAction::tool();
    if (!tool)
        return;
    // The tool receives the action itself here; the later steps pass only positions or nothing.
    tool->onStart(this);
}

void TpWarpAction::executeFinish(TpSimpleFloatEvent*)
{
    TpWarpRole* tool = TpWarpAction::tool();
    if (!tool)
        return;
    tool->onFinish();
}

void TpWarpAction::executeDown(TpSimpleFloatEvent* event)
{
    TpWarpRole* tool = TpWarpAction::tool();
    if (!tool)
        return;
    tool->onDown(event->x(), event->y());
    // Set after the null check, so a down that no tool received does not open a gesture.
    awPlaybackManager::instance()->setGestureOpen(true);
}

void TpWarpAction::executeDrag(TpSimpleFloatEvent* event)
{
    TpWarpRole* tool = TpWarpAction::tool();
    if (!tool)
        return;
    tool->onDrag(event->x(), event->y());
}

void TpWarpAction::executeUp(TpSimpleFloatEvent* event)
{
    TpWarpRole* tool = TpWarpAction::tool();
    if (!tool)
        return;
    tool->onUp(event->x(), event->y());
    // Ends what executeDown opened, once the tool has dealt with the release.
    awPlaybackManager::instance()->setGestureOpen(false);
}
