/*
 * Forwards the panel link's calls to the process-wide controllers behind the layer pane, the text
 * layer dialog, the layers introduction and the modeless dialogs. It keeps no layer state of its
 * own: a call fetches the controller it needs and passes its arguments on, so the rules about
 * locked, hidden or current layers are applied there. The panel calls test their argument first,
 * and a panel other than the layers editor is ignored, or reported as not visible.
 */
#include "TpLayerPanelPart.h"

#include "LayerTextObj.h"
#include "RTFController.h"
#include "TpEditTextLayerController.h"
#include "TpLayerPaneController.h"
#include "TpLayersIntroController.h"
#include "TpModelessDialogManager.h"

TpLayerPanelPart& TpLayerPanelPart::sPart()
{
    // Built at the first call, so using it does not depend on the order in which other statics are
    // initialised.
    static TpLayerPanelPart part;
    return part;
}

bool TpLayerPanelPart::isVisible(Panel panel)
{
    return panel == eLayersEditor && TpLayerPaneController::instance()->isVisible();
}

void TpLayerPanelPart::show(Panel panel)
{
    if (panel == eLayersEditor)
        TpLayerPaneController::instance()->show();
}

void TpLayerPanelPart::hide(Panel panel)
{
    if (panel == eLayersEditor)
        TpLayerPaneController::instance()->hide();
}

void TpLayerPanelPart::persistVisible(Panel panel)
{
    // Only true is ever stored here; hide() leaves this setting as it is.
    if (panel == eLayersEditor)
        TpModelessDialogManager::theOne().setLayersEditorVisible(true);
}

void TpLayerPanelPart::refreshLayerPanel() { TpLayerPaneController::instance()->updateLayerPane(false); }

void TpLayerPanelPart::setUpdatesBlocked(bool blocked, bool refresh)
{
    TpLayerPaneController::instance()->setUpdatesBlocked(blocked, refresh);
}

void TpLayerPanelPart::setUpdatesHeld(bool held) { TpLayerPaneController::instance()->setUpdatesHeld(held); }

bool TpLayerPanelPart::updatesHeld() { return TpLayerPaneController::instance()->updatesHeld(); }

void TpLayerPanelPart::onActiveLayerChanged(int layer) { TpLayerPaneController::instance()->onActiveLayerChanged(layer); }

awString::CString TpLayerPanelPart::textToRTF(const LayerTextObj& text)
{
    return awString::CString(RTFController::writeBytes(&text).c_str());
}

aw::Reference<LayerTextObj> TpLayerPanelPart::textFromRTF(const awString::CString& rtf)
{
    return aw::Reference<LayerTextObj>(RTFController::readBytes(rtf.asChar()));
}

bool TpLayerPanelPart::layerTest(LayerTest test)
{
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    switch (test) {
    case eCanDeleteLayer:
        return controller->canDeleteLayer();
    case eCanMergeLayerWithBelow:
        return controller->canMergeLayerWithBelow();
    case eCanMergeAll:
        return controller->canMergeAll();
    case eCanEditTextLayer:
        return controller->canEditTextLayer();
    }
    // Reached when test is none of the four cases, which then reads as not allowed.
    return false;
}

bool TpLayerPanelPart::addNewLayer()
{
    TpLayerPaneController* controller = TpLayerPaneController::instance();
    // Success is read from the layer count rather than from addLayer() itself: 3 layers before and
    // 4 after give true, an unchanged count gives false.
    const int before = controller->numLayers();
    controller->addLayer();
    return controller->numLayers() > before;
}

void TpLayerPanelPart::selectUpperLayer() { TpLayerPaneController::instance()->selectUpperLayer(); }

void TpLayerPanelPart::selectLowerLayer() { TpLayerPaneController::instance()->selectLowerLayer(); }

void TpLayerPanelPart::mergeLayerWithBelow() { TpLayerPaneController::instance()->mergeLayerWithBelow(); }

void TpLayerPanelPart::handleLayerMenuSelection(int command) { TpLayerPaneController::instance()->handleMenuSelection(command); }

void TpLayerPanelPart::resetLayerCounter() { TpLayerPaneController::instance()->resetLayerCounter(); }
void TpLayerPanelPart::stopChangeTransparency() { TpLayerPaneController::instance()->stopChangeTransparency(); }

bool TpLayerPanelPart::shouldShowLayersIntro() { return TpLayersIntroController::instance().shouldShowLayersIntro(); }

void TpLayerPanelPart::setShouldShowLayersIntroAgain(bool again)
{
    TpLayersIntroController::instance().setShouldShowLayersIntroAgain(again);
}

void TpLayerPanelPart::setText(LayerTextObj* text) { TpEditTextLayerController::theOne().setText(text); }
