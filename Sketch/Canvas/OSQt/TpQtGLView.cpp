#include "TpQtGLView.h"

#include "TpQtCanvasPresenter.h"

#include "TpPenTrace.h"

#include "awUIQtUtil.h"
#include "awUtilStartupTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QResizeEvent>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {
// The view's backdrop where no frame is shown yet (the canvas's surround).
const QColor kBackdrop(51, 51, 51);
} // namespace

TpQtGLView::TpQtGLView(QWidget* parent) : QWidget(parent)
{
    // Every paint covers the view: its frames, or the backdrop.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TpQtGLView::~TpQtGLView()
{
    // The surface draws with the view's context: it goes first; the frame buffer object goes
    // with its context current.
    delete m_presenterHolder;
    m_presenterHolder = nullptr;
    m_presenter = nullptr;
    if (m_context) {
        makeCurrent();
        delete m_fbo;
        m_fbo = nullptr;
        doneCurrent();
        delete m_context;
        m_context = nullptr;
    }
    delete m_surface;
}

bool TpQtGLView::sOpenGLWorks() { return awUIQtUtil::platformHasOpenGL(); }

unsigned TpQtGLView::defaultFramebufferObject() const { return m_fbo ? m_fbo->handle() : 0; }

void TpQtGLView::makeCurrent()
{
    if (!m_context || !m_context->makeCurrent(m_surface))
        return;
    if (m_fbo)
        m_fbo->bind();
}

void TpQtGLView::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

bool TpQtGLView::makeOpenGL()
{
    if (m_context)
        return true;
    if (m_failed || !sOpenGLWorks())
        return false;
    awUtil::StartupTrace::mark("view OpenGL");
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(QSurfaceFormat::defaultFormat());
    // The textures of every view and of the web view live in one share group.
    context->setShareContext(awUIQtUtil::sharedOpenGLContext());
    auto surface = std::make_unique<QOffscreenSurface>();
    if (context->create()) {
        surface->setFormat(context->format());
        surface->create();
    }
    if (!context->isValid() || !surface->isValid() || !context->makeCurrent(surface.get())) {
        std::fprintf(stderr, "The canvas cannot be shown: no OpenGL context could be made on this display.\n");
        m_failed = true;
        update();
        return false;
    }
    m_context = context.release();
    m_surface = surface.release();
    if (!makeFramebuffer()) {
        std::fprintf(stderr, "The canvas cannot be shown: OpenGL could not make its frame buffer.\n");
        m_context->doneCurrent();
        delete m_context;
        m_context = nullptr;
        m_failed = true;
        update();
        return false;
    }
    initializeGL();
    makeCurrent();
    resizeGL(m_fbo->width(), m_fbo->height());
    m_unpresented = Unpresented::Whole;
    m_unpresentedParts.clear();
    return true;
}

bool TpQtGLView::makeFramebuffer()
{
    const qreal ratio = devicePixelRatioF();
    const int w = static_cast<int>(std::lround(width() * ratio)), h = static_cast<int>(std::lround(height() * ratio));
    if (m_fbo && m_fbo->width() == w && m_fbo->height() == h) {
        m_fbo->bind();
        return true;
    }
    delete m_fbo;
    m_fbo = nullptr;
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    auto fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(std::max(1, w), std::max(1, h)), format);
    if (!fbo->isValid() || !fbo->bind())
        return false;
    // A new frame buffer holds nothing: the backdrop until the first paint.
    QOpenGLFunctions* gl = m_context->functions();
    gl->glViewport(0, 0, fbo->width(), fbo->height());
    gl->glClearColor(kBackdrop.redF(), kBackdrop.greenF(), kBackdrop.blueF(), 1.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    m_fbo = fbo.release();
    return true;
}

void TpQtGLView::makePresenter()
{
    if (m_presenterHolder || !m_context || !isVisible() || !window()->windowHandle())
        return;
    makeCurrent();
    m_presenter = new TpQtCanvasPresenter(*this);
    m_presenterHolder = QWidget::createWindowContainer(m_presenter, this);
    // The pointer, pen, touch and drops reach the view under it; the keys stay with the view.
    m_presenterHolder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_presenterHolder->setFocusPolicy(Qt::NoFocus);
    m_presenterHolder->setAcceptDrops(false);
    m_presenterHolder->setGeometry(rect());
    m_presenterHolder->show();
    m_unpresented = Unpresented::Whole;
    m_unpresentedParts.clear();
}

void TpQtGLView::watchForFirstExpose()
{
    if (!openGLPending() || !isVisible())
        return;
    QWindow* top = window()->windowHandle();
    if (!top)
        return;
    if (top->isExposed()) {
        startOpenGL();
        return;
    }
    if (m_exposeWatched == top)
        return;
    if (m_exposeWatched)
        m_exposeWatched->removeEventFilter(this);
    m_exposeWatched = top;
    top->installEventFilter(this);
}

namespace {
// The event that makes the OpenGL side, posted ahead of the other posted work.
const QEvent::Type kStartOpenGL = static_cast<QEvent::Type>(QEvent::registerEventType());
} // namespace

void TpQtGLView::startOpenGL()
{
    // Once the event in hand is over: the window's first picture (without the frame) reaches the
    // screen before the driver loads. Ahead of the work already waiting in the event loop (the
    // start's deferred steps), as the canvas is what the window still lacks.
    if (m_startScheduled)
        return;
    m_startScheduled = true;
    QCoreApplication::postEvent(this, new QEvent(kStartOpenGL), Qt::HighEventPriority);
}

bool TpQtGLView::event(QEvent* event)
{
    if (event->type() != kStartOpenGL)
        return QWidget::event(event);
    m_startScheduled = false;
    if (openGLPending() && isVisible() && !size().isEmpty() && makeOpenGL()) {
        makePresenter();
        (void)paintFrame();
    }
    return true;
}

bool TpQtGLView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_exposeWatched && event->type() == QEvent::Expose && m_exposeWatched->isExposed()) {
        m_exposeWatched->removeEventFilter(this);
        m_exposeWatched = nullptr;
        startOpenGL();
    }
    return QWidget::eventFilter(watched, event);
}

void TpQtGLView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_context) {
        // Shown again, or made by a grab before it was shown.
        if (!m_presenterHolder)
            QTimer::singleShot(0, this, [this] {
                makePresenter();
                requestFrame();
            });
        else
            requestFrame();
        return;
    }
    watchForFirstExpose();
}

void TpQtGLView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_presenterHolder)
        m_presenterHolder->setGeometry(QRect(QPoint(0, 0), event->size()));
    if (event->size().isEmpty() || !sOpenGLWorks())
        return;
    const qreal ratio = devicePixelRatioF();
    const int w = static_cast<int>(std::lround(width() * ratio)), h = static_cast<int>(std::lround(height() * ratio));
    if (!m_context) {
        // The view follows each size as before; only the OpenGL side waits.
        resizeGL(w, h);
        watchForFirstExpose();
        return;
    }
    makeCurrent();
    if (!makeFramebuffer()) {
        std::fprintf(stderr, "The canvas cannot be shown: OpenGL could not make its frame buffer at %d x %d.\n", w, h);
        return;
    }
    resizeGL(w, h);
    m_unpresented = Unpresented::Whole;
    m_unpresentedParts.clear();
    requestFrame();
}

void TpQtGLView::paintEvent(QPaintEvent*)
{
    // With OpenGL the native surface shows the frames over the view.
    if (m_context)
        return;
    QPainter painter(this);
    paintWithoutOpenGL(painter);
    if (m_failed) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("The canvas cannot be shown: OpenGL could not be started on this display."));
    }
}

void TpQtGLView::paintWithoutOpenGL(QPainter& painter) { painter.fillRect(rect(), kBackdrop); }

void TpQtGLView::requestFrame()
{
    if (!m_context) {
        update();
        return;
    }
    m_framesAtLastRequest = m_framesPainted;
    if (m_frameScheduled)
        return;
    m_frameScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_frameScheduled = false;
        if (m_framesPainted == m_framesAtLastRequest)
            (void)paintFrame();
    });
}

bool TpQtGLView::paintFrame()
{
    if (!m_context || !m_fbo || !isVisible())
        return false;
    makeCurrent();
    m_context->functions()->glViewport(0, 0, m_fbo->width(), m_fbo->height());
    paintGL();
    notePainted();
    presentPainted();
    doneCurrent();
    frameSwapped();
    return true;
}

QImage TpQtGLView::grabFramebuffer()
{
    if (!m_context && !(openGLPending() && !size().isEmpty() && makeOpenGL()))
        return {};
    if (!m_fbo)
        return {};
    makeCurrent();
    m_context->functions()->glViewport(0, 0, m_fbo->width(), m_fbo->height());
    paintGL();
    notePainted();
    QImage frame = m_fbo->toImage();
    presentPainted();
    doneCurrent();
    return frame;
}

void TpQtGLView::notePainted()
{
    ++m_framesPainted;
    if (m_unpresented == Unpresented::Whole)
        return;
    std::vector<ilTile> parts;
    switch (painted(parts)) {
    case Painted::Nothing:
        return;
    case Painted::Parts:
        if (!parts.empty()) {
            m_unpresented = Unpresented::Parts;
            m_unpresentedParts.insert(m_unpresentedParts.end(), parts.begin(), parts.end());
            return;
        }
        [[fallthrough]];
    case Painted::Whole:
        m_unpresented = Unpresented::Whole;
        m_unpresentedParts.clear();
        return;
    }
}

void TpQtGLView::presentPainted()
{
    if (!m_presenter || m_unpresented == Unpresented::None)
        return;
    std::vector<ilTile> parts;
    if (m_unpresented == Unpresented::Parts)
        parts.swap(m_unpresentedParts);
    m_unpresented = Unpresented::None;
    m_unpresentedParts.clear();
    TpPenTrace::mark("present");
    // Off screen the surface shows the whole view at its next expose.
    (void)m_presenter->present(parts);
}
