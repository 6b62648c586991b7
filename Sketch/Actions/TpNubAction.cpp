/*
 * Carries three display flags for the lagoon through a recording and applies them to the canvas
 * view on playback. The flags go to and from the dictionary under their own names. performAction
 * opens no undo step and does not mark the document edited.
 */
#include "TpNubAction.h"

#include "TpActionSupport.h"
#include "TpCanvasLink.h"

TpNubAction::TpNubAction() = default;

TpNubAction::TpNubAction(bool isNub, bool isFullScreen, bool isLeftHanded) : m_isNub(isNub), m_isFullScreen(isFullScreen), m_isLeftHanded(isLeftHanded)
{
}

awAction* TpNubAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionSupport::finishCreate(new TpNubAction, properties, events);
}

awDictionary* TpNubAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setBool(properties, L"isNub", m_isNub);
    TpActionSupport::setBool(properties, L"isFullScreen", m_isFullScreen);
    TpActionSupport::setBool(properties, L"isLeftHanded", m_isLeftHanded);
    return properties;
}

void TpNubAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readBool(properties, L"isNub", m_isNub);
    TpActionSupport::readBool(properties, L"isFullScreen", m_isFullScreen);
    TpActionSupport::readBool(properties, L"isLeftHanded", m_isLeftHanded);
}

bool TpNubAction::performAction()
{
    TpCanvasLink* canvas = TpCanvasLink::sInstalled();
    // Without an installed view there is nothing to set, and the action reports failure.
    if (!canvas)
        return false;
    // The state goes in before the redraw, so that the redraw shows the new one.
    canvas->setLagoonState(m_isNub, m_isFullScreen, m_isLeftHanded);
    canvas->redrawAllNoDamage();
    return true;
}
