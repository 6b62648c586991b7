/*
 * Forwards the panel link's calls to the one tool pane controller, which is fetched on each call
 * and made on first use, so the part itself keeps no state. Panels other than the tool palette are
 * ignored, or answered as not visible. Remembering the palette as visible is the exception: it
 * goes to the modeless dialog manager and leaves the pane as it is.
 */
#include "TpToolPanePart.h"

#include "TpModelessDialogManager.h"
#include "TpPanelLinkRouter.h"
#include "TpToolPaneController.h"
#include "awUIFactory.h"
#include "awUIWindow.h"

TpToolPanePart& TpToolPanePart::sPart()
{
    static TpToolPanePart part;
    return part;
}

void TpToolPanePart::sRegister()
{
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    router.setPanelPart(eToolPalette, &sPart());
    router.setPart(TpPanelLinkRouter::eToolPart, &sPart());
}

void TpToolPanePart::sUnregister()
{
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    // Each slot is cleared only while it still holds this part, so another part registered there
    // later stays in place.
    if (router.panelPart(eToolPalette) == &sPart())
        router.setPanelPart(eToolPalette, nullptr);
    if (router.part(TpPanelLinkRouter::eToolPart) == &sPart())
        router.setPart(TpPanelLinkRouter::eToolPart, nullptr);
}

bool TpToolPanePart::isVisible(Panel panel)
{
    return panel == eToolPalette && TpToolPaneController::instance()->isVisible();
}

void TpToolPanePart::show(Panel panel)
{
    if (panel == eToolPalette)
        TpToolPaneController::instance()->show();
}

void TpToolPanePart::hide(Panel panel)
{
    if (panel == eToolPalette)
        TpToolPaneController::instance()->hide();
}

void TpToolPanePart::persistVisible(Panel panel)
{
    if (panel == eToolPalette)
        TpModelessDialogManager::theOne().setToolPaletteVisible(true);
}

void TpToolPanePart::updateUndoConnection() { TpToolPaneController::instance()->updateUndoConnection(); }

void TpToolPanePart::onToolChanged(int toolId, bool on) { TpToolPaneController::instance()->onToolChanged(toolId, on); }

bool TpToolPanePart::isToolPaneInUpperHalf(bool)
{
    TpToolPaneController* controller = TpToolPaneController::instance();
    if (!controller->isVisible())
        return false;
    awUI::Factory* factory = awUI::Factory::getInstance();
    awUI::Window* main = factory ? factory->fakeMainWindow() : nullptr;
    if (!main)
        return false;
    const awUI::Rectangle document = main->getFrame();
    // Adding 0.5 before the cast rounds a non-negative y to the nearest whole point. With the
    // document at y 0 and 1050 high the middle is 525: a frame y of 525.4 gives 525 and answers
    // false, 525.5 gives 526 and answers true.
    return static_cast<int>(controller->paneFrame().y() + 0.5) > document.y() + document.height() / 2;
}
