/*
 * Records and replays the drag of the tool registered as eToolPanZoom. The base class converts
 * each event's point to screen coordinates and picks the execute call, and the handlers here pass
 * it on to the tool. Each handler looks the tool up again and does nothing without it. Down and up
 * also open and close the playback manager's gesture.
 */
#include "TpPanZoomAction.h"

#include "TpActionSupport.h"
#include "TpSimpleFloatEvent.h"
#include "TpToolLink.h"
#include "awPlaybackManager.h"

awAction* TpPanZoomAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpPanZoomAction(true), properties, events);
}

awDictionary* TpPanZoomAction::properties()
{
    awDictionary* properties = TpPuckDragAction::properties();
    // Written only when set; a recording without the key reads back as false.
    if (m_ringTurns)
        TpActionSupport::setInt(properties, L"ringTurns", 1);
    return properties;
}

void TpPanZoomAction::setProperties(awDictionary* properties)
{
    TpPuckDragAction::setProperties(properties);
    // Starting from 0 makes an absent key clear the flag, whereas the puck offsets keep their old
    // values.
    std::int32_t ringTurns = 0;
    TpActionSupport::readInt(properties, L"ringTurns", ringTurns);
    m_ringTurns = ringTurns != 0;
}

TpPanZoomRole* TpPanZoomAction::tool() { return TpToolLink::sTool<TpPanZoomRole>(eToolPanZoom); }

bool TpPanZoomAction::hasTool() { return tool() != nullptr; }

void TpPanZoomAction::executeBegin(TpSimpleFloatEvent*)
{
    TpPanZoomRole* tool = TpPanZoomAction::tool();
    if (!tool)
        return;
    // The tool gets the action itself, through which it can reach the puck offset and ringTurns.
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
