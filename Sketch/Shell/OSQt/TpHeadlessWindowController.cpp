#include "TpHeadlessWindowController.h"

#include "PaintManager.h"

#include "TpMemoryCanvasView.h"
#include "TpMemoryZazevaDeroController.h"

TpHeadlessWindowController::TpHeadlessWindowController(int viewWidth, int viewHeight)
    : m_viewWidth(viewWidth), m_viewHeight(viewHeight)
{
}

TpHeadlessWindowController::~TpHeadlessWindowController()
{
    // The controller first: it unbinds itself from the view; then the view's stack.
    m_canvas.reset();
    if (m_view && m_view->layerStackHandle() >= 0) {
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(m_view->layerStackHandle());
        PaintCore.SuspendUndo(suspended);
    }
    m_view.reset();
}

bool TpHeadlessWindowController::init()
{
    m_view = std::make_unique<TpMemoryCanvasView>(m_viewWidth, m_viewHeight);
    if (!m_view->createCanvas())
        return false;
    m_canvas = std::make_unique<TpMemoryZazevaDeroController>();
    if (!m_canvas->init(m_view.get()))
        return false;
    // The engine's timers and the view's redraws run on the run loop.
    m_view->startTimer();
    return true;
}
