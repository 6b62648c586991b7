#include "awQtMarkMenuView.h"

#include "awMarkMenu.h"
#include "awQtMarkImageItem.h"
#include "awQtMarkRender.h"
#include "awQtMarkSettings.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTabletEvent>
#include <QWindow>
#include <QtMath>

#include <cmath>
#include <memory>
#include <utility>

namespace {

// The longest line by default: half the window less the line cap and a margin for the item
// drawn at its end.
constexpr float kDefaultMaxLineLength = awQtMarkMenuView::kWindowWidth / 2.0f - awQtMarkMenuView::kLineCapRadius - 50.0f;
// A move shorter than this (squared, points) since the line was last drawn changes nothing.
constexpr double kMinMoveSquared = 4.0;

double squaredDistance(QPointF a, QPointF b)
{
    const QPointF d = a - b;
    return d.x() * d.x() + d.y() * d.y();
}

// The least move (Qt global points) that puts every picture and label of the menu centred on the
// pen whole on the pen's screen; none when they fit. On a screen too small for the menu its left
// and top edges stay on it.
QPoint shiftOntoScreen(const awMarkMenu& menu, QPoint pen)
{
    QRectF drawn;  // relative to the centre, y up
    for (int i = 0; i < menu.itemCount(); ++i) {
        const awMarkItem* item = menu.item(i);
        if (!item->isVisible())
            continue;
        drawn |= QRectF(item->left(), item->bottom(), item->width(), item->height());
        if (const auto* image = dynamic_cast<const awQtMarkImageItem*>(item))
            drawn |= image->labelBox();
    }
    const QRectF screen(awQtMarkRender::screenGeometryAt(pen));
    if (drawn.isEmpty() || screen.isEmpty())
        return {};
    // A label's border reaches half a point beyond its box.
    drawn.adjust(-1.0, -1.0, 1.0, 1.0);
    const QRectF onScreen(pen.x() + drawn.left(), pen.y() - drawn.bottom(), drawn.width(), drawn.height());
    const auto along = [](double low, double high, double from, double to) {
        double d = 0.0;
        if (high > to)
            d = to - high;
        if (low + d < from)
            d = from - low;
        return int(d > 0.0 ? std::ceil(d) : std::floor(d));
    };
    return QPoint(along(onScreen.left(), onScreen.right(), screen.left(), screen.right()),
                  along(onScreen.top(), onScreen.bottom(), screen.top(), screen.bottom()));
}

}  // namespace

awQtMarkMenuView::awQtMarkMenuView(awMarkMenu* menu, QPointF centre, bool shouldPreview,
                                   std::function<void()> onClose, QWidget* transientParent)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_menu(menu),
      m_onClose(std::move(onClose)),
      m_centreOnScreen(centre),
      m_shouldShowPreview(shouldPreview)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    readSettings();
    resize(kWindowWidth, kWindowWidth);
    const QPoint pen = centre.toPoint();
    m_shift = shiftOntoScreen(*m_menu, pen);
    move(pen + m_shift - QPoint(kWindowWidth / 2, kWindowWidth / 2));
    if (transientParent && transientParent->window()->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(transientParent->window()->windowHandle());
    }

    // While marking the menu stands where the pen went down; it moves to the view's middle, clear
    // of the screen's edge, when its items show (displayItems).
    m_centre = middle() + QPointF(-m_shift.x(), m_shift.y());
    m_cursor = m_lastCursor = m_endPoint = m_lastEndPoint = m_centre;
    m_menu->setDeactivationRadius(awMarkMenu::kGestureDeactivationRadius);

    m_gestureTimer.setSingleShot(true);
    m_trailingTimer.setSingleShot(true);
    m_trailingTimer.setInterval(m_gestureStayTimeMs);
    connect(&m_gestureTimer, &QTimer::timeout, this, [this] { displayItems(); });
    connect(&m_trailingTimer, &QTimer::timeout, this, [this] { cleanAndDestroy(); });
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    m_gestureTimer.start();
}

awQtMarkMenuView::~awQtMarkMenuView()
{
    m_gestureTimer.stop();
    m_trailingTimer.stop();
    if (mouseGrabber() == this)
        releaseMouse();
}

void awQtMarkMenuView::readSettings()
{
    using namespace awQtMarkSettings;
    const std::unique_ptr<QSettings> settings(open());
    // "MMWindowSize" sized a first frame that the window then replaced; the window is always
    // 640 points, so the key changes nothing.
    m_lineColour = colorForKey(*settings, QStringLiteral("MMLineColor"), QColor::fromRgbF(45 / 255.0f, 68 / 255.0f, 99 / 255.0f, 1.0f));
    m_lineThickness = floatValue(*settings, QStringLiteral("MMLineWidth"), 3.0f);
    m_haloColour = colorForKey(*settings, QStringLiteral("MMHaloColor"), QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.5f));
    m_haloThickness = floatValue(*settings, QStringLiteral("MMLineHaloWidth"), 1.0f);
    m_maxMenuLineLength = floatValue(*settings, QStringLiteral("MMLineMaxLength"), kDefaultMaxLineLength);
    m_maxMenuLineLengthSquared = m_maxMenuLineLength * m_maxMenuLineLength;
    // Both time keys hold seconds despite their names.
    const float defaultSeconds = awMarkMenu::kShowItemsTimerDelay / 1000.0f;
    const float stayDefaultSeconds = awMarkMenu::kShowGesturedItemTimerDelay / 1000.0f;
    m_gestureTimer.setInterval(qRound(1000.0f * floatValue(*settings, QStringLiteral("MMGestureTimeMS"), defaultSeconds)));
    m_gestureStayTimeMs = qRound(1000.0f * floatValue(*settings, QStringLiteral("MMGestureStayTimeMS"), stayDefaultSeconds));
    m_shouldAlwaysDrawItemAtEndOfLine = boolValue(*settings, QStringLiteral("MMShouldDrawItemDuringGesture"), false);
}

void awQtMarkMenuView::takeBackdrop()
{
    m_backdrop = QPixmap();
    m_backdropRect = QRect();
    QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Only the part on the screen; what lies beyond it is never seen.
    const QRect onScreen = geometry().intersected(screen->geometry());
    if (onScreen.isEmpty())
        return;
    const QPoint inScreen = onScreen.topLeft() - screen->geometry().topLeft();
    QPixmap shot = screen->grabWindow(0, inScreen.x(), inScreen.y(), onScreen.width(), onScreen.height());
    if (shot.isNull())
        return;
    m_backdrop = shot;
    m_backdropRect = QRect(onScreen.topLeft() - geometry().topLeft(), onScreen.size());
}

void awQtMarkMenuView::popUp()
{
    // Taken before the view is mapped, so the picture is what lies under it; the first frame
    // gives the window its shape before it shows.
    takeBackdrop();
    renderFrame();
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
    grabMouse();
}

QPointF awQtMarkMenuView::cursorOnScreen() const
{
    return mapToGlobal(QPointF(m_cursor.x(), height() - m_cursor.y()));
}

QPointF awQtMarkMenuView::middle() { return QPointF(kWindowWidth / 2.0, kWindowWidth / 2.0); }

QPointF awQtMarkMenuView::centre() const { return QPointF(m_centre.x(), height() - m_centre.y()); }

QPointF awQtMarkMenuView::toModel(QPointF viewPoint) const { return viewPoint - m_centre; }

QPointF awQtMarkMenuView::penPoint() const
{
    return m_pointing || m_isGesturing ? m_cursor : m_centre;
}

void awQtMarkMenuView::fireGestureTimer()
{
    if (!m_gestureTimer.isActive())
        return;
    m_gestureTimer.stop();
    displayItems();
}

void awQtMarkMenuView::fireTrailingTimer()
{
    if (!m_trailingTimer.isActive())
        return;
    m_trailingTimer.stop();
    cleanAndDestroy();
}

bool awQtMarkMenuView::event(QEvent* event)
{
    if (event->type() == QEvent::UngrabMouse) {
        cancel();
        return true;
    }
    return QWidget::event(event);
}

void awQtMarkMenuView::mousePressEvent(QMouseEvent* event)
{
    if (m_acceptingMouseEvents)
        penDown(event->position(), event->button());
    event->accept();
}

void awQtMarkMenuView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_acceptingMouseEvents && event->buttons() != Qt::NoButton)
        penMoved(event->position());
    event->accept();
}

void awQtMarkMenuView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_acceptingMouseEvents)
        penUp();
    event->accept();
}

void awQtMarkMenuView::tabletEvent(QTabletEvent* event)
{
    if (m_acceptingMouseEvents) {
        switch (event->type()) {
        case QEvent::TabletPress:
            penDown(event->position(), event->button() == Qt::NoButton ? Qt::LeftButton : event->button());
            break;
        case QEvent::TabletMove:
            if (event->buttons() != Qt::NoButton)
                penMoved(event->position());
            break;
        case QEvent::TabletRelease:
            penUp();
            break;
        default:
            break;
        }
    }
    event->accept();
}

void awQtMarkMenuView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        cancel();
    event->accept();
}

void awQtMarkMenuView::closeEvent(QCloseEvent* event)
{
    // Qt closes a pop-up on its own (a press outside it, another pop-up); that ends the
    // interaction like a cancel rather than leaving the loop waiting.
    cancel();
    event->accept();
}

void awQtMarkMenuView::penDown(QPointF qtPoint, Qt::MouseButton button)
{
    m_penButton = button;
    m_cursor = QPointF(qtPoint.x(), height() - qtPoint.y());
    m_pointing = !m_isGesturing;
    const awMarkItem* before = m_menu->currentItem();
    selectEventPoint();
    // With the items already showing (the gesture time ran out before the press came), the item
    // under the pen shows as current, with its tooltip, at once rather than at the next move.
    if (m_menu->areItemsShowing() && m_menu->currentItem() != before)
        frameChanged(false);
}

void awQtMarkMenuView::penMoved(QPointF qtPoint)
{
    m_cursor = QPointF(qtPoint.x(), height() - qtPoint.y());
    if (squaredDistance(m_cursor, m_lastCursor) < kMinMoveSquared)
        return;
    m_pointing = true;
    selectEventPoint();
    // While marking, the items show only once the pen has rested for the gesture time.
    if (!m_menu->areItemsShowing())
        m_gestureTimer.start();
    m_wasDragged = true;
    frameChanged(false);
}

void awQtMarkMenuView::penUp()
{
    m_acceptingMouseEvents = false;
    if (!m_isGesturing) {
        cleanAndDestroy();
        return;
    }
    if (!m_wasDragged && m_shouldShowPreview)
        displayItems();
    if (!m_shouldAlwaysDrawItemAtEndOfLine) {
        m_menuIsDirty = true;
        frameChanged(true);  // the chosen item at the end of the line, now
    }
    m_gestureTimer.stop();
    m_trailingTimer.start(m_gestureStayTimeMs);
}

void awQtMarkMenuView::selectEventPoint()
{
    const QPointF p = toModel(penPoint());
    m_menu->selectItemAt(float(p.x()), float(p.y()), false);
}

void awQtMarkMenuView::displayItems()
{
    if (!m_isGesturing)
        return;
    m_isGesturing = false;
    m_centre = middle();
    m_menu->setDeactivationRadius(awMarkMenu::gDefaultDeactivationRadius);
    m_menu->showItems();
    // The pen is read again from where the items are drawn, so that a menu moved clear of the
    // screen's edge highlights, and runs, what the pen points at on it.
    if (m_acceptingMouseEvents)
        selectEventPoint();
    m_menuIsDirty = true;
    frameChanged(true);
}

void awQtMarkMenuView::cancel()
{
    if (m_closed)
        return;
    m_cancelled = true;
    cleanAndDestroy();
}

void awQtMarkMenuView::applicationStateChanged(Qt::ApplicationState state)
{
    if (state != Qt::ApplicationActive)
        cancel();
}

void awQtMarkMenuView::cleanAndDestroy()
{
    if (m_closed)
        return;
    m_closed = true;
    m_gestureTimer.stop();
    m_trailingTimer.stop();
    if (mouseGrabber() == this)
        releaseMouse();
    hide();
    if (m_onClose)
        m_onClose();
}

void awQtMarkMenuView::clobberItem(QRectF box)
{
    const QRectF inView(m_centre.x() + box.x(), height() - (m_centre.y() + box.y() + box.height()), box.width(),
                        box.height());
    // The item's box; the frame is drawn whole, and the window's shape may change with it.
    (void)inView;
    frameChanged(false);
}

void awQtMarkMenuView::calculateLineEnd()
{
    // From the menu's centre, the point the pen is read from, so the line points at the item it chooses.
    QPointF d = penPoint() - m_centre;
    const double lengthSquared = d.x() * d.x() + d.y() * d.y();
    if (lengthSquared > double(m_maxMenuLineLengthSquared)) {
        const double scale = double(m_maxMenuLineLength) / std::sqrt(lengthSquared);
        if (std::fabs(d.x()) >= 0.1)
            d.setX(d.x() * scale);
        if (std::fabs(d.y()) >= 0.1)
            d.setY(d.y() * scale);
    }
    m_endPoint = m_centre + d;
}

void awQtMarkMenuView::renderFrame()
{
    const qreal scale = devicePixelRatioF();
    m_frame = QImage(size() * scale, QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(scale);
    m_frame.fill(Qt::transparent);
    {
        QPainter painter(&m_frame);
        painter.setRenderHint(QPainter::Antialiasing);
        drawFrame(painter);
    }
    m_frameValid = true;
    // The window covers only what the frame draws: around it the screen shows the canvas as it is
    // now, not as it was when the pop-up opened. The shape is set before the frame is painted: a
    // paint is clipped to the shape the window had when it began.
    const QRegion shape = paintedRegion(m_frame);
    if (shape != m_shape || !m_shapeSet) {
        m_shape = shape;
        m_shapeSet = true;
        setMask(shape.isEmpty() ? QRegion(centre().toPoint().x(), centre().toPoint().y(), 1, 1) : shape);
    }
}

void awQtMarkMenuView::frameChanged(bool now)
{
    renderFrame();
    if (now)
        repaint();
    else
        update();
}

void awQtMarkMenuView::paintEvent(QPaintEvent*)
{
    // Qt clears a translucent window before each paint, so unlike a retained view this one
    // cannot skip a frame here; short moves are dropped before they ask for one (penMoved).
    if (!m_frameValid || m_frame.size() != size() * devicePixelRatioF())
        renderFrame();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    if (!m_backdrop.isNull()) {
        // Under the half-covered pixels at the drawing's edges.
        painter.setClipRegion(m_shape);
        painter.drawPixmap(m_backdropRect, m_backdrop);
        painter.setClipping(false);
    }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(QPoint(0, 0), m_frame);
}

QRegion awQtMarkMenuView::paintedRegion(const QImage& frame)
{
    // Runs of points holding any painted pixel, row by row; rows with the same runs are merged,
    // which keeps the rectangles in the banded order QRegion::setRects takes.
    const qreal scale = frame.devicePixelRatio();
    const int width = qCeil(frame.width() / scale), height = qCeil(frame.height() / scale);
    auto painted = [&frame, scale](int x, int y) {
        const int x0 = qFloor(x * scale), x1 = qMin(frame.width(), qCeil((x + 1) * scale));
        const int y0 = qFloor(y * scale), y1 = qMin(frame.height(), qCeil((y + 1) * scale));
        for (int dy = y0; dy < y1; ++dy) {
            const auto* row = reinterpret_cast<const QRgb*>(frame.constScanLine(dy));
            for (int dx = x0; dx < x1; ++dx)
                if (qAlpha(row[dx]) != 0)
                    return true;
        }
        return false;
    };
    QList<QRect> rects;
    QList<QPair<int, int>> previous, runs;
    int bandStart = 0;
    for (int y = 0; y <= height; ++y) {
        runs.clear();
        for (int x = 0; y < height && x < width;) {
            if (!painted(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < width && painted(x, y))
                ++x;
            runs.append({start, x - start});
        }
        if (y > 0 && runs == previous)
            continue;
        for (const auto& run : previous)
            rects.append(QRect(run.first, bandStart, run.second, y - bandStart));
        previous = runs;
        bandStart = y;
    }
    QRegion region;
    if (!rects.isEmpty())
        region.setRects(rects.constData(), int(rects.size()));
    return region;
}

void awQtMarkMenuView::drawFrame(QPainter& painter)
{
    ++m_framesPainted;
    m_menuIsDirty = false;
    m_lineDrawnInLastFrame = false;
    calculateLineEnd();
    m_itemsDrawnInLastFrame = m_menu->areItemsShowing() ? drawItems(painter) : 0;
    if (m_menu->isOutOfBounds() && !m_isGesturing)
        return;
    drawLine(painter);
    if (!m_acceptingMouseEvents || (m_shouldAlwaysDrawItemAtEndOfLine && m_isGesturing))
        drawItemAtEndOfLine(painter);
}

int awQtMarkMenuView::drawItems(QPainter& painter)
{
    awQtMarkRender render(&painter, float(m_centre.x()), float(m_centre.y()), float(height()), this);
    awMarkItem* current = m_menu->currentItem();
    int drawn = 0;
    for (int i = 0; i < m_menu->itemCount(); ++i) {
        awMarkItem* item = m_menu->item(i);
        if (item == current || !item->isVisible())
            continue;
        item->draw(render, false);
        ++drawn;
    }
    // Every item carries its name from the moment the items show, not only once the pen is on
    // it; the labels go over all pictures so that none hides one. The current item's name is in
    // its tooltip.
    std::vector<awQtMarkImageItem*> labelled;
    for (int i = 0; i < m_menu->itemCount(); ++i) {
        awMarkItem* item = m_menu->item(i);
        if (item != current && item->isVisible())
            if (auto* imageItem = dynamic_cast<awQtMarkImageItem*>(item))
                labelled.push_back(imageItem);
    }
    awQtMarkImageItem::drawLabels(render, labelled);
    // The current item last, so its tooltip lies over its neighbours.
    if (current && current->isVisible()) {
        current->draw(render, true);
        ++drawn;
    }
    return drawn;
}

void awQtMarkMenuView::drawLine(QPainter& painter)
{
    const QPointF from = centre();
    const QPointF to(m_endPoint.x(), height() - m_endPoint.y());
    painter.setPen(QPen(m_haloColour, m_lineThickness + 2.0f * m_haloThickness, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    painter.setPen(QPen(m_lineColour, m_lineThickness, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(from, to);
    m_lineDrawnInLastFrame = true;
    m_lastCursor = m_cursor;
    m_lastEndPoint = m_endPoint;
}

void awQtMarkMenuView::drawItemAtEndOfLine(QPainter& painter)
{
    awMarkItem* current = m_menu->currentItem();
    if (!current)
        return;
    awQtMarkRender render(&painter, float(m_centre.x()), float(m_centre.y()), float(height()), this);
    const QPointF end = m_endPoint - m_centre;
    current->drawGestureSelection(float(end.x()), float(end.y()), render);
}
