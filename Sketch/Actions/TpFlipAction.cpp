/*
 * Wraps the flip command as a recordable action: two flags choose the axis and whether one layer
 * or the whole canvas is flipped, and they travel through the property dictionary. Undo is left to
 * the command.
 */
#include "TpFlipAction.h"

#include "TpActionSupport.h"
#include "TpFlipCommand.h"

TpFlipAction::TpFlipAction() = default;

TpFlipAction::TpFlipAction(bool flipVertical, bool flipLayerOnly) : m_flipVertical(flipVertical), m_flipLayerOnly(flipLayerOnly)
{
}

awAction* TpFlipAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpFlipAction, properties, events);
}

awDictionary* TpFlipAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"flipVertical", m_flipVertical);
    TpActionSupport::setBool(properties, L"flipLayerOnly", m_flipLayerOnly);
    return properties;
}

// With neither key recorded, a fresh action keeps true and false, and so flips the whole canvas
// top to bottom.
void TpFlipAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readBool(properties, L"flipVertical", m_flipVertical);
    TpActionSupport::readBool(properties, L"flipLayerOnly", m_flipLayerOnly);
}

bool TpFlipAction::performAction()
{
    return TpFlipCommand::performCommand(m_flipVertical, m_flipLayerOnly);
}
