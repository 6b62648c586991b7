/*
 * Sets a layer's opacity from a recording that holds both the new and the old value. The fields
 * pass through the dictionary unchecked, and performAction tests the new opacity before anything
 * is changed. The actual change and its undo belong to the opacity command.
 */
#include "TpLayerTransparencyAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpLayerTransparencyCommand.h"

TpLayerTransparencyAction::TpLayerTransparencyAction() = default;

TpLayerTransparencyAction::TpLayerTransparencyAction(float transparency, float oldTransparency, std::int32_t layer)
    : m_transparency(transparency), m_oldTransparency(oldTransparency), m_layer(layer)
{
}

awAction* TpLayerTransparencyAction::createInstance(awDictionary* properties,
                                                    const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpLayerTransparencyAction>(properties, events);
}

awDictionary* TpLayerTransparencyAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setFloat(properties, L"transparency", m_transparency);
    TpActionSupport::setFloat(properties, L"oldTransparency", m_oldTransparency);
    // Stored as "layerIndex", though the field is m_layer; setProperties has to read the same key.
    TpActionSupport::setInt(properties, L"layerIndex", m_layer);
    return properties;
}

void TpLayerTransparencyAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readFloat(properties, L"transparency", m_transparency);
    TpActionSupport::readFloat(properties, L"oldTransparency", m_oldTransparency);
    TpActionSupport::readInt(properties, L"layerIndex", m_layer);
}

bool TpLayerTransparencyAction::performAction()
{
    // Written so that a NaN is refused too.
    if (!(m_transparency >= 0.0f && m_transparency <= 1.0f))
        return false;
    // The opacity it already has is no failure: there is simply nothing to undo.
    if (m_transparency == m_oldTransparency)
        return true;
    // The null group makes the command open an undo step of its own. It answers false for equal
    // opacities, which is why that case is settled above. Going from 1 to 0.4 sets 0.4 here, and
    // undo sets 1.
    return TpLayerTransparencyCommand::performCommand(m_transparency, m_oldTransparency, m_layer, nullptr);
}
