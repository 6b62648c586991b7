#include "TpQtCanvasPresenter.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFunctions>

#include "TpPenTrace.h"
#include "TpQtGLView.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Xlib's macros (None, Bool, ...) stay out of the Qt headers above.
#include <GL/glx.h>

namespace {
using CopySubBuffer = void (*)(Display*, GLXDrawable, int, int, int, int);

Display* x11Display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

CopySubBuffer copySubBuffer()
{
    static const CopySubBuffer s_copy = [] () -> CopySubBuffer {
        Display* display = x11Display();
        if (!display)
            return nullptr;
        // glXGetProcAddress answers any name: the extension has to be listed.
        const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
        if (!extensions || !std::strstr(extensions, "GLX_MESA_copy_sub_buffer"))
            return nullptr;
        return reinterpret_cast<CopySubBuffer>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
    }();
    return s_copy;
}

using BindFramebuffer = void (*)(GLenum, GLuint);
} // namespace

bool TpQtCanvasPresenter::sPartsWantedFor(TpQtGLView& view)
{
    // VQ_CANVAS_SURFACE=whole swaps every frame (to compare the two).
    const char* choice = std::getenv("VQ_CANVAS_SURFACE");
    if (choice && std::strcmp(choice, "whole") == 0)
        return false;
    QOpenGLContext* context = view.context();
    if (!context || !context->nativeInterface<QNativeInterface::QGLXContext>() || !copySubBuffer() ||
        QOpenGLContext::currentContext() != context)
        return false;
    // A GPU composes the window in no time and reading its frames back would stall it: only the
    // software rasterisers, whose put of the whole window is the cost.
    const auto* renderer = reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                        std::strstr(renderer, "Software Rasterizer"));
}

TpQtCanvasPresenter::TpQtCanvasPresenter(TpQtGLView& view) : m_view(view), m_parts(sPartsWantedFor(view))
{
    setSurfaceType(QSurface::OpenGLSurface);
    // The view's context draws on it: the same format.
    if (view.context())
        setFormat(view.context()->format());
    setFlags(Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
}

bool TpQtCanvasPresenter::present(const std::vector<ilTile>& parts, bool putAll)
{
    QOpenGLContext* context = m_view.context();
    const CopySubBuffer copy = m_parts ? copySubBuffer() : nullptr;
    Display* display = m_parts ? x11Display() : nullptr;
    const GLuint source = m_view.defaultFramebufferObject();
    if (!context || (m_parts && (!copy || !display)) || source == 0 || !isExposed())
        return false;
    const qreal ratio = devicePixelRatio();
    const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
    if (w <= 0 || h <= 0)
        return false;
    // The driver's own binding (Qt's may redirect framebuffer 0 while one of its widgets paints).
    const auto bind = reinterpret_cast<BindFramebuffer>(context->getProcAddress("glBindFramebuffer"));
    QOpenGLExtraFunctions* gl = context->extraFunctions();
    const bool whole = !m_parts || putAll || m_shownWidth != w || m_shownHeight != h;
    // Put directly, the pixels are read with the view's context where it draws: no switch of
    // surface (which costs the driver a flush and a round trip to the X server).
    const bool direct = !whole && canPutDirectly(display);
    if (direct) {
        m_view.makeCurrent();
    } else if (!context->makeCurrent(this)) {
        m_view.makeCurrent();
        return false;
    }
    bind(GL_READ_FRAMEBUFFER, source);
    if (!direct)
        bind(GL_DRAW_FRAMEBUFFER, 0);
    gl->glDisable(GL_SCISSOR_TEST);
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    if (whole) {
        // The whole view: a swap puts it at once (the driver's copy of a rectangle that large
        // is slower). The back buffer need not keep anything: each present copies into it what
        // it puts.
        gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        bind(GL_FRAMEBUFFER, 0);
        context->swapBuffers(this);
        if (m_parts) {
            bind(GL_READ_FRAMEBUFFER, source);
            m_shown.resize(static_cast<std::size_t>(w) * h);
            gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_shown.data());
            m_shownWidth = w, m_shownHeight = h;
        }
    } else {
        // Only the pixels that differ from what the screen shows are put: a pen sample or a
        // moved outline changes a few small boxes, and parts drawn again as they were (an
        // overlay the viewer cannot tell unchanged) cost nothing.
        std::vector<ilTile> drawn = parts;
        if (drawn.empty())
            drawn.push_back(ilTile(0, 0, 0, w, h, 1));
        std::vector<Box> changed;
        for (const ilTile& part : drawn) {
            const Box box{std::max(0, part.x), std::max(0, part.y), std::min(w, part.x + part.nx),
                          std::min(h, part.y + part.ny)};
            if (box.x1 > box.x0 && box.y1 > box.y0)
                changedWithin(*gl, box, changed);
        }
        for (const Box& box : changed) {
            if (TpPenTrace::enabled()) {
                char what[80];
                std::snprintf(what, sizeof what, "present %d %d %d %d", box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
                TpPenTrace::mark(what);
            }
            if (direct) {
                putDirectly(display, box, h);
                continue;
            }
            gl->glBlitFramebuffer(box.x0, box.y0, box.x1, box.y1, box.x0, box.y0, box.x1, box.y1, GL_COLOR_BUFFER_BIT,
                                  GL_NEAREST);
            copy(display, static_cast<GLXDrawable>(winId()), box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
        }
    }
    // The puts leave now, not when the event loop next flushes the connection (a swap has sent
    // its own).
    if (display)
        XFlush(display);
    ++m_presents;
    TpPenTrace::mark("presented");
    // The view's context as the view left it: its frame buffer object bound, on its surface.
    m_view.makeCurrent();
    return true;
}

void TpQtCanvasPresenter::changedWithin(QOpenGLExtraFunctions& gl, const Box& box, std::vector<Box>& changed)
{
    // Bands of rows: changes far apart make boxes of their own rather than one that spans both.
    constexpr int kBand = 64;
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    m_part.resize(static_cast<std::size_t>(w) * h);
    gl.glReadPixels(box.x0, box.y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, m_part.data());
    bool open = false; // the last box in changed grows while bands in a row change
    for (int band = 0; band < h; band += kBand) {
        int left = w, right = -1, bottom = -1, top = -1;
        for (int y = band; y < std::min(h, band + kBand); ++y) {
            const std::uint32_t* now = m_part.data() + static_cast<std::size_t>(y) * w;
            std::uint32_t* shown = m_shown.data() + static_cast<std::size_t>(box.y0 + y) * m_shownWidth + box.x0;
            if (std::memcmp(now, shown, static_cast<std::size_t>(w) * 4) == 0)
                continue;
            int first = 0, last = w - 1;
            while (now[first] == shown[first])
                ++first;
            while (now[last] == shown[last])
                --last;
            left = std::min(left, first), right = std::max(right, last);
            if (bottom < 0)
                bottom = y;
            top = y;
            std::memcpy(shown + first, now + first, static_cast<std::size_t>(last - first + 1) * 4);
        }
        if (right < 0) {
            open = false;
            continue;
        }
        const Box found{box.x0 + left, box.y0 + bottom, box.x0 + right + 1, box.y0 + top + 1};
        if (open) {
            Box& last = changed.back();
            last = Box{std::min(last.x0, found.x0), last.y0, std::max(last.x1, found.x1), found.y1};
        } else {
            changed.push_back(found);
        }
        open = true;
    }
}

bool TpQtCanvasPresenter::canPutDirectly(Display* display)
{
    // Only where the window's pixels are 32-bit words with red, green and blue at 0xFF0000,
    // 0xFF00 and 0xFF, least significant byte first.
    if (m_direct == Direct::Unknown) {
        m_direct = Direct::No;
        XWindowAttributes a;
        if (XGetWindowAttributes(display, static_cast<::Window>(winId()), &a) != 0 && a.visual &&
            (a.depth == 24 || a.depth == 32) && a.visual->red_mask == 0xFF0000ul && a.visual->green_mask == 0xFF00ul &&
            a.visual->blue_mask == 0xFFul && ImageByteOrder(display) == LSBFirst) {
            int count = 0;
            XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
            for (int i = 0; formats && i < count; ++i)
                if (formats[i].depth == a.depth && formats[i].bits_per_pixel == 32)
                    m_direct = Direct::Yes;
            if (formats)
                XFree(formats);
            m_visual = a.visual;
            m_depth = a.depth;
            m_gc = XCreateGC(display, static_cast<::Window>(winId()), 0, nullptr);
        }
    }
    return m_direct == Direct::Yes && m_gc;
}

void TpQtCanvasPresenter::putDirectly(Display* display, const Box& box, int height)
{
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    m_put.resize(static_cast<std::size_t>(w) * h);
    // Rows from the top; the frame's bytes are red, green, blue, alpha: words 0xAABBGGRR.
    for (int r = 0; r < h; ++r) {
        const std::uint32_t* from = m_shown.data() + static_cast<std::size_t>(box.y1 - 1 - r) * m_shownWidth + box.x0;
        std::uint32_t* to = m_put.data() + static_cast<std::size_t>(r) * w;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = from[x];
            to[x] = 0xFF000000u | (p & 0xFF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
        }
    }
    XImage* image = XCreateImage(display, static_cast<Visual*>(m_visual), static_cast<unsigned>(m_depth), ZPixmap, 0,
                                 reinterpret_cast<char*>(m_put.data()), static_cast<unsigned>(w),
                                 static_cast<unsigned>(h), 32, w * 4);
    if (!image)
        return;
    XPutImage(display, static_cast<::Window>(winId()), static_cast<GC>(m_gc), image, 0, 0, box.x0, height - box.y1,
              static_cast<unsigned>(w), static_cast<unsigned>(h));
    image->data = nullptr; // m_put's
    XDestroyImage(image);
}

TpQtCanvasPresenter::~TpQtCanvasPresenter()
{
    if (m_gc)
        if (Display* display = x11Display())
            XFreeGC(display, static_cast<GC>(m_gc));
}

void TpQtCanvasPresenter::exposeEvent(QExposeEvent*)
{
    // Uncovered or first shown: the whole view, as its frame buffer object holds it.
    if (isExposed() && m_view.context())
        (void)present({}, true);
}
