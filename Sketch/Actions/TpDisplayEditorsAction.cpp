/*
 * Switches one editor window between shown and hidden, working from a number and a flag that
 * travel through the property dictionary. performAction turns the number into a panel, asks the
 * panel link whether it is visible, and changes it only if it differs from the wanted state. Live,
 * the wanted state is the opposite of what is seen and is written back to the flag, so
 * properties() holds the outcome only after performAction has run.
 */
#include "TpDisplayEditorsAction.h"

#include "TpActionRegistration.h"
#include "TpActionSupport.h"
#include "TpPanelLink.h"
#include "awPlaybackManager.h"

TpDisplayEditorsAction::TpDisplayEditorsAction() = default;

TpDisplayEditorsAction::TpDisplayEditorsAction(std::int32_t whichEditor) : m_whichEditor(whichEditor) {}

awAction* TpDisplayEditorsAction::createInstance(awDictionary* properties, const aw::vector<awActionEvent*>& events)
{
    return TpActionRegistration::sCreate<TpDisplayEditorsAction>(properties, events);
}

awDictionary* TpDisplayEditorsAction::properties()
{
    awDictionary* properties = TpActionSupport::startProperties(awAction::properties());
    TpActionSupport::setInt(properties, L"whichEditor", m_whichEditor);
    TpActionSupport::setBool(properties, L"show", m_show);
    return properties;
}

void TpDisplayEditorsAction::setProperties(awDictionary* properties)
{
    awAction::setProperties(properties);
    TpActionSupport::readInt(properties, L"whichEditor", m_whichEditor);
    TpActionSupport::readBool(properties, L"show", m_show);
}

bool TpDisplayEditorsAction::performAction()
{
    if (m_whichEditor < 0)
        return false;
    // The panel link addresses the pane or the palette, whichever interface is in use.
    TpPanelLink::Panel panel;
    // Each case that goes on sets panel; the default returns first, so panel is never read unset.
    switch (m_whichEditor) {
    case eLayers:
        panel = TpPanelLink::eLayersEditor;
        break;
    case eBrushes:
        panel = TpPanelLink::eBrushPalette;
        break;
    case eTools:
        panel = TpPanelLink::eToolPalette;
        break;
    case eColorEditor:
        panel = TpPanelLink::eColorEditor;
        break;
    case eMarkerColors:
        panel = TpPanelLink::eMarkerColorLibrary;
        break;
    default:
        return true;
    }
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (!panels)
        return false;
    const bool visible = panels->isVisible(panel);
    // Live, the state left is recorded; a replay restores it.
    if (!awPlaybackManager::instance()->isPlaying())
        m_show = !visible;
    // Acting only on a difference makes a replay repeatable: with show false recorded and the
    // window already hidden, neither branch runs.
    if (m_show && !visible)
        panels->show(panel);
    else if (!m_show && visible)
        panels->hide(panel);
    return true;
}
