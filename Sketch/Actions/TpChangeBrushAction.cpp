/*
 * Makes the stored brush current, then tells the panels and has the pen pressure reset. The checks
 * come first and return early, so those two notices go out only after SetAndEnqueueBrush has
 * accepted the brush. In a recording the brush is kept as one number.
 */
#include "TpChangeBrushAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpBrushLink.h"
#include "TpPanelLink.h"
#include "TpServiceLink.h"
#include "awNumberValue.h"
#include "awPlaybackManager.h"

TpChangeBrushAction::TpChangeBrushAction() = default;

TpChangeBrushAction::TpChangeBrushAction(std::uint32_t brushId) : m_brushId(brushId) {}

awAction* TpChangeBrushAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpChangeBrushAction>(properties, events);
}

awDictionary* TpChangeBrushAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    // Written as unsigned so that kNoBrush, 4294967295, comes back unchanged from
    // unsignedIntValue; as a signed 32-bit number it would be -1.
    properties->setValueForKey(L"brushType", new awNumberValue(static_cast<unsigned int>(m_brushId)));
    return properties;
}

void TpChangeBrushAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    if (awNumberValue* number = properties->numberValueForKey(L"brushType"))
        m_brushId = number->unsignedIntValue();
}

bool TpChangeBrushAction::performAction()
{
    TpBrushLink* brush = TpBrushLink::sInstalled();
    if (!brush)
        return false;
    if (brush->getCaptureMode() != 0) {
        // The brush editor's capture holds the brush: the user is told to end it first.
        if (!awPlaybackManager::instance()->isPlaying())
            (void)TpServiceLink::sPerform(TpServiceLink::eBrushCaptureWarning, awString::IString(L"0"));
        return false;
    }
    // The last step that can refuse; from here on the action reports success.
    if (!brush->SetAndEnqueueBrush(m_brushId))
        return false;
    TpPanelLink::sNotifyBrushChanged();
    (void)TpServiceLink::sPerform(TpServiceLink::eResetPenPressure);
    return true;
}
