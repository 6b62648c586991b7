#pragma once
// The canvas view's native surface: a child window over the view that shows the view's frame
// buffer object on screen by itself. Qt composes a window that holds an OpenGL widget as a whole,
// through OpenGL, at each of the widget's frames, and on the software GL driver putting the whole
// window on screen costs tens of milliseconds at a desktop's size; a pen sample changes a few
// small rectangles. Here only the pixels of a frame that differ from what the screen shows are
// put on screen, found against a copy of the shown picture kept in memory, within the parts the
// view drew (the whole view for a whole paint): with the X server's image put where the window's
// pixel format allows, else with the driver's sub-buffer copy (glXCopySubBufferMESA). A frame
// after a resize or an expose is swapped whole.
//
// The surface takes no input (the pointer, pen, touch and drops reach the view under it) and never
// the keys. It exists only on GLX with the sub-buffer copy and a software rasteriser, and not
// with VQ_CANVAS_SURFACE=widget; otherwise Qt's composition shows the view. Main thread only.

#include "ilTile.h"

#include <QWindow>

#include <cstdint>
#include <vector>

class QOpenGLExtraFunctions;
struct _XDisplay;
class QOpenGLWidget;

class TpQtCanvasPresenter final : public QWindow {
public:
    // Whether views should get a native surface: where the view's context (current) is a GLX one
    // of a software rasteriser whose display copies sub-buffers, unless VQ_CANVAS_SURFACE=widget.
    static bool sWantedFor(QOpenGLWidget& view);

    explicit TpQtCanvasPresenter(QOpenGLWidget& view);
    ~TpQtCanvasPresenter() override;

    // Puts what differs from the screen within the parts (backing pixels from the lower left, as
    // GL counts) of the view's frame buffer object on screen; no parts: the whole view. putAll
    // puts all of the view whatever the screen shows. False when the surface is not on screen
    // (nothing is put; it shows the whole view at its next expose). The view's context is
    // current on the view again on return.
    bool present(const std::vector<ilTile>& parts, bool putAll = false);
    // Frames put on screen so far.
    int presentCount() const { return m_presents; }

protected:
    void exposeEvent(QExposeEvent* event) override;

private:
    struct Box {
        int x0, y0, x1, y1; // backing pixels from the lower left, x1 and y1 past the end
    };
    // Reads the box of the view's frame (the read frame buffer), adds the boxes of the pixels
    // that differ from the shown picture to changed and brings the picture up to date.
    void changedWithin(QOpenGLExtraFunctions& gl, const Box& box, std::vector<Box>& changed);

    // Whether boxes can be put from the shown picture with the X server's own image put (the
    // window's pixel format is the one putDirectly writes): the pixels are in memory already,
    // and the driver's copy would add its flush, a round trip for the window's size and a copy.
    bool canPutDirectly(_XDisplay* display);
    // Puts the box of the shown picture on the window (height: the view's, in backing pixels).
    void putDirectly(_XDisplay* display, const Box& box, int height);

    QOpenGLWidget& m_view;
    enum class Direct { Unknown, Yes, No } m_direct = Direct::Unknown;
    void* m_visual = nullptr; // Visual*
    int m_depth = 0;
    void* m_gc = nullptr; // GC
    std::vector<std::uint32_t> m_put;
    int m_presents = 0;
    // The picture on screen, rows from the bottom, as the view's frame buffer object holds it.
    std::vector<std::uint32_t> m_shown;
    int m_shownWidth = 0, m_shownHeight = 0;
    std::vector<std::uint32_t> m_part;
};
