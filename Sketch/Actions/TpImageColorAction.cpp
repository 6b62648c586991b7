/*
 * Carries a recorded image adjustment: a type number and four parameters go to and from a
 * dictionary, and playback hands them to the adjustment command. performAction gets the parameters
 * through commandValues, which packs them into the float array the command takes. The type is
 * passed on as it was read, without a check here.
 */
#include "TpImageColorAction.h"

#include "TpActionSupport.h"
#include "TpAdjustColorCommand.h"

TpImageColorAction::TpImageColorAction() = default;

TpImageColorAction::TpImageColorAction(std::int32_t type, float parm1, float parm2, float parm3, bool parm4) : m_type(type), m_parm1(parm1), m_parm2(parm2), m_parm3(parm3), m_parm4(parm4)
{
}

awAction* TpImageColorAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpImageColorAction, properties, events);
}

awDictionary* TpImageColorAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    // The keys must match those in setProperties, or a saved field would come back as its default.
    TpActionSupport::setInt(properties, L"type", m_type);
    TpActionSupport::setFloat(properties, L"parm1", m_parm1);
    TpActionSupport::setFloat(properties, L"parm2", m_parm2);
    TpActionSupport::setFloat(properties, L"parm3", m_parm3);
    TpActionSupport::setBool(properties, L"parm4", m_parm4);
    return properties;
}

void TpImageColorAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readInt(properties, L"type", m_type);
    TpActionSupport::readFloat(properties, L"parm1", m_parm1);
    TpActionSupport::readFloat(properties, L"parm2", m_parm2);
    TpActionSupport::readFloat(properties, L"parm3", m_parm3);
    TpActionSupport::readBool(properties, L"parm4", m_parm4);
}

void TpImageColorAction::commandValues(float values[4]) const
{
    values[0] = m_parm1;
    values[1] = m_parm2;
    values[2] = m_parm3;
    // The flag travels as a float: 10, 0, -5 and true become 10, 0, -5, 1.
    values[3] = m_parm4 ? 1.0f : 0.0f;
}

bool TpImageColorAction::performAction()
{
    float values[4];
    commandValues(values);
    return TpAdjustColorCommand::performCommand(m_type, values);
}
