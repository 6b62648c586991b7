#include "TpSelectActionBase.h"

#include "TpSelectEvent.h"
#include "TpToolLink.h"
#include "awPlaybackManager.h"

void TpSelectActionBase::bakeDown() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::eBakeDown, 0.0f, 0.0f)); }
void TpSelectActionBase::paste() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::ePaste, 0.0f, 0.0f)); }
void TpSelectActionBase::selectAll() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::eSelectAll, 0.0f, 0.0f)); }
void TpSelectActionBase::crop() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::eCrop, 0.0f, 0.0f)); }

void TpSelectActionBase::executeEvent(awActionEvent* event)
{
    auto* step = dynamic_cast<TpSimpleFloatEvent*>(event);
    if (!step)
        return;
    switch (step->type()) {
    case TpSimpleFloatEvent::eBakeDown:
        executeBakeDown(step);
        break;
    case TpSimpleFloatEvent::ePaste:
        executePaste();
        break;
    case TpSimpleFloatEvent::eSelectAll:
        executeSelectAll();
        break;
    case TpSimpleFloatEvent::eCrop:
        executeCrop();
        break;
    default:
        dispatch(*step);
        break;
    }
}

void TpSelectActionBase::executeBakeDown(TpSimpleFloatEvent*)
{
    TpSelectRole* tool = selectTool();
    if (!tool)
        return;
    tool->newUndoOp("Commit");
    if (tool->isTransformMode())
        tool->performBakeDown();
    else
        tool->performEndUpdation();
    tool->finishUndoOp();
}

void TpSelectActionBase::executePaste()
{
    if (TpSelectRole* tool = selectTool())
        tool->performPaste(nullptr);
}

void TpSelectActionBase::executeSelectAll()
{
    if (TpSelectRole* tool = selectTool())
        tool->performSelectAll();
}

void TpSelectActionBase::executeCrop()
{
    if (TpSelectRole* tool = selectTool())
        tool->performCrop();
}

void TpSelectActionBase::executeBegin(TpSimpleFloatEvent*)
{
    if (TpSelectRole* tool = selectTool())
        tool->onStart();
    awPlaybackManager::instance()->setGestureOpen(true);
}

void TpSelectActionBase::executeFinish(TpSimpleFloatEvent*)
{
    if (TpSelectRole* tool = selectTool())
        tool->onEnd();
    awPlaybackManager::instance()->setGestureOpen(false);
}

void TpSelectActionBase::executeDown(TpSimpleFloatEvent* event)
{
    if (TpSelectRole* tool = selectTool())
        tool->onDown(event->x(), event->y());
}

void TpSelectActionBase::executeDrag(TpSimpleFloatEvent* event)
{
    if (TpSelectRole* tool = selectTool())
        tool->onDrag(event->x(), event->y());
}

void TpSelectActionBase::executeUp(TpSimpleFloatEvent* event)
{
    if (TpSelectRole* tool = selectTool())
        tool->onUp(event->x(), event->y());
}
