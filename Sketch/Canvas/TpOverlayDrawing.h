#pragma once
// The few vector drawings the viewer overlays need (the frame-rate text, the brush outline's
// rings) until the canvas has its own drawing engine. The platform installs a real painter; the
// built-in one sizes text without drawing it and rings by pixel coverage, enough for headless
// runs. Images are four-channel premultiplied, as every overlay. Main thread only.

#include "ilSPMemoryImg.h"

class TpOverlayDrawing {
public:
    virtual ~TpOverlayDrawing();

    // The pixel size text needs (one line, the overlay font).
    virtual void textSize(const char* utf8, int& width, int& height) = 0;
    // Clears image to transparent and writes text, white, from its top left corner.
    virtual void drawText(ilSPMemoryImg* image, const char* utf8) = 0;
    // An unfilled ellipse about (cx, cy) (image pixels from the bottom left corner): radius in x,
    // radius times squish in y, turned by angle degrees, stroked with the colour (0 to 1, not
    // premultiplied) at the line width.
    virtual void strokeEllipse(ilSPMemoryImg* image, float cx, float cy, float radius, float squish, float angle,
                               const float rgba[4], float width) = 0;

    // Not owned; null goes back to the built-in one.
    static void sInstall(TpOverlayDrawing* drawing);
    static TpOverlayDrawing& sInstalled();
};
