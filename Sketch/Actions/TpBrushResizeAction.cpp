/*
 * Passes the begin, down, drag and up events of a brush resize to the tool. The tool is looked up
 * again for each event, and an event that finds none is dropped. A down opens the playback
 * manager's gesture and an up closes it, so the two have to come in pairs.
 */
#include "TpBrushResizeAction.h"

#include "TpActionSupport.h"
#include "TpCanvasLink.h"
#include "TpSimpleFloatEvent.h"
#include "TpToolLink.h"
#include "awPlaybackManager.h"

awAction* TpBrushResizeAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpBrushResizeAction(true), properties, events);
}

TpBrushResizeRole* TpBrushResizeAction::tool() { return TpToolLink::sTool<TpBrushResizeRole>(eToolBrushResize); }

bool TpBrushResizeAction::hasTool() { return tool() != nullptr; }

bool TpBrushResizeAction::performAction()
{
    if (!hasTool())
        return false;
    (void)awPersistentAction::performAction();
    // The base class's result is dropped: once the tool was found, the replay counts as done.
    return true;
}

void TpBrushResizeAction::executeBegin(TpSimpleFloatEvent* event)
{
    TpBrushResizeRole* tool = TpBrushResizeAction::tool();
    if (!tool)
        return;
    tool->OnStart(event->x(), event->y());
}

void TpBrushResizeAction::executeDown(TpSimpleFloatEvent* event)
{
    TpBrushResizeRole* tool = TpBrushResizeAction::tool();
    if (!tool)
        return;
    tool->OnDown(event->x(), event->y());
    awPlaybackManager::instance()->setGestureOpen(true);
}

void TpBrushResizeAction::executeDrag(TpSimpleFloatEvent* event)
{
    TpBrushResizeRole* tool = TpBrushResizeAction::tool();
    if (!tool)
        return;
    tool->OnDrag(event->x(), event->y());
}

void TpBrushResizeAction::executeUp(TpSimpleFloatEvent* event)
{
    TpBrushResizeRole* tool = TpBrushResizeAction::tool();
    if (!tool)
        return;
    tool->OnUp(event->x(), event->y());
    if (TpCanvasLink* canvas = TpCanvasLink::sInstalled())
        canvas->cullDragMessages();
    // Closes the gesture opened in executeDown, whether or not a canvas is installed.
    awPlaybackManager::instance()->setGestureOpen(false);
}
