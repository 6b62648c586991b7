/*
 * Switches the brush tool to or from the eraser through the brush link, with one recorded flag
 * giving the direction. The flag names the end wanted rather than a toggle, so a replay asks for
 * the same end each time.
 */
#include "TpFlipBrushAction.h"

#include "TpActionSupport.h"
#include "TpBrushLink.h"

TpFlipBrushAction::TpFlipBrushAction() = default;

TpFlipBrushAction::TpFlipBrushAction(bool flipToEraser) : m_flipToEraser(flipToEraser)
{
}

awAction* TpFlipBrushAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpFlipBrushAction, properties, events);
}

awDictionary* TpFlipBrushAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"flipToEraser", m_flipToEraser);
    return properties;
}

// With no key recorded, a fresh action keeps false and so turns back to the brush.
void TpFlipBrushAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readBool(properties, L"flipToEraser", m_flipToEraser);
}

bool TpFlipBrushAction::performAction()
{
    TpBrushLink* brush = TpBrushLink::sInstalled();
    if (!brush)
        return false;
    // A pen end whose brush the library lacks changes nothing, and the action says so.
    return m_flipToEraser ? brush->DoFlip() : brush->DoUnflip();
}
