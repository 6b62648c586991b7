// The OpenGL floor of the pen-to-screen benchmark: the least a QOpenGLWidget program does to show
// a stroke, so that what Qt's OpenGL composition of the window, the software GL driver and the X
// server cost can be told apart from the canvas's own work. A window of the screen's available
// size (as the drawing window opens) whose OpenGL widget fills a 6 x 6 black square at the
// pointer on each press and pressed move, asking Qt for a frame with update(); the frame is kept
// between paints, so a paint clears only the squares that came since the last. Nothing else runs.
//
// With --native the OpenGL surface is a native child window of its own (a QWindow in a widget
// container) instead: the rest of the window stays raster, and each move's square is drawn and
// swapped at once on that surface alone. --sub-buffer then shows only the square's rectangle
// (glXCopySubBufferMESA) rather than swapping the whole surface; --info prints the GL driver.
//
//   pen_gl_floor_program [--native [--sub-buffer]] [--info] [width height]

#include "TpQtCanvasFormat.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSurfaceFormat>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <vector>

#include <GL/glx.h>

namespace {
void printInfo(QOpenGLContext* context)
{
    QOpenGLFunctions* f = context->functions();
    std::fprintf(stderr, "pen-gl-floor renderer %s | version %s | platform %s\n",
                 reinterpret_cast<const char*>(f->glGetString(GL_RENDERER)),
                 reinterpret_cast<const char*>(f->glGetString(GL_VERSION)),
                 qPrintable(QGuiApplication::platformName()));
    if (auto* glx = context->nativeInterface<QNativeInterface::QGLXContext>()) {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        if (x11)
            std::fprintf(stderr, "pen-gl-floor glx %s\n", glXQueryExtensionsString(x11->display(), 0));
        (void)glx;
    } else {
        std::fprintf(stderr, "pen-gl-floor not glx\n");
    }
}

bool s_info = false;

class GLFloorCanvas final : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    GLFloorCanvas() { setUpdateBehavior(QOpenGLWidget::PartialUpdate); }

protected:
    void initializeGL() override
    {
        initializeOpenGLFunctions();
        if (s_info)
            printInfo(context());
    }
    void resizeGL(int, int) override { m_cleared = false; }
    void paintGL() override
    {
        const qreal ratio = devicePixelRatioF();
        if (!m_cleared) {
            glDisable(GL_SCISSOR_TEST);
            glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            m_cleared = true;
        }
        glEnable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        for (const QPointF& at : m_squares) {
            const int x = static_cast<int>(at.x() * ratio), y = static_cast<int>((height() - at.y()) * ratio);
            glScissor(x - 3, y - 3, 6, 6);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        m_squares.clear();
    }
    void mousePressEvent(QMouseEvent* event) override { square(event->position()); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            square(event->position());
    }

private:
    void square(QPointF at)
    {
        m_squares.push_back(at);
        update();
    }

    std::vector<QPointF> m_squares;
    bool m_cleared = false;
};

// A native OpenGL child surface: each square is drawn and shown within its event.
class NativeGLCanvas final : public QWindow, protected QOpenGLFunctions {
public:
    explicit NativeGLCanvas(bool subBuffer) : m_subBuffer(subBuffer) { setSurfaceType(QSurface::OpenGLSurface); }

protected:
    void exposeEvent(QExposeEvent*) override
    {
        if (isExposed())
            paint({}, true);
    }
    void resizeEvent(QResizeEvent*) override
    {
        if (isExposed())
            paint({}, true);
    }
    void mousePressEvent(QMouseEvent* event) override { paint(event->position(), false); }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            paint(event->position(), false);
    }

private:
    void paint(QPointF at, bool whole)
    {
        if (!m_context) {
            m_context = new QOpenGLContext(this);
            m_context->setFormat(requestedFormat());
            if (!m_context->create())
                return;
            m_context->makeCurrent(this);
            initializeOpenGLFunctions();
            if (s_info)
                printInfo(m_context);
            // Only where GLX lists it (getProcAddress answers any name).
            auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
            const char* extensions = x11 && m_context->nativeInterface<QNativeInterface::QGLXContext>()
                                         ? glXQueryExtensionsString(x11->display(), 0)
                                         : nullptr;
            if (m_subBuffer && extensions && std::strstr(extensions, "GLX_MESA_copy_sub_buffer"))
                m_copySubBuffer = reinterpret_cast<decltype(m_copySubBuffer)>(
                    m_context->getProcAddress("glXCopySubBufferMESA"));
        }
        m_context->makeCurrent(this);
        const qreal ratio = devicePixelRatio();
        const int w = static_cast<int>(width() * ratio), h = static_cast<int>(height() * ratio);
        glViewport(0, 0, w, h);
        const int x = static_cast<int>(at.x() * ratio) - 3, y = static_cast<int>((height() - at.y()) * ratio) - 3;
        if (whole || !m_copySubBuffer) {
            // The back buffer is not kept across swaps everywhere: the whole picture each swap.
            glDisable(GL_SCISSOR_TEST);
            glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_SCISSOR_TEST);
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            if (!whole)
                m_squares.push_back(QPoint(x, y));
            for (const QPoint& s : m_squares) {
                glScissor(s.x(), s.y(), 6, 6);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            glDisable(GL_SCISSOR_TEST);
            m_context->swapBuffers(this);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glScissor(x, y, 6, 6);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        m_copySubBuffer(x11->display(), static_cast<GLXDrawable>(winId()), x, y, 6, 6);
        XFlush(x11->display());
    }

    bool m_subBuffer;
    QOpenGLContext* m_context = nullptr;
    void (*m_copySubBuffer)(Display*, GLXDrawable, int, int, int, int) = nullptr;
    std::vector<QPoint> m_squares;
};
} // namespace

int main(int argc, char** argv)
{
    // The drawing program's own format.
    QSurfaceFormat::setDefaultFormat(TpQtCanvasSurfaceFormat());
    QApplication app(argc, argv);
    bool native = false, subBuffer = false;
    std::vector<int> numbers;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--native") == 0)
            native = true;
        else if (std::strcmp(argv[i], "--sub-buffer") == 0)
            subBuffer = true;
        else if (std::strcmp(argv[i], "--info") == 0)
            s_info = true;
        else
            numbers.push_back(QString::fromLocal8Bit(argv[i]).toInt());
    }
    QWidget window;
    QSize size = window.screen()->availableGeometry().size();
    if (numbers.size() == 2)
        size = QSize(numbers[0], numbers[1]);
    if (native) {
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(QWidget::createWindowContainer(new NativeGLCanvas(subBuffer), &window));
        window.resize(size);
        window.show();
        return app.exec();
    }
    GLFloorCanvas canvas;
    canvas.resize(size);
    canvas.show();
    return app.exec();
}
