#pragma once
// The drawing window until the one with scroll bars and panels takes its place: a main window
// whose central widget is the OpenGL canvas view (TpQtZazevaDero) with its canvas controller.
// The window owns both; the controller goes first, then the view's layer stack, then the view.
// Main thread only.

#include <QMainWindow>

#include <memory>

class TpQtZazevaDero;
class TpQtZazevaDeroController;

class TpQtCanvasHostWindow final : public QMainWindow {
public:
    // A window whose view is viewWidth × viewHeight (view units); null when the canvas could not
    // be made.
    static TpQtCanvasHostWindow* create(int viewWidth, int viewHeight);
    ~TpQtCanvasHostWindow() override;

    TpQtZazevaDero* canvasView() const { return m_view; }
    // The view's size asked at creation, plus the menu bar.
    QSize sizeHint() const override;
    TpQtZazevaDeroController* canvasController() const { return m_controller.get(); }

private:
    TpQtCanvasHostWindow();

    TpQtZazevaDero* m_view = nullptr; // a child of the window
    QSize m_viewSize;
    std::unique_ptr<TpQtZazevaDeroController> m_controller;
};
