#include "awUIQtPaneView.h"

#include "awUIColor.h"
#include "awUIImageUtil.h"
#include "awUIQtEventUtil.h"
#include "awUIQtUtil.h"
#include "awUIWindow.h"
#include "awUIWindowLayout.h"
#include "ilSPMemoryImg.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

namespace awUI {

namespace {

Color* rootColor(PanelWindow* window)
{
    if (!window || !window->rootLayout() || !window->rootLayout()->itemRep())
        return nullptr;
    return window->rootLayout()->itemRep()->color();
}

bool inSquare(double px, double py, double x0, double y0, double side)
{
    return px >= x0 && px <= x0 + side && py >= y0 && py <= y0 + side;
}

} // namespace

QtPaneView::QtPaneView(QWidget* parent, QRectF const& frame, PanelWindow* window, QtPanelWindow* impl)
    : QWidget(parent), m_impl(impl), m_window(window)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    updateFrame(frame);
}

QtPaneView::~QtPaneView() = default;

void QtPaneView::updateFrame(QRectF const& rect)
{
    const int w = static_cast<int>(rect.width() + 0.5);
    const int h = static_cast<int>(rect.height() + 0.5);
    const int pw = m_window ? m_window->toPixelSize(w) : w;
    const int ph = m_window ? m_window->toPixelSize(h) : h;
    if (m_image && m_image->width() == pw && m_image->height() == ph)
        return;
    m_dirty.clear();
    m_image = nullptr;
    if (pw > 0 && ph > 0)
        m_image = awUIImageUtil::create(pw, ph, nullptr);
    // The new picture is blank: the next paint draws the whole pane into it (the dirty list is
    // empty), whether or not the toolkit asks for an update after the resize.
    m_updateNeed = true;
    setGeometry(0, 0, w, h);
    QWidget::update();
}

void QtPaneView::markUpdate(Rectangle const& rect)
{
    // A whole update already pending (needed, no rectangles) stays whole: a rectangle marked
    // after it must not narrow it to that rectangle.
    const bool wholePending = m_updateNeed && m_dirty.empty();
    m_updateNeed = true;
    if (wholePending || rect.width() < 1.0 || rect.height() < 1.0) {
        m_dirty.clear();
        QWidget::update();
        return;
    }
    m_dirty.push_back(rect);
    QWidget::update(awUIQtUtil::toWidgetRect(rect, height()));
}

void QtPaneView::updateItems()
{
    if (!m_updateNeed || !m_image)
        return;
    m_updateNeed = false;
    aw::Reference<Color> background(rootColor(m_window));
    if (!background)
        background = Color::fromRGBA(0, 0, 0, 0);
    const double scale = m_window ? m_window->scaleFactor() : 1.0;
    if (m_dirty.empty()) {
        awUIImageUtil::fillColor(m_image.get(), background.get(), true);
    } else {
        for (Rectangle const& r : m_dirty)
            awUIImageUtil::fillColor(m_image.get(), background.get(),
                                     Rectangle(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale), true);
    }
    aw::vector<Rectangle> dirty;
    for (Rectangle const& r : m_dirty)
        dirty.push_back(r);
    m_dirty.clear();
    if (!m_window)
        return;
    aw::Reference<WindowUpdateContext> ctx(new WindowUpdateContext(m_window, m_image.get(), dirty));
    m_window->visit(ctx.get());
}

Image* QtPaneView::update()
{
    if (!m_image || !m_image->memImg())
        return nullptr;
    updateItems();
    return m_image.get();
}

void QtPaneView::paintEvent(QPaintEvent* event)
{
    if (m_inDraw)
        return;
    m_inDraw = true;
    Image* image = update();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QRect dirty = event->rect();
    bool rounded = false;
    painter.save();
    if (std::optional<QPainterPath> clip = drawBackground(painter, dirty, rounded))
        painter.setClipPath(*clip, Qt::IntersectClip);
    if (image) {
        ilSPMemoryImg* memory = image->memImg();
        // A view of the picture's own bytes; row 0 is its bottom row, so it is drawn upside down.
        QImage pixels(static_cast<uchar*>(memory->getDataPtr()), image->width(), image->height(), image->width() * 4,
                      QImage::Format_RGBA8888_Premultiplied);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.translate(0, height());
        painter.scale(1, -1);
        painter.drawImage(QRectF(0, 0, width(), height()), pixels);
    }
    painter.restore();
    // The outline goes over the picture, which would otherwise cover its inner half.
    if (rounded) {
        WindowStyle const* style = m_window->wndStyle();
        painter.translate(0.5, 0.5);
        drawRoundRect(painter, QRectF(0, 0, width() - 1, height() - 1), 1, style->cornerRadius[0],
                      style->cornerRadius[1], style->cornerRadius[2], style->cornerRadius[3]);
    }
    m_inDraw = false;
}

std::optional<QPainterPath> QtPaneView::drawBackground(QPainter& painter, QRect const& dirty, bool& rounded)
{
    WindowStyle const* style = m_window ? m_window->wndStyle() : nullptr;
    int radius[4] = {0, 0, 0, 0};
    if (style)
        for (int i = 0; i < 4; ++i)
            radius[i] = style->cornerRadius[i];
    const double w = width(), h = height();
    const double dl = dirty.x(), dt = dirty.y(), dr = dirty.x() + dirty.width(), db = dirty.y() + dirty.height();
    // A corner is rounded only when the dirty rectangle reaches into it.
    const int lt = inSquare(dl, dt, 0, 0, radius[0]) ? radius[0] : 0;
    const int lb = inSquare(dl, db, 0, h - radius[1], radius[1]) ? radius[1] : 0;
    const int rt = inSquare(dr, dt, w - radius[2], 0, radius[2]) ? radius[2] : 0;
    const int rb = inSquare(dr, db, w - radius[3], h - radius[3], radius[3]) ? radius[3] : 0;
    rounded = rootColor(m_window) && (lt > 0 || lb > 0 || rt > 0 || rb > 0);
    return drawRoundRect(painter, QRectF(dirty), 2, lt, lb, rt, rb);
}

std::optional<QPainterPath> QtPaneView::drawRoundRect(QPainter& painter, QRectF const& rect, int mode, int a, int b,
                                                      int c, int d)
{
    Color* color = rootColor(m_window);
    if (!color)
        return std::nullopt;
    if (mode != 1) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect, Qt::transparent);
        painter.restore();
    }
    const double L = static_cast<int>(rect.left()), T = static_cast<int>(rect.top());
    const double R = static_cast<int>(rect.left() + rect.width()), B = static_cast<int>(rect.top() + rect.height());
    // Counter-clockwise from the top edge, as the toolkit's corners are named: left-top a,
    // left-bottom b, right-bottom d, right-top c.
    QPainterPath path;
    path.moveTo(L + a, T);
    if (a > 0)
        path.arcTo(L, T, 2 * a, 2 * a, 90, 90);
    path.lineTo(L, B - b);
    if (b > 0)
        path.arcTo(L, B - 2 * b, 2 * b, 2 * b, 180, 90);
    path.lineTo(R - d, B);
    if (d > 0)
        path.arcTo(R - 2 * d, B - 2 * d, 2 * d, 2 * d, 270, 90);
    path.lineTo(R, T + c);
    if (c > 0)
        path.arcTo(R - 2 * c, T, 2 * c, 2 * c, 0, 90);
    path.closeSubpath();
    if (mode == 0 || mode == 2)
        painter.fillPath(path, awUIQtUtil::toQColor(color));
    if (mode == 0 || mode == 1) {
        QPen pen(QColor::fromRgbF(0.66f, 0.66f, 0.66f, 1.0f));
        pen.setWidthF(1.0);
        painter.strokePath(path, pen);
    }
    return path;
}

void QtPaneView::forwardButton(QMouseEvent* event, bool pressed)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    if (m_window) {
        MouseEvent e = awUIQtEventUtil::createMouseEvent(m_window, this, *event);
        // A move still held for the next tick came before this button: it goes first, so a drag
        // ends where the button came up (a slider's value is the last move's).
        m_window->dispatchLastDeferEvent();
        m_window->forwardEvent(e);
    }
    // From the press to its release the pointer belongs to the panel: no enter or leave.
    m_trackMouseExit = !pressed;
}

void QtPaneView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_held = true;
        m_lastPos = event->position();
        m_lastGlobal = event->globalPosition();
        // The window's own events (a modal window blocking it, its deactivation) end the drag.
        if (QWidget* top = window(); top != nullptr && top != this && m_watchedWindow != top) {
            if (m_watchedWindow != nullptr)
                m_watchedWindow->removeEventFilter(this);
            top->installEventFilter(this);
            m_watchedWindow = top;
        }
    }
    forwardButton(event, true);
}

void QtPaneView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_held = true;
    forwardButton(event, true);
}

void QtPaneView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // Already given when it was lost.
        if (!m_held)
            return;
        m_held = false;
    }
    forwardButton(event, false);
}

void QtPaneView::releaseLost()
{
    if (!m_held)
        return;
    m_held = false;
    QMouseEvent release(QEvent::MouseButtonRelease, m_lastPos, m_lastGlobal, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    forwardButton(&release, false);
}

bool QtPaneView::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusOut:
    case QEvent::UngrabMouse:
    case QEvent::Hide:
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        releaseLost();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool QtPaneView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow &&
        (event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowDeactivate ||
         event->type() == QEvent::Hide))
        releaseLost();
    return QWidget::eventFilter(watched, event);
}

void QtPaneView::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton && !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    // A drag whose release was given when it was lost moves nothing.
    if ((event->buttons() & Qt::LeftButton) && !m_held)
        return;
    if (m_held) {
        m_lastPos = event->position();
        m_lastGlobal = event->globalPosition();
    }
    if (!m_window)
        return;
    MouseEvent e = awUIQtEventUtil::createMouseEvent(m_window, this, *event);
    if (m_window->isModal())
        m_window->forwardEvent(e);
    else
        m_window->deferForwardEvent(e);
}

void QtPaneView::wheelEvent(QWheelEvent* event)
{
    if (!m_window)
        return;
    WheelEvent e = awUIQtEventUtil::createWheelEvent(m_window, this, *event);
    m_window->forwardEvent(e);
}

void QtPaneView::enterEvent(QEnterEvent*)
{
    if (m_window && m_trackMouseExit)
        m_window->forwardEnter();
}

void QtPaneView::leaveEvent(QEvent*)
{
    if (m_window && m_trackMouseExit)
        m_window->forwardLeave();
}

} // namespace awUI
