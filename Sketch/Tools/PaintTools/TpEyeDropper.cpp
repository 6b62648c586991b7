/*
 * Reads the colour of one pixel from the current canvas's update image and reports each sample to
 * the panels. pickColor and dragTo share one path: getMousePixelColor turns the view position into
 * an image position, colorOfPixel reads and converts the pixel, and onColorChanged passes the
 * result on.
 */
#include "TpEyeDropper.h"

#include "TpCoords.h"
#include "TpPanelLink.h"
#include "TpZazevaDeroController.h"

#include "PaintManager.h"
#include "ilImage.h"
#include "ilPixel.h"
#include "ilSPMemoryImg.h"

#include <cmath>

TpEyeDropper::~TpEyeDropper() = default;

TpEyeDropper* TpEyeDropper::createInstance() { return new TpEyeDropper(); }

bool TpEyeDropper::pickColor(PaintColor& colour, float x, float y)
{
    m_modifierReleased = false;
    getMousePixelColor(colour, x, y);
    onColorChanged(colour);
    return true;
}

void TpEyeDropper::dragTo(PaintColor& colour, float x, float y)
{
    getMousePixelColor(colour, x, y);
    onColorChanged(colour);
}

namespace {

float snapChannel(double v)
{
    // With 8-bit input only the ends are touched: 0 gives 0 and 255 gives 1, while 1/255 (about
    // 0.0039) and 254/255 (about 0.9961) pass through unchanged.
    if (v < 1e-4)
        return 0.0f;
    if (v > 0.9999)
        return 1.0f;
    return static_cast<float>(v);
}

} // namespace

PaintColor TpEyeDropper::colorOfPixel(ilImage* image, float x, float y)
{
    PaintColor colour{0.0f, 0.0f, 0.0f, 1.0f};
    // Converting NaN or infinity to int is undefined, so such positions must be turned away before
    // the casts below.
    if (image == nullptr || !std::isfinite(x) || !std::isfinite(y))
        return colour;
    ilPixel pixel(ilUChar, 4);
    // Adding 0.5 and truncating picks the nearest pixel for positive positions: 10.4 reads 10 and
    // 10.6 reads 11. The cast cuts towards zero, so -1.2 also reads pixel 0.
    if (image->getPixel3D(static_cast<int>(x + 0.5f), static_cast<int>(y + 0.5f), 0, pixel) != ilStatusOK)
        return colour;
    colour.r = snapChannel(pixel.getElem(0) / 255.0);
    colour.g = snapChannel(pixel.getElem(1) / 255.0);
    colour.b = snapChannel(pixel.getElem(2) / 255.0);
    return colour;
}

void TpEyeDropper::getMousePixelColor(PaintColor& colour, float x, float y)
{
    colour = PaintColor{0.0f, 0.0f, 0.0f, 1.0f};
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    if (controller == nullptr)
        return;
    const int stack = controller->layerStackHandle();
    ilSPMemoryImg* image = PaintCore.GetUpdateImage(stack, false);
    if (image == nullptr)
        return;
    TpCoords::convertToLayerStackCoords(x, y);
    int ox = 0, oy = 0;
    PaintCore.GetLayerStackOffset(ox, oy, stack);
    colour = colorOfPixel(image, x + static_cast<float>(ox), y + static_cast<float>(oy));
}

void TpEyeDropper::onColorChanged(const PaintColor& colour)
{
    if (TpPanelLink* panels = TpPanelLink::sInstalled())
        panels->notifyEyedropperSample(colour, this);
}
