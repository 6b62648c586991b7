/*
 * Draws a small round pivot marker and keeps it on the canvas viewer as an overlay. TpPivotMarker
 * creates the image at the first show, moves that same overlay on later calls and takes it away in
 * hide, which the destructor also calls. A set m_image means the overlay has been added.
 */
#include "TpPivotOverlay.h"

#include "TpLSVBase.h"
#include "TpZazevaDeroController.h"

#include "PaintColor.h"
#include "PaintManager.h"

#include <cmath>

namespace {
TpLSVBase* pivotMarkerViewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller != nullptr ? controller->getLayerStackViewer() : nullptr;
}
} // namespace

aw::Reference<TpDrawImage> TpPivotOverlay::createPivotOverlayImage(int scale)
{
    if (scale < 1)
        return nullptr;
    const int side = 16 * scale;
    aw::Reference<TpDrawImage> image(TpDrawImage::Create(side, side));
    if (!image)
        return nullptr;
    const float s = static_cast<float>(scale);
    // At scale 1 the image is 16 wide, the centre is 8 and the largest radius, 7, leaves one pixel
    // to the edge.
    const float centre = side / 2.0f;
    const PaintColor white{1.0f, 1.0f, 1.0f, 1.0f};
    const PaintColor black{0.0f, 0.0f, 0.0f, 1.0f};
    image->BeginDrawing();
    // The larger white circle goes first so that the smaller black one lands on top of it.
    image->Circle(centre, centre, 3.0f * s, 1.0f, 0.0f, nullptr, &white, s, nullptr, 0);
    image->Circle(centre, centre, 1.5f * s, 1.0f, 0.0f, nullptr, &black, s, nullptr, 0);
    image->Circle(centre, centre, 5.5f * s, 1.0f, 0.0f, &white, nullptr, s, nullptr, 0);
    image->Circle(centre, centre, 7.0f * s, 1.0f, 0.0f, &black, nullptr, s, nullptr, 0);
    image->EndDrawing();
    return image;
}

TpPivotMarker::~TpPivotMarker() { hide(); }

void TpPivotMarker::hide()
{
    if (m_image) {
        // The viewer identifies the overlay by its image pointer, so it is removed before the
        // reference is dropped.
        if (TpLSVBase* viewer = pivotMarkerViewer())
            viewer->removeManipOverlay(m_image.get(), true, true);
    }
    m_image = nullptr;
}

void TpPivotMarker::show(float x, float y)
{
    TpLSVBase* viewer = pivotMarkerViewer();
    // Leaving before the image is made keeps m_image null, so a later call with a viewer still
    // adds the overlay.
    if (viewer == nullptr)
        return;
    bool added = false;
    if (!m_image) {
        // 16 pixels on every display.
        m_image = TpPivotOverlay::createPivotOverlayImage(1);
        if (!m_image)
            return;
        added = true;
    }
    PaintCore.LayerStackToScreenCoords(x, y, PaintManager::kCurrentSlot);
    // Half the image size turns the pivot position into the overlay's corner: a screen x of 100.6
    // becomes 99.6, is cut to 99, and less 8 gives a left of 91.
    const int left = static_cast<int>(std::trunc(x - 1.0f)) - m_image->getWidth() / 2;
    const int top = static_cast<int>(std::trunc(y - 1.0f)) - m_image->getHeight() / 2;
    if (added)
        viewer->addManipOverlay(m_image.get(), left, top, true, 1.0f, true);
    else
        viewer->setManipOverlayOffset(m_image.get(), left, top, true);
}
