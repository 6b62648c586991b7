#pragma once
// The canvas view of the drawing window: an OpenGL view (TpQtGLView) that makes the window's layer stack,
// shows the frame buffer its layer-stack viewer paints, turns mouse, tablet, wheel and gesture
// events into pen samples and view changes for its controller (TpQtZazevaDeroController), takes
// file drops, and runs the 1/30 s timer that drives the engine timers and the screen flush
// (TpCanvasViewCore's flush rule: at most one frame requested per tick). A pen sample's ink is
// the exception: its frame is drawn and swapped before the sample's event returns, not at the
// next tick nor at Qt's next update request (Qt composes the window at most once per refresh
// interval: a sample within one of the last composition waits for the next).
//
// Units: pen samples are in view units (Qt's logical pixels) from the lower-left corner, y up;
// backing pixels are units × devicePixelRatioF(). Where views get OpenGL the stack's viewer is
// the OpenGL one (TpQtLayerStackView), which paints in paintGL; elsewhere (offscreen) it is the
// memory viewer, whose screen picture (shownImage) nothing shows. Main thread only.

#include "TpCanvasViewCore.h"
#include "TpFrameRateMeter.h"

#include "TpPenEvent.h"

#include "awRTBSignalClient.h"
#include "awReference.h"
#include "ilSPMemoryImg.h"
#include "ilTile.h"

#include "TpQtGLView.h"

#include <QTimer>

#include <vector>

class QPrinter;
class TpLSVBase;
class TpQtZazevaDeroController;

class TpQtZazevaDero : public TpQtGLView, public TpCanvasViewCore {
public:
    static constexpr int kTickMilliseconds = 33; // 1/30 s

    explicit TpQtZazevaDero(QWidget* parent = nullptr);
    ~TpQtZazevaDero() override;

    // The canvas view within widget (widget itself included), or null. (Qt's findChild cannot
    // tell this class from any other widget.)
    static TpQtZazevaDero* sFindIn(QWidget* widget);

    // The stack with one cleared layer, white canvas and frame buffer of the view's pixel size,
    // the opening brush, the first paint showing at once, and the timer running. False when no
    // stack slot is free. Once per view.
    bool createCanvas();
    void setController(TpQtZazevaDeroController* controller) { m_controller = controller; }
    TpQtZazevaDeroController* controller() const { return m_controller; }

    bool isMouseDown() const { return m_mouseIsDown; }
    TpLSVBase* viewer() const { return stackViewer(); }

    // Sizes: view units, and backing pixels.
    int viewWidth() const { return width(); }
    int viewHeight() const { return height(); }
    int widthInPixel() const;
    int heightInPixel() const;
    // Backing pixels per unit: the window's, or before the window exists its screen's.
    float viewScale() const;

    // The timer's work (TpCanvasViewCore::tick), as the QTimer runs it.
    void timerUpdate() { tick(); }

    const QTimer& timer() const { return m_timer; }
    // Frames asked of Qt (update()) since the canvas was made.
    int frameRequests() const { return m_frameRequests; }
    // Whether the stack's viewer draws with OpenGL (in paintGL). Otherwise the viewer is the
    // memory one (platforms without OpenGL views).
    bool viewerDrawsWithGL() const;
    // The memory viewer's screen picture at the view's size; null with an OpenGL viewer or
    // nothing to show.
    ilSPMemoryImg* shownImage() const;

    // --- Printing: one page, the canvas as large as the page allows, centred.
    // The canvas's rectangle on a page of that size (at the origin): the page's whole width or
    // height, the canvas's proportions kept; empty for an empty canvas.
    static QRectF printRectForPage(QSizeF page, QSize canvas);
    // The represented file's name, or "Untitled".
    QString printJobTitle() const;
    // Commits pending tool edits, then prints the canvas on printer; false when there is no
    // canvas or the printer cannot be drawn on.
    bool printTo(QPrinter& printer);
    // Asks with the system's print dialog, then prints.
    void print();

    // Takes the window's pending input (pointer, tablet, keys, wheel, touch) off the queue and
    // drops it, but for the mouse on its menu bar; other events run as usual. Playback calls it between recorded events, so what a
    // person does meanwhile is discarded rather than painted into the recording's result.
    void pumpMessages();
    // The events a person makes with the pointer, pen, keys, wheel or touch.
    static bool isUserInput(int eventType);
    // A mouse event for a window's menu bar: addressed to the bar (or a widget in it), or to the
    // top-level window with the pointer over its bar, which is where Qt delivers it first. A
    // playback lets these through, so the menus (Action > Stop, Quit) open to the mouse too.
    static bool isMenuBarMouse(const QObject* target, const QEvent* event);

    // The frame-rate overlay (on when QVX_FPS is set when the canvas is made).
    bool showsFrameRate() const { return m_frameRate.isRunning(); }

    // A sample at a widget position (logical pixels, y down) in view units, y up.
    TpPenEvent penEvent(QPointF position, float pressure, Qt::KeyboardModifiers modifiers,
                        TpPenEvent::InputDeviceType device) const;

protected:
    int pixelWidth() const override { return widthInPixel(); }
    int pixelHeight() const override { return heightInPixel(); }
    TpZazevaDeroController* viewController() const override;
    // A display pass from the event loop, once however many damages come before it.
    void displayLater() override;
    // A frame asked of Qt.
    void flushed() override;
    // An OpenGL viewer paints in paintGL.
    bool viewerPaintsInFrames() const override { return viewerDrawsWithGL(); }

    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    Painted painted(std::vector<ilTile>& parts) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void penDown(const TpPenEvent& sample);
    void penDrag(const TpPenEvent& sample);
    void penUp(const TpPenEvent& sample);
    void penMove(const TpPenEvent& sample);
    void tabletPointerChanged();
    bool layerStackBusy() const;
    // The frame-rate overlay's count for a frame being drawn.
    void countFrame();
    // A controller is bound and the engine's current stack is this view's: pen input counts.
    bool takesInput() const;
    // The view's new size to the engine, the flush rule and the controller (resizeGL's work,
    // which needs no context).
    void noteViewResized();

    TpQtZazevaDeroController* m_controller = nullptr;
    bool m_displayScheduled = false;
    int m_frameRequests = 0;
    QTimer m_timer;
    bool m_mouseIsDown = false;
    bool m_tabletPointerIsEraser = false;
    bool m_tabletPointerIsInUse = false;
    bool m_gestureActive = false;
    Painted m_lastPainted = Painted::Nothing;
    double m_wheelNotches = 0.0; // fractions of a notch not yet handed on
    awRTB::SignalClient m_tabletClient;
    awRTB::SignalClient m_traceClient;
    TpFrameRateMeter m_frameRate;
};
