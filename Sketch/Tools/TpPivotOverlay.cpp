/*
 * Paints four concentric circles into a new image, with radii and line width multiplied by the
 * display factor so the mark keeps its proportions.
 */
#include "TpPivotOverlay.h"

#include "PaintColor.h"

aw::Reference<TpDrawImage> TpPivotOverlay::createPivotOverlayImage(int scale)
{
    if (scale < 1)
        return nullptr;
    const int side = 16 * scale;
    aw::Reference<TpDrawImage> image(TpDrawImage::Create(side, side));
    if (!image)
        return nullptr;
    const float s = static_cast<float>(scale);
    // At scale 2 the side is 32 and the centre 16, so the largest radius, 14, leaves 2 pixels for
    // its line.
    const float centre = side / 2.0f;
    const PaintColor white{1.0f, 1.0f, 1.0f, 1.0f};
    const PaintColor black{0.0f, 0.0f, 0.0f, 1.0f};
    image->BeginDrawing();
    image->Circle(centre, centre, 3.0f * s, 1.0f, 0.0f, nullptr, &white, s, nullptr, 0);
    // Comes after the larger white disc, which would otherwise cover it.
    image->Circle(centre, centre, 1.5f * s, 1.0f, 0.0f, nullptr, &black, s, nullptr, 0);
    image->Circle(centre, centre, 5.5f * s, 1.0f, 0.0f, &white, nullptr, s, nullptr, 0);
    image->Circle(centre, centre, 7.0f * s, 1.0f, 0.0f, &black, nullptr, s, nullptr, 0);
    image->EndDrawing();
    return image;
}
