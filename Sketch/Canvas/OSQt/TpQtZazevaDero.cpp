#include "TpQtZazevaDero.h"

#include "TpQtTouch.h"

#include "TpQtLayerStackView.h"
#include "TpQtTabletManager.h"
#include "TpQtZazevaDeroController.h"

#include "TpHostCallbacks.h"
#include "TpLSVBase.h"
#include "TpMemoryLayerStackView.h"
#include "TpPenTrace.h"
#include "TpEngineTimers.h"
#include "TpTabletManager.h"
#include "TpToolLink.h"

#include "PaintManager.h"
#include "awQtImageConversions.h"
#include "awUtilStartupTrace.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QTabletEvent>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <list>

namespace {
// Shift and the Meta key (the pen's Control bit); Ctrl and Alt are the keyboard's own.
std::uint32_t penModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint32_t bits = 0;
    if (modifiers & Qt::ShiftModifier)
        bits |= TpPenEvent::eModifierShift;
    if (modifiers & Qt::MetaModifier)
        bits |= TpPenEvent::eModifierControl;
    return bits;
}

std::list<awString::IString> localFiles(const QMimeData* data)
{
    std::list<awString::IString> files;
    if (!data)
        return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdWString().c_str());
    return files;
}
} // namespace

TpQtZazevaDero::TpQtZazevaDero(QWidget* parent) : TpQtGLView(parent)
{
    setMouseTracking(true);
    setTabletTracking(true); // hovering pens move in the air
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    // Fingers on a touch screen reach the gestures, never the tools: Qt makes no mouse of them.
    setAttribute(Qt::WA_AcceptTouchEvents, true);
    // The frame is kept between paints (the view's frame buffer object): a paint that must not
    // touch the engine (the layer stack busy behind a file panel, a save or a load) draws nothing
    // and leaves the last picture, canvas, pads and lagoon, on screen. A pen sample's paint may
    // draw only what it changed over the kept frame (TpLSVBase::PaintHandler); every other paint
    // draws the whole view.
    m_timer.setInterval(kTickMilliseconds);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { timerUpdate(); });
    if (TpTabletManager* tablet = TpTabletManager::instance())
        tablet->pointerChangedSignal.connect(m_tabletClient, [this] { tabletPointerChanged(); });
    if (TpPenTrace::enabled())
        frameSwapped.connect(m_traceClient, [] { TpPenTrace::mark("swapped"); });
}

TpQtZazevaDero::~TpQtZazevaDero()
{
    m_timer.stop();
    if (m_controller)
        m_controller->detachView();
}

TpQtZazevaDero* TpQtZazevaDero::sFindIn(QWidget* widget)
{
    if (!widget)
        return nullptr;
    if (auto* view = dynamic_cast<TpQtZazevaDero*>(widget))
        return view;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (auto* view = dynamic_cast<TpQtZazevaDero*>(child))
            return view;
    return nullptr;
}

float TpQtZazevaDero::viewScale() const
{
    // An unshown widget answers 1 whatever the screen: the canvas is made before it is shown.
    const QWidget* top = window();
    if (!top->windowHandle() && screen())
        return static_cast<float>(screen()->devicePixelRatio());
    return static_cast<float>(devicePixelRatioF());
}

int TpQtZazevaDero::widthInPixel() const { return static_cast<int>(std::lround(width() * viewScale())); }

int TpQtZazevaDero::heightInPixel() const { return static_cast<int>(std::lround(height() * viewScale())); }

bool TpQtZazevaDero::createCanvas()
{
    awUtil::StartupTrace::mark("create canvas");
    // The stack's viewer is made with the stack: the OpenGL one where widgets get contexts.
    if (sOpenGLWorks())
        TpQtLayerStackView::sInstall();
    TpHostCallbacks::sNoteViewSize(widthInPixel(), heightInPixel());
    if (widthInPixel() <= 0 || heightInPixel() <= 0 || !createLayerStack())
        return false;
    awUtil::StartupTrace::mark("layer stack made");
    m_timer.start();
    if (std::getenv("QVX_FPS"))
        m_frameRate.start(TpEngineTimers::get_time());
    return true;
}

void TpQtZazevaDero::countFrame()
{
    if (!m_frameRate.isRunning())
        return;
    const unsigned frames = m_frameRate.frameDrawn(TpEngineTimers::get_time());
    TpLSVBase* v = viewer();
    if (frames > 0 && v)
        v->updateFPSImg(true, frames, ilTile(0, 0, 0, widthInPixel(), heightInPixel(), 1));
}

TpZazevaDeroController* TpQtZazevaDero::viewController() const { return m_controller; }

bool TpQtZazevaDero::takesInput() const { return m_controller && isCurrentLayerStack(); }

bool TpQtZazevaDero::layerStackBusy() const { return m_controller && m_controller->isLayerStackBusy(); }

void TpQtZazevaDero::displayLater()
{
    if (m_displayScheduled)
        return;
    m_displayScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_displayScheduled = false;
        display();
    });
}

void TpQtZazevaDero::flushed()
{
    ++m_frameRequests;
    // A pen sample's frame is drawn and swapped now, within the sample's event: an update()
    // waits for Qt's next update request, which shows the ink a frame or more behind the pen.
    if (showingPenSample() && isVisible()) {
        // The frame is kept between paints (PartialUpdate): the sample's paint may draw only what
        // it changed. A paint Qt puts off to its next update request draws the whole view.
        TpLSVBase* v = viewer();
        if (v && viewerDrawsWithGL())
            v->allowPartialPaint(true);
        TpPenTrace::mark("repaint");
        if (!paintFrame())
            repaint();
        TpPenTrace::mark("repainted");
        if (v)
            v->allowPartialPaint(false);
    } else {
        // Once per pass of the event loop however many come before; none when a pen sample's
        // frame since drew what they asked for.
        requestFrame();
    }
}

TpQtGLView::Painted TpQtZazevaDero::painted(std::vector<ilTile>& parts) const
{
    if (m_lastPainted == Painted::Parts) {
        const auto* glViewer = dynamic_cast<const TpQtLayerStackView*>(viewer());
        if (!glViewer || glViewer->lastFrameParts().empty())
            return Painted::Whole;
        parts.insert(parts.end(), glViewer->lastFrameParts().begin(), glViewer->lastFrameParts().end());
    }
    return m_lastPainted;
}

bool TpQtZazevaDero::viewerDrawsWithGL() const
{
    TpLSVBase* v = viewer();
    return v && !dynamic_cast<TpMemoryLayerStackView*>(v);
}

// --- OpenGL

void TpQtZazevaDero::initializeGL()
{
    awUtil::StartupTrace::mark("canvas GL initialised");
    // The canvas textures live in this context; they go with it.
    QObject::connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        makeCurrent();
        TpQtLayerStackView::sReleaseContext();
        doneCurrent();
    });
    // What was painted before the context existed is painted at the next display pass, whole:
    // a new context's frame holds nothing yet.
    if (TpLSVBase* v = viewer())
        v->forgetLastPaint();
    redrawTile(ilTile(0, 0, 0, widthInPixel(), heightInPixel(), 1));
}

void TpQtZazevaDero::resizeGL(int, int) { noteViewResized(); }

void TpQtZazevaDero::noteViewResized()
{
    // A new frame buffer object: the next paint draws everything.
    if (TpLSVBase* v = viewer())
        v->forgetLastPaint();
    TpHostCallbacks::sNoteViewSize(widthInPixel(), heightInPixel());
    noteReshape();
    if (m_controller)
        m_controller->onResized(widthInPixel(), heightInPixel());
}

ilSPMemoryImg* TpQtZazevaDero::shownImage() const
{
    auto* memoryViewer = dynamic_cast<TpMemoryLayerStackView*>(viewer());
    ilSPMemoryImg* screen = memoryViewer ? memoryViewer->screen() : nullptr;
    return screen && screen->getWidth() == widthInPixel() && screen->getHeight() == heightInPixel() ? screen : nullptr;
}

void TpQtZazevaDero::paintGL()
{
    TpPenTrace::mark("paintGL");
    static bool s_painted = false;
    if (!s_painted) {
        s_painted = true;
        awUtil::StartupTrace::mark("canvas first paint");
    }
    countFrame();
    m_lastPainted = Painted::Nothing;
    // The viewer sets its viewport and projection and paints the whole view, or with partial
    // paints allowed what changed.
    if (!viewerDrawsWithGL() || layerStackBusy() || !isCurrentLayerStack())
        return;
    if (m_controller)
        m_controller->validateCanvasTextures();
    ilTile area(0, 0, 0, widthInPixel(), heightInPixel(), 1);
    viewer()->PaintHandler(area, false, false);
    TpPenTrace::mark("drawn");
    m_lastPainted = Painted::Parts;
}

// --- Pen input

TpPenEvent TpQtZazevaDero::penEvent(QPointF position, float pressure, Qt::KeyboardModifiers modifiers,
                                    TpPenEvent::InputDeviceType device) const
{
    return TpPenEvent(static_cast<float>(position.x()), static_cast<float>(height() - position.y()), pressure,
                      penModifiers(modifiers), device, viewScale());
}

void TpQtZazevaDero::penDown(const TpPenEvent& sample)
{
    m_mouseIsDown = true;
    if (m_controller->isFakeMouseDown())
        return;
    m_controller->track(sample);
    m_controller->onPenDown(sample);
    showPenSample();
}

void TpQtZazevaDero::penDrag(const TpPenEvent& sample)
{
    if (!m_mouseIsDown)
        return;
    m_controller->track(sample);
    m_controller->onPenDrag(sample);
    TpPenTrace::mark("stroke");
    showPenSample();
    TpPenTrace::mark("shown");
}

void TpQtZazevaDero::penUp(const TpPenEvent& sample)
{
    if (!m_mouseIsDown)
        return;
    m_mouseIsDown = false;
    if (m_controller->isFakeMouseDown())
        return;
    m_controller->setCullingEnabled(true);
    m_controller->track(sample);
    m_controller->onPenUp(sample);
    showPenSample();
}

void TpQtZazevaDero::penMove(const TpPenEvent& sample)
{
    m_controller->track(sample);
    if (m_controller->isFakeMouseDown()) {
        m_controller->onPenDrag(sample);
        showPenSample();
    } else {
        m_controller->onPenMoveInAir(sample);
    }
}

void TpQtZazevaDero::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (!takesInput())
        return;
    const TpPenEvent::InputDeviceType device =
        m_tabletPointerIsInUse ? TpPenEvent::eDeviceTablet : TpPenEvent::eDeviceMouse;
    if (event->button() == Qt::RightButton) {
        m_controller->onRightMouseDown(penEvent(event->position(), 0.0f, event->modifiers(), device));
        return;
    }
    if (event->button() == Qt::LeftButton)
        penDown(penEvent(event->position(), 1.0f, event->modifiers(), device));
}

void TpQtZazevaDero::mouseMoveEvent(QMouseEvent* event)
{
    TpPenTrace::mark("move event");
    event->accept();
    if (!takesInput())
        return;
    const TpPenEvent::InputDeviceType device =
        m_tabletPointerIsInUse ? TpPenEvent::eDeviceTablet : TpPenEvent::eDeviceMouse;
    const TpPenEvent sample = penEvent(event->position(), 1.0f, event->modifiers(), device);
    if (m_mouseIsDown)
        penDrag(sample);
    else
        penMove(sample);
}

void TpQtZazevaDero::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (!takesInput() || event->button() != Qt::LeftButton)
        return;
    const TpPenEvent::InputDeviceType device =
        m_tabletPointerIsInUse ? TpPenEvent::eDeviceTablet : TpPenEvent::eDeviceMouse;
    penUp(penEvent(event->position(), 1.0f, event->modifiers(), device));
}

void TpQtZazevaDero::tabletEvent(QTabletEvent* event)
{
    // Taken: Qt then makes no mouse events of it, so each sample reaches the canvas once.
    event->accept();
    if (!takesInput())
        return;
    const float pressure = TpQtTabletManager::pressureOf(*event);
    const auto sample = [&](float p) {
        return penEvent(event->position(), p, event->modifiers(), TpPenEvent::eDeviceTablet);
    };
    switch (event->type()) {
    case QEvent::TabletPress:
        if (event->button() == Qt::RightButton)
            m_controller->onRightMouseDown(sample(0.0f));
        else if (event->button() == Qt::LeftButton)
            penDown(sample(pressure));
        break;
    case QEvent::TabletMove:
        // A pressure change without movement is a move too: every sample with the tip down drags.
        if (m_mouseIsDown)
            penDrag(sample(pressure));
        else
            penMove(sample(1.0f));
        break;
    case QEvent::TabletRelease:
        if (event->button() == Qt::LeftButton)
            penUp(sample(pressure));
        break;
    default:
        break;
    }
}

void TpQtZazevaDero::tabletPointerChanged()
{
    if (!m_controller || QApplication::activeModalWidget())
        return;
    m_tabletPointerIsInUse = TpTabletManager::isPointerInUse();
    const bool eraser = TpTabletManager::isPointerEraser();
    if (eraser == m_tabletPointerIsEraser)
        return;
    m_tabletPointerIsEraser = eraser;
    if (eraser)
        m_controller->onPenFlip();
    else
        m_controller->onPenUnflip();
}

void TpQtZazevaDero::wheelEvent(QWheelEvent* event)
{
    event->accept();
    if (!m_controller)
        return;
    const float scale = viewScale();
    const QPointF at = event->position();
    const int x = static_cast<int>(at.x() * scale);
    const int y = static_cast<int>((height() - at.y()) * scale);
    // A touchpad scroll (with a phase) pans with the fingers; a wheel zooms by whole notches.
    if (event->phase() != Qt::NoScrollPhase && !event->pixelDelta().isNull()) {
        m_controller->doPan(static_cast<float>(event->pixelDelta().x() * scale),
                            static_cast<float>(-event->pixelDelta().y() * scale));
        return;
    }
    // A wheel mouse reports whole notches of 120 eighths of a degree: each moves the zoom by one
    // of its steps. Finer deltas (a touchpad or a free-spinning wheel without a scroll phase)
    // keep the fine 2 % steps, one per notch's worth.
    const int angle = event->angleDelta().y();
    if (event->pixelDelta().isNull() && angle != 0 && angle % 120 == 0) {
        m_wheelNotches = 0.0;
        m_controller->onWheelNotches(x, y, angle / 120);
        return;
    }
    m_wheelNotches += angle / 120.0;
    const int notches = static_cast<int>(std::trunc(m_wheelNotches));
    if (notches == 0)
        return;
    m_wheelNotches -= notches;
    m_controller->onMouseWheel(x, y, notches, true);
}

bool TpQtZazevaDero::isUserInput(int eventType)
{
    switch (static_cast<QEvent::Type>(eventType)) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

bool TpQtZazevaDero::isMenuBarMouse(const QObject* target, const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
        break;
    default:
        return false;
    }
    const QWidget* widget = qobject_cast<const QWidget*>(target);
    if (auto* window = qobject_cast<const QWindow*>(target)) {
        const QPoint global = static_cast<const QMouseEvent*>(event)->globalPosition().toPoint();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) {
                widget = top->childAt(top->mapFromGlobal(global));
                break;
            }
    }
    for (; widget != nullptr; widget = widget->parentWidget())
        if (qobject_cast<const QMenuBar*>(widget) != nullptr)
            return true;
    return false;
}

namespace {
// Swallows the input events addressed to one window and to the widgets in it, but for its menu
// bar's mouse.
class WindowInputDropper final : public QObject {
public:
    explicit WindowInputDropper(QWidget* window) : m_window(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!TpQtZazevaDero::isUserInput(event->type()) || TpQtZazevaDero::isMenuBarMouse(watched, event))
            return false;
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return widget->window() == m_window;
        if (auto* window = qobject_cast<QWindow*>(watched))
            return m_window->windowHandle() == window;
        return false;
    }

private:
    QWidget* m_window;
};
} // namespace

void TpQtZazevaDero::pumpMessages()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    WindowInputDropper dropper(window());
    app->installEventFilter(&dropper);
    // Posted events first, then what the window system has queued; neither waits.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    app->removeEventFilter(&dropper);
}

bool TpQtZazevaDero::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // A pointer left over the canvas while another window had the keys: the brush outline
        // follows it again at once, not on the next move.
        setMouseTracking(true);
        if (TpToolLink* tools = TpToolLink::sInstalled())
            tools->refreshToolCursor(eToolBrush);
    }
    if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
        event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel) {
        TpQtTouchDevice* touch = TpQtTouchDevice::sCurrent();
        if (touch && touch->handleTouchEvent(static_cast<QTouchEvent*>(event), this)) {
            event->accept();
            return true;
        }
        // No touch device: the fingers do nothing here either.
        event->accept();
        return true;
    }
    if (event->type() == QEvent::NativeGesture && m_controller) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        const float scale = viewScale();
        const int x = static_cast<int>(gesture->position().x() * scale);
        const int y = static_cast<int>((height() - gesture->position().y()) * scale);
        switch (gesture->gestureType()) {
        case Qt::BeginNativeGesture:
            m_gestureActive = true;
            break;
        case Qt::EndNativeGesture:
            m_gestureActive = false;
            break;
        case Qt::ZoomNativeGesture:
            m_controller->doZoom(static_cast<float>(static_cast<int>(gesture->value() * 100.0)), x, y);
            break;
        case Qt::RotateNativeGesture: {
            const double degrees = gesture->value();
            m_controller->canvasRotate(degrees > 0.0, static_cast<float>(std::fabs(degrees)));
            break;
        }
        default:
            break;
        }
        event->accept();
        return true;
    }
    return TpQtGLView::event(event);
}

void TpQtZazevaDero::enterEvent(QEnterEvent* event)
{
    // The keys follow the pointer onto the canvas, as panels take them when it is over them.
    if (!QApplication::activeModalWidget())
        setFocus(Qt::MouseFocusReason);
    TpQtGLView::enterEvent(event);
}

void TpQtZazevaDero::leaveEvent(QEvent* event)
{
    // The pointer went off the canvas (to a menu, a panel, another window): the brush takes its
    // preview dab away, or it would stay where the pointer left. Not with a button held: the
    // canvas keeps the pointer through a stroke.
    if (m_controller && !m_mouseIsDown)
        TpToolLink::sPenSignals().penExitSignal.send();
    TpQtGLView::leaveEvent(event);
}

void TpQtZazevaDero::dragEnterEvent(QDragEnterEvent* event)
{
    const std::list<awString::IString> files = localFiles(event->mimeData());
    if (m_controller && !files.empty() && m_controller->canDropFilenames(files))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TpQtZazevaDero::dropEvent(QDropEvent* event)
{
    const std::list<awString::IString> files = localFiles(event->mimeData());
    if (m_controller && m_controller->onDropFilenames(files))
        event->acceptProposedAction();
    else
        event->ignore();
}

// --- Printing

QRectF TpQtZazevaDero::printRectForPage(QSizeF page, QSize canvas)
{
    if (canvas.isEmpty() || page.isEmpty())
        return {};
    const double cw = canvas.width(), ch = canvas.height();
    if (page.height() / ch > page.width() / cw)
        return QRectF(0, 0, page.width(), ch * page.width() / cw);
    return QRectF(0, 0, cw * page.height() / ch, page.height());
}

QString TpQtZazevaDero::printJobTitle() const
{
    const QString file = window()->windowFilePath();
    return file.isEmpty() ? QStringLiteral("Untitled") : QFileInfo(file).fileName();
}

bool TpQtZazevaDero::printTo(QPrinter& printer)
{
    TpToolLink::sExitProblemModes(true);
    PaintCore.UpdateImagePlaneBits(true, true);
    TpLSVBase* v = viewer();
    ilSPMemoryImg* canvas = v ? v->GetCanvasImage() : nullptr;
    if (!canvas || canvas->getWidth() <= 0 || canvas->getHeight() <= 0)
        return false;
    printer.setDocName(printJobTitle());
    // A copy made opaque: paper has no transparency.
    aw::Reference<ilSPMemoryImg> copy(new ilSPMemoryImg(ilSize(canvas->getWidth(), canvas->getHeight(), 1, 4), ilUChar,
                                                        ilInterleaved));
    std::memcpy(copy->getDataPtr(), canvas->getDataPtr(),
                static_cast<std::size_t>(canvas->getWidth()) * canvas->getHeight() * 4);
    auto* px = static_cast<std::uint32_t*>(copy->getDataPtr());
    for (std::size_t i = 0, n = static_cast<std::size_t>(canvas->getWidth()) * canvas->getHeight(); i < n; ++i)
        px[i] |= 0xFF000000u;
    const QImage image = awQtImageConversions::fromIlSPMemoryImg(copy.get(), false, false, false, true);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    QRectF target = printRectForPage(page.size(), image.size());
    target.moveCenter(QRectF(QPointF(0, 0), page.size()).center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    return painter.end();
}

void TpQtZazevaDero::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        (void)printTo(printer); // a refused printer shows its own message
}
