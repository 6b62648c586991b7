/*
 * Passes the panel link's calls on to the one brush pane controller, which is fetched afresh on
 * each call so that no pointer to it is kept here. The calls that name a panel act on
 * eBrushPalette alone; for other panels they do nothing, and the visibility query answers false.
 */
#include "TpBrushPanelPart.h"

#include "TpBrushPaneController.h"
#include "TpModelessDialogManager.h"

TpBrushPanelPart& TpBrushPanelPart::sPart()
{
    static TpBrushPanelPart part;
    return part;
}

bool TpBrushPanelPart::isVisible(Panel panel)
{
    // The panel is compared first, so a query about another panel never reaches the controller.
    return panel == eBrushPalette && TpBrushPaneController::instance()->isVisible();
}

void TpBrushPanelPart::show(Panel panel)
{
    if (panel == eBrushPalette)
        TpBrushPaneController::instance()->show();
}

void TpBrushPanelPart::hide(Panel panel)
{
    if (panel == eBrushPalette)
        TpBrushPaneController::instance()->hide();
}

void TpBrushPanelPart::persistVisible(Panel panel)
{
    // This only ever records true; hide above does not itself touch the remembered flag.
    if (panel == eBrushPalette)
        TpModelessDialogManager::theOne().setBrushPaletteVisible(true);
}

void TpBrushPanelPart::notifyBrushChanged() { TpBrushPaneController::instance()->notifyBrushChanged(false, false); }

void TpBrushPanelPart::notifyBrushChanged(bool refreshItem, bool fromEditor)
{
    TpBrushPaneController::instance()->notifyBrushChanged(refreshItem, fromEditor);
}

void TpBrushPanelPart::notifyColorChanged(const PaintColor& color, void* source)
{
    TpBrushPaneController::instance()->notifyColorChanged(color, source);
}

void TpBrushPanelPart::hideBrushLibrary() { TpBrushPaneController::instance()->hideBrushLibrary(); }

void TpBrushPanelPart::deactivateFillBrush() { TpBrushPaneController::instance()->deactivateFillBrush(); }
