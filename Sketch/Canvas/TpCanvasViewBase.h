#pragma once
// What a layer-stack viewer needs of the view that shows its canvas: a region of the screen, in
// backing pixels, marked as needing display and, when asked, displayed at once. The viewer finds
// its view in its ViewerParms (the opaque view pointer); the canvas views derive from this.

#include "ilTile.h"

class TpCanvasViewBase {
public:
    virtual ~TpCanvasViewBase();
    virtual void damageRegion(const ilTile& pixels, bool displayNow) = 0;
};
