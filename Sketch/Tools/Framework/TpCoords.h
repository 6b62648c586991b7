#pragma once
// Conversions between layer-stack (canvas) coordinates and screen pixels of the view, through the
// view transform of the paint engine's current stack. Both have y growing upwards. Integer results
// are truncated toward zero.

#include "ilTile.h"

class TpCoords {
public:
    using Point = ilXYobj<ilXYstruct<float>, float>;

    static void convertToScreenCoords(float& x, float& y);
    static void convertToScreenCoords(int& x, int& y);
    // The screen box covering a layer-stack box: its two corners when the view is not turned,
    // else the bounds of all four; z 0, depth 1.
    static void convertToScreenCoords(ilTile& tile);
    static void convertToLayerStackCoords(float& x, float& y);
    // Turns point about centre by degrees (nothing for exactly 0); positive turns clockwise on a
    // y-up screen.
    static void rotatePoint(Point& point, float degrees, Point centre);
};
