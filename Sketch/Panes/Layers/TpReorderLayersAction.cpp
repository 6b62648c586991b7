/*
 * Carries a source and a destination layer index to the layer pane controller. The constructor or
 * setProperties fills the pair, properties writes it out under the keys setProperties reads, and
 * performAction reorders only when the pane UI is in use.
 */
#include "TpReorderLayersAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpLayerPaneController.h"
#include "TpPane.h"

TpReorderLayersAction::TpReorderLayersAction(int sourceLayerIndex, int destinationLayerIndex)
    : m_source(sourceLayerIndex), m_destination(destinationLayerIndex)
{
}

awAction* TpReorderLayersAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpReorderLayersAction>(properties, events);
}

awDictionary* TpReorderLayersAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setInt(properties, L"sourceLayerIndex", m_source);
    TpActionSupport::setInt(properties, L"destinationLayerIndex", m_destination);
    return properties;
}

void TpReorderLayersAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    if (properties == nullptr)
        return;
    TpActionSupport::readInt(properties, L"sourceLayerIndex", m_source);
    TpActionSupport::readInt(properties, L"destinationLayerIndex", m_destination);
}

bool TpReorderLayersAction::performAction()
{
    // An action never given a source still holds the member default and stops here.
    if (m_source == -1)
        return false;
    if (usePaneUI()) {
        TpLayerPaneController::instance()->performReorderLayers(m_source, m_destination);
        return true;
    }
    // Nothing is moved on this path: false with the palette UI, true with neither.
    return !usePaletteUI();
}
