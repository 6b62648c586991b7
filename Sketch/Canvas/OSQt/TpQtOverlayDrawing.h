#pragma once
// The overlay drawings done with QPainter (antialiased): the frame-rate text in the application
// font, white, and the brush outline's rings. sInstall() makes it the installed drawing.
// Main thread only.

#include "TpOverlayDrawing.h"

class TpQtOverlayDrawing final : public TpOverlayDrawing {
public:
    void textSize(const char* utf8, int& width, int& height) override;
    void drawText(ilSPMemoryImg* image, const char* utf8) override;
    void strokeEllipse(ilSPMemoryImg* image, float cx, float cy, float radius, float squish, float angle,
                       const float rgba[4], float width) override;

    // Installs the one instance; needs a QGuiApplication.
    static void sInstall();
};
