/*
 * Carries one layer operation as data, so that it can be written to a dictionary, rebuilt from one
 * and performed. createInstance builds the action from stored properties, setProperties reads back
 * the keys that properties writes, and performAction hands the three values to the pane
 * controller.
 */
#include "TpLayersEditorOperationAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpLayerPaneController.h"
#include "TpPane.h"
#include "awStringValue.h"

TpLayersEditorOperationAction::TpLayersEditorOperationAction(int operation, int layerIndex,
                                                             const awString::IString& textRtf)
    : m_operation(operation), m_layerIndex(layerIndex), m_textRtf(textRtf)
{
}

awAction* TpLayersEditorOperationAction::createInstance(awDictionary* properties,
                                                        const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpLayersEditorOperationAction>(properties, events);
}

awDictionary* TpLayersEditorOperationAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setInt(properties, L"operation", m_operation);
    TpActionSupport::setInt(properties, L"layerIndex", m_layerIndex);
    // The keys here must stay the same as those in setProperties, or stored actions lose their
    // values.
    properties->setValueForKey(L"textRtf", new awStringValue(m_textRtf));
    return properties;
}

void TpLayersEditorOperationAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    // With no dictionary the three fields keep the values they had.
    if (properties == nullptr)
        return;
    TpActionSupport::readInt(properties, L"operation", m_operation);
    TpActionSupport::readInt(properties, L"layerIndex", m_layerIndex);
    m_textRtf = properties->stringValueForKey(L"textRtf");
}

bool TpLayersEditorOperationAction::performAction()
{
    // An action that was never given an operation still holds the default -1 and stops here.
    if (m_operation == -1)
        return false;
    if (usePaneUI()) {
        TpLayerPaneController::instance()->performLayerOperation(m_operation, m_layerIndex, m_textRtf);
        return true;
    }
    // The palette interface has no layers editor to do it.
    return !usePaletteUI();
}
