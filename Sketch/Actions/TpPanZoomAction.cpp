#include "TpPanZoomAction.h"

#include "TpActionSupport.h"
#include "TpSimpleFloatEvent.h"
#include "TpToolLink.h"
#include "awPlaybackManager.h"

awAction* TpPanZoomAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpPanZoomAction(true), properties, events);
}

TpPanZoomRole* TpPanZoomAction::tool() { return TpToolLink::sTool<TpPanZoomRole>(eToolPanZoom); }

bool TpPanZoomAction::hasTool() { return tool() != nullptr; }

void TpPanZoomAction::executeBegin(TpSimpleFloatEvent*)
{
    TpPanZoomRole* tool = TpPanZoomAction::tool();
    if (!tool)
        return;
    tool->OnBegin(this);
}

void TpPanZoomAction::executeFinish(TpSimpleFloatEvent*)
{
    TpPanZoomRole* tool = TpPanZoomAction::tool();
    if (!tool)
        return;
    tool->OnFinish();
}

void TpPanZoomAction::executeDown(TpSimpleFloatEvent* event)
{
    TpPanZoomRole* tool = TpPanZoomAction::tool();
    if (!tool)
        return;
    tool->OnDown(event->x(), event->y());
    awPlaybackManager::instance()->setGestureOpen(true);
}

void TpPanZoomAction::executeDrag(TpSimpleFloatEvent* event)
{
    TpPanZoomRole* tool = TpPanZoomAction::tool();
    if (!tool)
        return;
    tool->OnDrag(event->x(), event->y());
}

void TpPanZoomAction::executeUp(TpSimpleFloatEvent* event)
{
    TpPanZoomRole* tool = TpPanZoomAction::tool();
    if (!tool)
        return;
    tool->OnUp(event->x(), event->y());
    awPlaybackManager::instance()->setGestureOpen(false);
}
