/*
 * Records a rotation as a single direction flag and performs it through TpRotateCommand, whose
 * answer it returns.
 */
#include "TpRotateAction.h"

#include "TpActionSupport.h"
#include "TpRotateCommand.h"

TpRotateAction::TpRotateAction() = default;

TpRotateAction::TpRotateAction(bool rotateRight) : m_rotateRight(rotateRight)
{
}

awAction* TpRotateAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    // The action starts with the default direction, and finishCreate then gives it the recorded
    // properties and events.
    return TpActionSupport::finishCreate(new TpRotateAction, properties, events);
}

awDictionary* TpRotateAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"rotateRight", m_rotateRight);
    return properties;
}

void TpRotateAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    // Without the key the action keeps the direction it already has.
    TpActionSupport::readBool(properties, L"rotateRight", m_rotateRight);
}

bool TpRotateAction::performAction()
{
    return TpRotateCommand::performCommand(m_rotateRight);
}
