/*
 * Builds a window around a canvas view, canvas first, then controller, then layout and focus, and
 * on teardown deletes the view's layer stack from the paint engine.
 */
#include "TpQtCanvasHostWindow.h"

#include "PaintManager.h"
#include "TpQtZazevaDero.h"
#include "TpQtZazevaDeroController.h"

#include <QWidget>

TpQtCanvasHostWindow::TpQtCanvasHostWindow() = default;

TpQtCanvasHostWindow* TpQtCanvasHostWindow::create(int viewWidth, int viewHeight)
{
    // Held here until release(), so either early return destroys the half-built window, view
    // included, through the destructor.
    std::unique_ptr<TpQtCanvasHostWindow> window(new TpQtCanvasHostWindow);
    window->m_view = new TpQtZazevaDero(window.get());
    window->m_viewSize = QSize(viewWidth, viewHeight);
    // The canvas is made at the view's size; the window then fits around it.
    window->m_view->resize(viewWidth, viewHeight);
    window->m_view->setMinimumSize(64, 64);
    if (!window->m_view->createCanvas())
        return nullptr;
    window->m_controller = std::make_unique<TpQtZazevaDeroController>();
    if (!window->m_controller->init(window->m_view))
        return nullptr;
    window->setCentralWidget(window->m_view);
    window->m_view->setFocusPolicy(Qt::StrongFocus);
    window->m_view->setFocus();
    return window.release();
}

QSize TpQtCanvasHostWindow::sizeHint() const
{
    // menuWidget(), not menuBar(): asking menuBar() would make one.
    const int bar = menuWidget() != nullptr ? menuWidget()->sizeHint().height() : 0;
    // An 800 x 600 view under a bar 25 high gives 800 x 625; the bar's own width is not counted.
    return QSize(m_viewSize.width(), m_viewSize.height() + bar);
}

TpQtCanvasHostWindow::~TpQtCanvasHostWindow()
{
    m_controller.reset();
    // The view, a child widget, still exists here: the base class destructor deletes it later. A
    // negative handle means no stack to delete.
    if (m_view && m_view->layerStackHandle() >= 0) {
        const bool suspended = PaintCore.SuspendUndo(true);
        PaintCore.DeleteLayerStack(m_view->layerStackHandle());
        // Puts back the earlier state, so a suspension already in force outlasts this window.
        PaintCore.SuspendUndo(suspended);
    }
}
