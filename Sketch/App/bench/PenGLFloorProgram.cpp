// The OpenGL floor of the pen-to-screen benchmark: the least a QOpenGLWidget program does to show
// a stroke, so that what Qt's OpenGL composition of the window, the software GL driver and the X
// server cost can be told apart from the canvas's own work. A window of the screen's available
// size (as the drawing window opens) whose OpenGL widget fills a 6 x 6 black square at the
// pointer on each press and pressed move, asking Qt for a frame with update(); the frame is kept
// between paints, so a paint clears only the squares that came since the last. Nothing else runs.
//
//   pen_gl_floor_program [width height]

#include <QApplication>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QScreen>
#include <QSurfaceFormat>

#include <vector>

namespace {
class GLFloorCanvas final : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    GLFloorCanvas() { setUpdateBehavior(QOpenGLWidget::PartialUpdate); }

protected:
    void initializeGL() override { initializeOpenGLFunctions(); }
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
} // namespace

int main(int argc, char** argv)
{
    // The drawing program's own format: a 2.1 compatibility context that never waits for the
    // display's refresh.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QApplication app(argc, argv);
    GLFloorCanvas canvas;
    QSize size = canvas.screen()->availableGeometry().size();
    if (argc == 3)
        size = QSize(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]).toInt());
    canvas.resize(size);
    canvas.show();
    return app.exec();
}
