/*
 * Keeps the active snapping guide in one static pointer, which activate overwrites without
 * terminating the previous guide.
 */
#include "TpSnapTool.h"

#include "TpToolLink.h"

TpSnapTool* TpSnapTool::sm_activeTool = nullptr;

TpSnapTool* TpSnapTool::activeTool() { return sm_activeTool; }

void TpSnapTool::activate() { sm_activeTool = this; }

void TpSnapTool::deactivate() { sm_activeTool = nullptr; }

bool TpSnapTool::isPanZoomToolActive() const
{
    TpToolLink* link = TpToolLink::sInstalled();
    if (link == nullptr)
        return false;
    const int momentary = link->momentaryToolId();
    // Id 0 is a real tool: a momentary 0 gives false even while pan and zoom is current.
    return momentary >= 0 ? momentary == eToolPanZoom : link->isToolActive(eToolPanZoom);
}
