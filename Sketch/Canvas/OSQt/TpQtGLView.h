#pragma once
// A widget that paints with OpenGL into a frame buffer object of its own and shows it on screen
// through a native child surface (TpQtCanvasPresenter). Qt's OpenGL widget makes the window that
// holds it compose through OpenGL, which loads the OpenGL driver before the window can appear
// and makes Qt rebuild the window when such a widget joins it later; this view leaves its window
// a plain one: the window maps at once, and the view's context, frame buffer object and first
// frame are made just after the window's first expose.
//
// For its subclass it keeps the shape of Qt's OpenGL widget: initializeGL, resizeGL and paintGL,
// called with the context current and the frame buffer object bound; context(), makeCurrent(),
// doneCurrent(), defaultFramebufferObject() and grabFramebuffer(). The frame buffer object keeps
// its pixels between paints, so a paint may draw only what changed; what a paint drew is put on
// screen by the surface, where it can put parts (the software rasterisers) only the pixels that
// changed.
//
// Where OpenGL views cannot work (the offscreen platform) the view never makes a context and
// paints with QPainter (paintWithoutOpenGL). Main thread only.

#include "awRTBSignal.h"
#include "ilTile.h"

#include <QImage>
#include <QWidget>

#include <vector>

class QOffscreenSurface;
class QPainter;
class QOpenGLContext;
class QOpenGLFramebufferObject;
class QWindow;
class TpQtCanvasPresenter;

class TpQtGLView : public QWidget {
public:
    explicit TpQtGLView(QWidget* parent = nullptr);
    ~TpQtGLView() override;

    // Whether views get OpenGL on this platform: not on the offscreen or minimal one. Decided
    // without loading the driver; a context that cannot be made later is reported then.
    static bool sOpenGLWorks();

    // The view's context: null until the OpenGL side is made (after the window's first expose, or
    // at a grab), where OpenGL views do not work and when it could not be made.
    QOpenGLContext* context() const { return m_context; }
    // The frame buffer object the view paints into (the view's size in backing pixels); 0 without
    // a context.
    unsigned defaultFramebufferObject() const;
    // The view's context current with its frame buffer object bound; nothing without a context.
    void makeCurrent();
    void doneCurrent();
    // A frame painted now and read back (rows from the top): the OpenGL side is made first where
    // it is still to come; a null image where there is none.
    QImage grabFramebuffer();

    // Each frame painted and handed to the screen (paintFrame, grabFramebuffer, a frame asked
    // with requestFrame).
    awRTB::SignalVoid frameSwapped;

    // The native surface that puts frames on screen: null until the OpenGL side is made.
    TpQtCanvasPresenter* presenter() const { return m_presenter; }
    // Whether making the OpenGL side failed (the view then says so where the picture would be).
    bool openGLFailed() const { return m_failed; }

protected:
    virtual void initializeGL() {}
    virtual void resizeGL(int, int) {}
    virtual void paintGL() {}
    // What the last paintGL drew: nothing, the parts it adds to parts (backing pixels from the
    // lower left), or the whole view (the answer without an override).
    enum class Painted { Nothing, Parts, Whole };
    virtual Painted painted(std::vector<ilTile>& parts) const
    {
        (void)parts;
        return Painted::Whole;
    }
    // The view's paint without OpenGL: where views get no OpenGL, before the OpenGL side is made
    // and when it failed. Fills the view with the backdrop.
    virtual void paintWithoutOpenGL(QPainter& painter);

    // A frame painted and put on screen now: false when there is no context or the view is hidden.
    bool paintFrame();
    // A frame at the next pass of the event loop, however many are asked before, and none when a
    // frame was painted after the last ask (it already shows what was asked for); without OpenGL
    // the widget's own update.
    void requestFrame();
    // Whether the OpenGL side still waits for the window's first expose.
    bool openGLPending() const { return !m_context && !m_failed && sOpenGLWorks(); }

    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The context, the frame buffer object, initializeGL, resizeGL and the native surface; false
    // when the context or the frame buffer object cannot be made (then never tried again).
    bool makeOpenGL();
    // A frame buffer object of the view's backing size, bound.
    bool makeFramebuffer();
    // The native surface over the view, once it has a window on screen.
    void makePresenter();
    // After the window's first expose: the OpenGL side and the first frame.
    void watchForFirstExpose();
    void startOpenGL();
    // Notes what the last paintGL drew, to be put on screen.
    void notePainted();
    // Puts on screen what the frames since the last present drew.
    void presentPainted();

    QOpenGLContext* m_context = nullptr;
    QOffscreenSurface* m_surface = nullptr;
    QOpenGLFramebufferObject* m_fbo = nullptr;
    TpQtCanvasPresenter* m_presenter = nullptr;
    QWidget* m_presenterHolder = nullptr; // its window container, a child of the view
    QWindow* m_exposeWatched = nullptr;
    bool m_failed = false;
    bool m_startScheduled = false;
    bool m_frameScheduled = false;
    unsigned m_framesPainted = 0;          // paintGL runs of the view's own (wrapping)
    unsigned m_framesAtLastRequest = 0;    // m_framesPainted at the last requestFrame
    // What the frames since the last present drew: nothing, parts, or the whole view.
    enum class Unpresented { None, Parts, Whole } m_unpresented = Unpresented::None;
    std::vector<ilTile> m_unpresentedParts;
};
