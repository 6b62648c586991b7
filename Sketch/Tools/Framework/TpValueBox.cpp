/*
 * Shows a short text as an overlay on the current canvas viewer and takes it away again. The
 * viewer is looked up through the current controller on each call and not kept, so either method
 * can find none. The box holds a reference to its picture between calls: while it is set, show
 * redraws and moves that overlay; once hide has cleared it, the next show builds and adds a new
 * one.
 */
#include "TpValueBox.h"

#include "TpLSVBase.h"
#include "TpZazevaDeroController.h"

#include "TpPanelLink.h"

#include <cmath>

namespace {
TpLSVBase* valueBoxViewer()
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    return controller != nullptr ? controller->getLayerStackViewer() : nullptr;
}
} // namespace

TpValueBox::~TpValueBox() { hide(); }

void TpValueBox::hide()
{
    if (m_image) {
        // Without a viewer there is no overlay to take off, but the picture and text are still
        // released below.
        if (TpLSVBase* viewer = valueBoxViewer())
            viewer->removeManipOverlay(m_image.get(), true, true);
    }
    m_image = nullptr;
    m_text = awString::IString();
}

void TpValueBox::show(const awString::IString& sizing, const awString::IString& text)
{
    TpZazevaDeroController* controller = TpZazevaDeroController::currentZazevaDeroController();
    TpLSVBase* viewer = controller != nullptr ? controller->getLayerStackViewer() : nullptr;
    if (viewer == nullptr)
        return;
    const float scale = controller->viewScale();
    bool added = false;
    if (!m_image) {
        // Drawn with the sizing text first; the real text then goes into this existing picture.
        aw::Reference<TpDrawImage> made(TpDrawImage::updateTextOverlayImage(nullptr, sizing, scale));
        if (!made)
            return;
        m_image = made;
        added = true;
    }
    aw::Reference<TpDrawImage> drawn(TpDrawImage::updateTextOverlayImage(m_image.get(), text, scale));
    // The redraw may answer a different picture. The old one must leave the viewer before its
    // reference is dropped, unless it was made in this call and never added.
    if (drawn && drawn.get() != m_image.get()) {
        if (!added)
            viewer->removeManipOverlay(m_image.get(), false, true);
        m_image = drawn;
        added = true;
    }
    m_text = text;
    const ilTile b = viewer->viewerScreenBounds();
    const int boxW = m_image->getWidth(), boxH = m_image->getHeight();
    float y0 = static_cast<float>(b.y + b.ny - 20);
    if (TpPanelLink* panels = TpPanelLink::sInstalled(); panels != nullptr && panels->isToolPaneInUpperHalf(true))
        y0 = static_cast<float>(b.y + 20 + boxH);
    // With b.x 0, b.nx 800 and a box 101 wide, this is 399 - 50 = 349.
    const int x = static_cast<int>(std::trunc(static_cast<float>(b.x) + static_cast<float>(b.nx) * 0.5f - 1.0f)) - boxW / 2;
    const int y = static_cast<int>(std::trunc(y0 - 1.0f)) - boxH;
    if (added)
        viewer->addManipOverlay(m_image.get(), x, y, true, 1.0f, true);
    else
        viewer->setManipOverlayOffset(m_image.get(), x, y, true);
}
