#pragma once
// An OpenGL view's native surface (TpQtGLView): a child window over the view that shows the
// view's frame buffer object on screen. Each frame is copied to the surface's back buffer and
// swapped, except on GLX with a software rasteriser whose display copies sub-buffers: there
// putting the whole view on screen costs tens of milliseconds at a desktop's size and a pen
// sample changes a few small rectangles, so only the pixels of a frame that differ from what the
// screen shows are put, found against a copy of the shown picture kept in memory, within the
// parts the view drew (the whole view for a whole paint): with the X server's image put where the
// window's pixel format allows, else with the driver's sub-buffer copy (glXCopySubBufferMESA). A
// frame after a resize or an expose is swapped whole. VQ_CANVAS_SURFACE=whole swaps every frame
// whole (to compare the two).
//
// The surface takes no input (the pointer, pen, touch and drops reach the view under it) and never
// the keys. Main thread only.

#include "ilTile.h"

#include <QWindow>

#include <cstdint>
#include <vector>

class QOpenGLExtraFunctions;
struct _XDisplay;
class TpQtGLView;

class TpQtCanvasPresenter final : public QWindow {
public:
    // Whether the view's frames are put in parts: where its context (current) is a GLX one of a
    // software rasteriser whose display copies sub-buffers, unless VQ_CANVAS_SURFACE=whole.
    static bool sPartsWantedFor(TpQtGLView& view);

    // With the view's context current.
    explicit TpQtCanvasPresenter(TpQtGLView& view);
    ~TpQtCanvasPresenter() override;

    // Puts what differs from the screen within the parts (backing pixels from the lower left, as
    // GL counts) of the view's frame buffer object on screen; no parts: the whole view. putAll
    // puts all of the view whatever the screen shows, as every frame is put where parts are not. False when the surface is not on screen
    // (nothing is put; it shows the whole view at its next expose). The view's context is
    // current on the view again on return.
    bool present(const std::vector<ilTile>& parts, bool putAll = false);
    // Frames put on screen so far.
    int presentCount() const { return m_presents; }
    // Whether frames are put in parts (sPartsWantedFor at the surface's making).
    bool putsParts() const { return m_parts; }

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

    TpQtGLView& m_view;
    bool m_parts = false;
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
