/*
 * Answers the canvas controller's questions about its window from a bound memory view and a stored
 * rectangle, and passes pen samples to the pen handlers. init has to bind a view first: until then
 * redraws do nothing, sizes are 0, the scale is 1 and the layer stack handle is -1. Real samples
 * arrive from the view and set m_mouseDown, which decides whether simulated samples from the
 * signals are let through.
 */
#include "TpMemoryZazevaDeroController.h"

#include "TpMemoryCanvasView.h"
#include "TpMemoryLayerStackView.h"
#include "TpToolLink.h"

#include "PaintManager.h"

TpMemoryZazevaDeroController::TpMemoryZazevaDeroController()
{
    // Both lambdas hold this, so the connections, made through the member m_signalClient, must not
    // outlive the controller.
    TpPenSignals& pens = TpToolLink::sPenSignals();
    pens.fakePenDownSignal.connect(m_signalClient, [this](const TpPenEvent& e) { onFakePenDown(e); });
    pens.fakePenUpSignal.connect(m_signalClient, [this](const TpPenEvent& e) { onFakePenUp(e); });
}

TpMemoryZazevaDeroController::~TpMemoryZazevaDeroController()
{
    // The view keeps a plain pointer to this controller and may live on, so it is cleared here;
    // the view itself must still exist at this point.
    if (m_view)
        m_view->setController(nullptr);
}

bool TpMemoryZazevaDeroController::init(TpMemoryCanvasView* view)
{
    if (!view)
        return false;
    // Both sides are bound before onResized, because the size queries of this controller read
    // m_view. A null view leaves an earlier binding as it was.
    m_view = view;
    view->setController(this);
    onResized(view->widthInPixel(), view->heightInPixel());
    setCursor();
    return true;
}

bool TpMemoryZazevaDeroController::blockRedraw(bool block) { return m_view && m_view->blockRedraw(block); }

bool TpMemoryZazevaDeroController::isRedrawBlocked() { return m_view && m_view->isRedrawBlocked(); }

void TpMemoryZazevaDeroController::redrawAll()
{
    if (m_view)
        m_view->redrawAll();
}

void TpMemoryZazevaDeroController::redrawAllNoDamage()
{
    if (m_view)
        m_view->redrawAllNoDamage();
}

void TpMemoryZazevaDeroController::redrawTile(ilTile* tile)
{
    if (m_view && tile)
        m_view->redrawTile(*tile);
}

int TpMemoryZazevaDeroController::width() { return m_view ? m_view->width() : 0; }

int TpMemoryZazevaDeroController::height() { return m_view ? m_view->height() : 0; }

int TpMemoryZazevaDeroController::widthInPixel() { return m_view ? m_view->widthInPixel() : 0; }

int TpMemoryZazevaDeroController::heightInPixel() { return m_view ? m_view->heightInPixel() : 0; }

float TpMemoryZazevaDeroController::viewScale() { return m_view ? m_view->viewScale() : 1.0f; }

void TpMemoryZazevaDeroController::getViewSizeNoScrollBars(int& w, int& h)
{
    w = widthInPixel();
    h = heightInPixel();
}

void TpMemoryZazevaDeroController::convertViewportToScreenCoord(float& x, float& y)
{
    // View units of the view to the screen: the view sits at the window's origin.
    x += static_cast<float>(m_window[0]);
    y += static_cast<float>(m_window[1]);
}

void TpMemoryZazevaDeroController::convertScreenCoordToViewport(float& x, float& y)
{
    const float scale = viewScale();
    // With the window at (10, 20), scale 2 and a view 600 pixels high, screen (60, 70) gives x =
    // (60 - 10) * 2 = 100 and y = 600 - (70 - 20) * 2 = 500.
    x = (x - static_cast<float>(m_window[0])) * scale;
    y = static_cast<float>(heightInPixel()) - (y - static_cast<float>(m_window[1])) * scale;
}

void TpMemoryZazevaDeroController::topLeftCornerScreenCoords(float& x, float& y)
{
    x = static_cast<float>(m_window[0]);
    // The top edge comes from the view's height in view units, not from the height stored in
    // m_window.
    y = static_cast<float>(m_window[1] + height());
}

void TpMemoryZazevaDeroController::setWindowRectangle(int x, int y, int width, int height)
{
    // Only the origin takes part in the conversions; width and height are handed back by
    // getWindowRectangle and do not resize the view.
    m_window[0] = x, m_window[1] = y, m_window[2] = width, m_window[3] = height;
}

void TpMemoryZazevaDeroController::getWindowRectangle(int& x, int& y, int& width, int& height)
{
    if (!m_view) {
        x = y = width = height = 0;
        return;
    }
    x = m_window[0], y = m_window[1], width = m_window[2], height = m_window[3];
}

int TpMemoryZazevaDeroController::layerStackHandle() { return m_view ? m_view->layerStackHandle() : -1; }

void TpMemoryZazevaDeroController::setScrollBars(float hPos, float hProp, float vPos, float vProp)
{
    // getScrollBarPositions reads elements 0 and 2, so the positions must stay in those places.
    m_scroll[0] = hPos, m_scroll[1] = hProp, m_scroll[2] = vPos, m_scroll[3] = vProp;
}

void TpMemoryZazevaDeroController::onFakePenDown(const TpPenEvent& event)
{
    if (!m_mouseDown && !m_showMMOnDown)
        onPenDown(event);
}

void TpMemoryZazevaDeroController::onFakePenUp(const TpPenEvent& event)
{
    // Unlike the down, the up does not look at m_showMMOnDown, so a simulated stroke can still end
    // if that flag was set meanwhile.
    if (!m_mouseDown)
        onPenUp(event);
}

void TpMemoryZazevaDeroController::penDownInView(const TpPenEvent& event)
{
    // Flag and cursor are set before the handler runs, so a handler asking for the cursor sees
    // this sample and a simulated one raised inside it is ignored.
    m_mouseDown = true;
    track(event);
    onPenDown(event);
}

void TpMemoryZazevaDeroController::penDragInView(const TpPenEvent& event)
{
    // A drag with no down before it is dropped and leaves the cursor where it was.
    if (!m_mouseDown)
        return;
    track(event);
    onPenDrag(event);
}

void TpMemoryZazevaDeroController::penUpInView(const TpPenEvent& event)
{
    if (!m_mouseDown)
        return;
    m_mouseDown = false;
    track(event);
    onPenUp(event);
}

void TpMemoryZazevaDeroController::penMoveInView(const TpPenEvent& event)
{
    track(event);
    onPenMoveInAir(event);
}
