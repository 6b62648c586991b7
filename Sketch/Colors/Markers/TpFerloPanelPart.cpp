#include "TpFerloPanelPart.h"

#include "TpFerloLibraryController.h"

#include "TpModelessDialogManager.h"
#include "TpPanelLinkRouter.h"

namespace {
TpFerloPanelPart& thePart()
{
    static TpFerloPanelPart part;
    return part;
}
} // namespace

void TpFerloPanelPart::sRegister() { TpPanelLinkRouter::sRouter().setPanelPart(eMarkerColorLibrary, &thePart()); }

void TpFerloPanelPart::sUnregister()
{
    TpPanelLinkRouter& router = TpPanelLinkRouter::sRouter();
    if (router.panelPart(eMarkerColorLibrary) == &thePart())
        router.setPanelPart(eMarkerColorLibrary, nullptr);
}

bool TpFerloPanelPart::isVisible(Panel panel)
{
    return panel == eMarkerColorLibrary && TpFerloLibraryController::sMade() &&
           TpFerloLibraryController::instance()->isVisible();
}

void TpFerloPanelPart::show(Panel panel)
{
    if (panel == eMarkerColorLibrary)
        TpFerloLibraryController::instance()->show();
}

void TpFerloPanelPart::hide(Panel panel)
{
    if (panel == eMarkerColorLibrary)
        TpFerloLibraryController::instance()->hide();
}

void TpFerloPanelPart::persistVisible(Panel panel)
{
    if (panel == eMarkerColorLibrary)
        TpModelessDialogManager::theOne().setFerloLibraryVisible(true);
}

void TpFerloPanelPart::notifyColorChanged(const PaintColor& color, void* source)
{
    // The first colour change builds the library (and its store) if nothing has yet.
    TpFerloLibraryController::instance()->notifyColorChanged(color, source);
}
