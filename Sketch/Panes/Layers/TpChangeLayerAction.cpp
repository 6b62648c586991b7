/*
 * Records a switch from one layer to another as an action: the three fields go out to a dictionary
 * and come back under the same keys, and performing it hands the old and new index to the
 * change-layer command.
 */
#include "TpChangeLayerAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpChangeLayerCommand.h"

TpChangeLayerAction::TpChangeLayerAction(bool makeCurrent, int layerIndex, int oldLayerIndex)
    : m_makeCurrent(makeCurrent), m_layerIndex(layerIndex), m_oldLayerIndex(oldLayerIndex)
{
}

awAction* TpChangeLayerAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpChangeLayerAction>(properties, events);
}

awDictionary* TpChangeLayerAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"makeCurrent", m_makeCurrent);
    TpActionSupport::setInt(properties, L"layerIndex", m_layerIndex);
    TpActionSupport::setInt(properties, L"oldLayerIndex", m_oldLayerIndex);
    return properties;
}

void TpChangeLayerAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    // The base class has already seen the null; the fields here then keep their present values.
    if (properties == nullptr)
        return;
    TpActionSupport::readBool(properties, L"makeCurrent", m_makeCurrent);
    TpActionSupport::readInt(properties, L"layerIndex", m_layerIndex);
    TpActionSupport::readInt(properties, L"oldLayerIndex", m_oldLayerIndex);
}

bool TpChangeLayerAction::performAction()
{
    if (m_layerIndex == -1)
        return false;
    // With makeCurrent false nothing changes, yet the action still reports success. The command's
    // own result is dropped.
    if (m_makeCurrent)
        (void)TpChangeLayerCommand::performCommand(m_oldLayerIndex, m_layerIndex, nullptr);
    return true;
}
