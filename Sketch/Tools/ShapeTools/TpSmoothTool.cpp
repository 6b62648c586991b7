/*
 * Turns the brush link's steady stroke on when the tool starts and off when it exits.
 */
#include "TpSmoothTool.h"

#include "TpBrushLink.h"

bool TpSmoothTool::init()
{
    TpBrushLink::setSteadyStroke(true);
    setActive();
    activeToolPaletteIcon(true);
    return true;
}

bool TpSmoothTool::exit()
{
    TpBrushLink::setSteadyStroke(false);
    setInActive();
    activeToolPaletteIcon(false);
    return true;
}
