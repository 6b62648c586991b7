/*
 * Adds the puck's offset to the properties that the persistent action saves and loads.
 */
#include "TpPuckDragAction.h"

#include "TpActionSupport.h"

awDictionary* TpPuckDragAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awPersistentAction::properties());
    TpActionSupport::setInt(properties, L"puckOffsetX", m_puckOffsetX);
    TpActionSupport::setInt(properties, L"puckOffsetY", m_puckOffsetY);
    return properties;
}

void TpPuckDragAction::setProperties(awDictionary* properties)
{
    awPersistentAction::setProperties(properties);
    // An absent key leaves the offset as it was, which is 0 in a newly made action.
    TpActionSupport::readInt(properties, L"puckOffsetX", m_puckOffsetX);
    TpActionSupport::readInt(properties, L"puckOffsetY", m_puckOffsetY);
}
