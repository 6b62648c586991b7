/*
 * Records a selection tool's gestures and commands and carries them out, live and in replay,
 * through the same executeEvent. That method picks an execute call, which drives the tool from
 * selectTool and leaves the tool's part out when there is none. m_start and m_hasStart hold the
 * tool's state at the first event of a run: taken live, saved in the properties, passed to a
 * segment when the run is cut, and given back to the tool before a replay.
 */
#include "TpSelectActionBase.h"

#include "TpActionSupport.h"
#include "TpSelectEvent.h"
#include "TpToolLink.h"
#include "awDictionary.h"
#include "awPlaybackManager.h"

// The commands have no position, so x and y are 0 and the type alone tells them apart.
void TpSelectActionBase::bakeDown() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::eBakeDown, 0.0f, 0.0f)); }
void TpSelectActionBase::paste() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::ePaste, 0.0f, 0.0f)); }
void TpSelectActionBase::selectAll() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::eSelectAll, 0.0f, 0.0f)); }
void TpSelectActionBase::crop() { inputEvent(new TpSelectEvent(TpSimpleFloatEvent::eCrop, 0.0f, 0.0f)); }

awDictionary* TpSelectActionBase::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(TpPersistentLayerStackAction::properties());
    if (m_hasStart) {
        TpActionSupport::setBool(properties, L"floatAfterSelect", m_start.floatAfterSelect);
        TpActionSupport::setInt(properties, L"transformPuckOffsetX", m_start.transformPuckX);
        TpActionSupport::setInt(properties, L"transformPuckOffsetY", m_start.transformPuckY);
        TpActionSupport::setInt(properties, L"selectionPuckOffsetX", m_start.selectionPuckX);
        TpActionSupport::setInt(properties, L"selectionPuckOffsetY", m_start.selectionPuckY);
    }
    return properties;
}

void TpSelectActionBase::setProperties(awDictionary* properties)
{
    TpPersistentLayerStackAction::setProperties(properties);
    // floatAfterSelect doubles as the sign that a start state was saved, since properties() adds
    // all five keys or none. Without it the offsets are not read, even when present.
    if (properties == nullptr || properties->numberValueForKey(awString::IString(L"floatAfterSelect")) == nullptr)
        return;
    // A recording is outside input: the tool holds the offsets to its pucks' reach.
    m_hasStart = true;
    TpActionSupport::readBool(properties, L"floatAfterSelect", m_start.floatAfterSelect);
    TpActionSupport::readInt(properties, L"transformPuckOffsetX", m_start.transformPuckX);
    TpActionSupport::readInt(properties, L"transformPuckOffsetY", m_start.transformPuckY);
    TpActionSupport::readInt(properties, L"selectionPuckOffsetX", m_start.selectionPuckX);
    TpActionSupport::readInt(properties, L"selectionPuckOffsetY", m_start.selectionPuckY);
}

awAction* TpSelectActionBase::interruptAction()
{
    // The state is copied to the segment before the flag is cleared. The flag is cleared even when
    // no segment of this kind comes back, so the next run takes a state of its own.
    awAction* segment = TpPersistentLayerStackAction::interruptAction();
    if (auto* piece = dynamic_cast<TpSelectActionBase*>(segment)) {
        piece->m_start = m_start;
        piece->m_hasStart = m_hasStart;
    }
    m_hasStart = false;
    return segment;
}

bool TpSelectActionBase::performAction()
{
    if (m_hasStart)
        if (TpSelectRole* tool = selectTool())
            tool->setGestureStart(m_start);
    // The flag keeps executeEvent from taking the tool's state again: in a replay of an action
    // with a single event numEvents() is 1 too, and m_start would be overwritten.
    m_replaying = true;
    const bool performed = TpPersistentLayerStackAction::performAction();
    m_replaying = false;
    return performed;
}

void TpSelectActionBase::executeEvent(awActionEvent* event)
{
    auto* step = dynamic_cast<TpSimpleFloatEvent*>(event);
    if (!step)
        return;
    // Live, the run's first event (just stored) keeps the tool's state before it is carried out.
    if (!m_replaying && numEvents() == 1)
        if (TpSelectRole* tool = selectTool())
            m_hasStart = tool->getGestureStart(m_start);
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
    // A missing tool is dealt with above, before the operation is opened, so newUndoOp and
    // finishUndoOp stay paired.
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
    // Outside the test for the tool, as in executeFinish, so opening and closing stay paired even
    // if the tool is missing.
    awPlaybackManager::instance()->setGestureOpen(true);
}

void TpSelectActionBase::executeFinish(TpSimpleFloatEvent*)
{
    if (TpSelectRole* tool = selectTool())
        tool->onEnd();
    // Closed after onEnd, so the tool finishes the selection while the gesture still counts as
    // open.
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
