/*
 * Plays back a return to the previous brush, or a plain refresh of the brush displays when
 * toggleBrush is false.
 */
#include "TpLastBrushAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpBrushLink.h"
#include "TpPanelLink.h"
#include "TpServiceLink.h"

TpLastBrushAction::TpLastBrushAction() = default;

TpLastBrushAction::TpLastBrushAction(bool toggleBrush) : m_toggleBrush(toggleBrush) {}

awAction* TpLastBrushAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpLastBrushAction>(properties, events);
}

awDictionary* TpLastBrushAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"toggleBrush", m_toggleBrush);
    return properties;
}

void TpLastBrushAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readBool(properties, L"toggleBrush", m_toggleBrush);
}

bool TpLastBrushAction::performAction()
{
    if (m_toggleBrush) {
        TpBrushLink* brush = TpBrushLink::sInstalled();
        // A failed toggle leaves before the notification and the pen pressure reset, so nothing is
        // announced for a brush that did not change.
        if (!brush || !brush->ToggleBrush())
            return false;
    }
    // Reached in both modes; the result of the pen pressure reset that follows is ignored, so it
    // cannot make the action fail.
    TpPanelLink::sNotifyBrushChanged();
    (void)TpServiceLink::sPerform(TpServiceLink::eResetPenPressure);
    return true;
}
