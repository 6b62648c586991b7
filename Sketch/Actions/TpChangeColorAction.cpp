/*
 * Carries a colour to the brush tool, the paint engine and the panels, in that order. Recording
 * writes its components as an array, and reading builds a whole new colour from that array,
 * tidying each component on the way. The source goes only to the panels' notice.
 */
#include "TpChangeColorAction.h"

#include "PaintManager.h"
#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpBrushLink.h"
#include "TpPanelLink.h"
#include "awArray.h"
#include "awNumberValue.h"

#include <cmath>

TpChangeColorAction::TpChangeColorAction() = default;

TpChangeColorAction::TpChangeColorAction(const PaintColor& colour, void* source) : m_color(colour), m_source(source)
{
}

awAction* TpChangeColorAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpChangeColorAction>(properties, events);
}

awDictionary* TpChangeColorAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    auto* channels = new awArray;
    channels->addValue(new awNumberValue(m_color.r));
    channels->addValue(new awNumberValue(m_color.g));
    channels->addValue(new awNumberValue(m_color.b));
    // An opaque colour is recorded as three numbers; an alpha that is not a number is written.
    if (!(m_color.a == 1.0f))
        channels->addValue(new awNumberValue(m_color.a));
    properties->setValueForKey(L"color", channels);
    return properties;
}

void TpChangeColorAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    // Alpha starts at 1 because an opaque colour is recorded without it.
    float c[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    if (awArray* channels = properties->arrayForKey(L"color")) {
        // Elements past the fourth are ignored, which keeps the index inside c.
        const unsigned n = channels->count() < 4 ? channels->count() : 4;
        for (unsigned i = 0; i < n; ++i) {
            awNumberValue* number = channels->numberValueAtIndex(i);
            // A NaN read from a recording is no colour either: the component keeps its start.
            if (number != nullptr && !std::isnan(number->floatValue()))
                c[i] = number->floatValue();
        }
    }
    // Clamps as well as snaps: -0.2 and 0.00005 become 0, 1.7 becomes 1 and 0.5 stays. A NaN would
    // fail both comparisons and pass through, so it has to be dropped before this loop.
    for (float& component : c) {
        if (component < 0.0001f)
            component = 0.0f;
        else if (component > 0.9999f)
            component = 1.0f;
    }
    m_color = PaintColor{c[0], c[1], c[2], c[3]};
}

bool TpChangeColorAction::performAction()
{
    TpBrushLink* brush = TpBrushLink::sInstalled();
    if (!brush)
        return false;
    brush->setColor(m_color);
    PaintCore.SetColor(m_color, true);
    brush->setLastNonEraser();
    TpPanelLink::sNotifyColorChanged(m_color, m_source);
    return true;
}
