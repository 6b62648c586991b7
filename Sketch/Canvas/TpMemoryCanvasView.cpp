/*
 * Holds a canvas view's size in points and its pixels per point, and derives from them the pixel
 * size that goes to the host callbacks and, on a resize, to the controller. A repeating timer
 * drives tick().
 */
#include "TpMemoryCanvasView.h"

#include "TpHostCallbacks.h"
#include "TpMemoryLayerStackView.h"
#include "TpZazevaDeroController.h"

#include "awTimer.h"

#include <cmath>

TpMemoryCanvasView::TpMemoryCanvasView(int width, int height, float viewScale)
    : m_width(width), m_height(height), m_viewScale(viewScale > 0.0f ? viewScale : 1.0f)
{
    TpHostCallbacks::sNoteViewSize(widthInPixel(), heightInPixel());
}

TpMemoryCanvasView::~TpMemoryCanvasView()
{
    // The callback holds a raw pointer to this view, so the timer is stopped before the view goes.
    if (m_timer)
        m_timer->stop();
}

// Rounds to the nearest pixel, halves away from zero: 333 points at 1.5 are 499.5, so 500 pixels.
int TpMemoryCanvasView::widthInPixel() const { return static_cast<int>(std::lround(m_width * m_viewScale)); }

int TpMemoryCanvasView::heightInPixel() const { return static_cast<int>(std::lround(m_height * m_viewScale)); }

void TpMemoryCanvasView::setSize(int width, int height)
{
    m_width = width;
    m_height = height;
    TpHostCallbacks::sNoteViewSize(widthInPixel(), heightInPixel());
    noteReshape();
    if (m_controller)
        m_controller->onResized(widthInPixel(), heightInPixel());
}

void TpMemoryCanvasView::startTimer()
{
    if (!m_timer) {
        m_timer = std::make_unique<awTimer>(kTickMilliseconds, this, true);
        m_timer->setCallback([](awTimer*, void* view) { static_cast<TpMemoryCanvasView*>(view)->tick(); });
    }
    m_timer->start();
}

TpMemoryLayerStackView* TpMemoryCanvasView::viewer() const { return dynamic_cast<TpMemoryLayerStackView*>(stackViewer()); }
