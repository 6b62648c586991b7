#pragma once
// The drawing window: a main window whose centre is the canvas view (TpQtZazevaDero) with two
// scroll bars laid over its right and bottom edges, shown only while the canvas reaches past the
// view. It owns the canvas controller (TpQtZazevaDeroController) and is the controller's scroll
// bar host. It turns scroll-bar clicks into scroll-bar messages for the canvas, hides the
// floating editors while minimised, ends a held hotkey when it stops being the active window,
// takes the whole screen on request, and asks the window controller before closing.
//
// For the window controller (TpQtSketchWindowController), which owns and shows it:
//   auto* window = new TpQtSketchWindow(&controller);  // menus go on window->menuBar()
//   if (!window->createWindow()) ...                   // false: no canvas could be made
//   window->setTitle(title, path); window->showWindow();
//   window->setFullScreenOn() / setFullScreenOff();    // true when done (or already so)
//   window->setDocumentEdited(bool);                   // the title's edited mark
// The close box calls controller.onWindowClose(false) and closes only when it answers true.
// Main thread only.

#include "TpQtZazevaDeroController.h"

#include <QMainWindow>
#include <QRect>

#include <memory>

class QScrollBar;
class TpQtZazevaDero;
class TpSketchWindowController;

class TpQtSketchWindow : public QMainWindow, public TpQtScrollerHost {
public:
    // parent: the window controller asked before closing (not owned; may be null).
    explicit TpQtSketchWindow(TpSketchWindowController* parent = nullptr);
    ~TpQtSketchWindow() override;

    // A window for the window controller, with its canvas made and bound; null when no canvas
    // could be made. The caller owns it (TpQtSketchWindowController's window factory).
    static TpQtSketchWindow* sMakeFor(TpSketchWindowController& controller);

    // Makes the canvas (its layer stack) and binds the canvas controller to it; false when no
    // canvas could be made. Once.
    bool createWindow();
    TpQtZazevaDero* zazevaDero() const { return m_canvas; }
    TpQtZazevaDeroController* canvasController() const { return m_controller.get(); }

    void setTitle(const QString& title, const QString& representedFile);
    void setDocumentEdited(bool edited) { setWindowModified(edited); }
    // Shows the window, raised and active.
    bool showWindow();
    void setCanvasFocus();
    bool setFullScreenOn() { return didSetFullScreen(true); }
    bool setFullScreenOff() { return didSetFullScreen(false); }
    // True when the window is (now) in the state asked for; asking for the state it is in
    // changes nothing.
    bool didSetFullScreen(bool on);
    bool isFullScreenOn() const { return m_isFullScreen; }
    // The canvas controller shows its cursor again.
    void onSetCursor();

    // --- The scroll bars (TpQtScrollerHost).
    void setScrollers(float hPos, float hProp, float vPos, float vProp) override;
    void getScrollers(float& h, float& v) override;
    int scrollerWidth() override;
    QScrollBar* horizontalScroller() const { return m_horizontal; }
    QScrollBar* verticalScroller() const { return m_vertical; }
    // How often the canvas view's frame changed for the scroll bars, and the window for full
    // screen (tests count them).
    int canvasFrameChanges() const { return m_canvasFrameChanges; }
    int fullScreenChanges() const { return m_fullScreenChanges; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutCanvas();
    void scrollerAction(QScrollBar* bar, int action);
    void minimised(bool minimised);

    TpSketchWindowController* m_parent;
    QWidget* m_pane = nullptr;
    TpQtZazevaDero* m_canvas = nullptr;
    QScrollBar* m_horizontal = nullptr;
    QScrollBar* m_vertical = nullptr;
    std::unique_ptr<TpQtZazevaDeroController> m_controller;
    bool m_showHorizontal = false, m_showVertical = false;
    bool m_isFullScreen = false;
    QRect m_savedFrame;
    bool m_layersEditorWasVisible = false, m_colorEditorWasVisible = false;
    int m_canvasFrameChanges = 0;
    int m_fullScreenChanges = 0;
};
