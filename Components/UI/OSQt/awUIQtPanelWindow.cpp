#include "awUIQtPanelWindow.h"

#include "awQtScreen.h"
#include "awQtString.h"
#include "awUIDockAttribute.h"
#include "awUIQtFakeMainWindow.h"
#include "awUIQtPaneView.h"
#include "awUIQtUtil.h"
#include "awUIWindow.h"
#include "awUIWindowDockTargets.h"
#include "awUIWindowLayout.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHelpEvent>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace awUI {

QWidget* qtWidgetOf(Window const* window)
{
    if (!window)
        return nullptr;
    auto* impl = dynamic_cast<QtToolkitImpl*>(window->getToolkitImpl());
    return impl ? qobject_cast<QWidget*>(impl->qtObject()) : nullptr;
}

namespace {

bool dockedOnMainWindow(PanelWindow* window)
{
    QtFakeMainWindow* main = QtFakeMainWindow::instance();
    return main && main->fakeMainWindow() && window->parent() == main->fakeMainWindow();
}

// Collects the tips of the layout items with their rectangles on the root layout.
class ItemTipVisitContext : public IWindowCustomVisitContext {
public:
    struct Tip {
        Rectangle rect;
        QString text;
    };

    explicit ItemTipVisitContext(Window* window) : IWindowCustomVisitContext("com.vrnh.qvx.tooltip", window) {}

    void visit(WindowLayoutItem const* item) override
    {
        // A hidden item (a docked pane's close button, the current row's slider on other rows)
        // is not under the pointer.
        if (!item || item->tip().isEmpty() || !item->isVisible())
            return;
        const QString text = awQtString::fromIString(item->tip());
        if (text.isEmpty())
            return;
        awLinear::Point2 origin;
        if (!stack().getCurrentItemPositionOnRoot(origin))
            origin = awLinear::Point2(0, 0);
        double w = 0, h = 0;
        item->getSize(w, h);
        tips.push_back({Rectangle(origin.x, origin.y, w, h), text});
    }

    std::vector<Tip> tips;
};

} // namespace

QtPanelWindow::QtPanelWindow(PanelWindow* window) : m_window(window) {}

QtPanelWindow::~QtPanelWindow()
{
    if (m_modalLoop)
        m_modalLoop->exit(m_modalResult);
    if (QtFakeMainWindow* main = QtFakeMainWindow::instance()) {
        if (m_pane)
            main->removeChild(m_pane);
        if (m_minimizeListener)
            main->removeMinimizeListener(m_minimizeListener);
    }
    if (m_pane) {
        m_pane->forgetImpl();
        delete m_pane.data();
    }
    m_window = nullptr;
}

QtPaneImpl* QtPanelWindow::pane() const
{
    return m_pane.data();
}

QObject* QtPanelWindow::qtObject() const
{
    return m_pane.data();
}

void QtPanelWindow::realizeImpl()
{
    if (m_pane || !m_window)
        return;
    QWidget* parentWidget = nullptr;
    if (Window* parent = m_window->parent())
        parentWidget = qtWidgetOf(parent);
    QtFakeMainWindow* main = QtFakeMainWindow::instance();
    if (!parentWidget && main)
        parentWidget = main->documentWindow();
    if (!parentWidget)
        return;
    // The modal run of a parent panel is a nested event loop, not Qt's window modality, so a
    // child panel keeps taking input while it runs.
    m_pane = new QtPaneImpl(awUIQtUtil::toQtScreenRect(m_window->getFrame()), parentWidget, m_window, this);
    if (WindowStyle* style = m_window->wndStyle())
        m_pane->setWindowOpacity(style->alpha);
    if (m_window->dockToTargets())
        m_window->dockToTargets()->dockSignal.connect(this, &QtPanelWindow::onHandleDocked, client());
    if (main) {
        main->registerPanel(m_pane);
        m_minimizeListener = main->addMinimizeListener([this](bool minimized) {
            if (m_pane)
                m_pane->onDocumentMinimized(minimized);
        });
    }
}

void QtPanelWindow::raiseImpl()
{
    if (m_pane) {
        m_pane->show();
        m_pane->raise();
        m_pane->activateWindow();
        if (m_pane->paneView())
            m_pane->paneView()->setFocus();
        if (dockedOnMainWindow(m_window))
            QtFakeMainWindow::instance()->updateFollower(m_pane);
    }
    if (m_window)
        m_window->afterShown();
}

int QtPanelWindow::raiseModalImpl()
{
    raiseImpl();
    m_modalResult = -1;
    QEventLoop loop;
    m_modalLoop = &loop;
    loop.exec();
    m_modalLoop = nullptr;
    return m_modalResult;
}

void QtPanelWindow::stopModalImpl(int code)
{
    m_modalResult = code;
    if (m_modalLoop)
        m_modalLoop->exit(code);
}

void QtPanelWindow::hideImpl()
{
    if (m_window)
        m_window->beforeHide();
    if (!m_pane)
        return;
    const bool docked = dockedOnMainWindow(m_window);
    if (docked)
        QtFakeMainWindow::instance()->followMoving(m_pane, false, false);
    m_pane->hide();
    if (docked)
        QtFakeMainWindow::instance()->updateFollower(m_pane);
}

void QtPanelWindow::closeImpl()
{
    delete this;
}

void QtPanelWindow::setFrameImpl(Rectangle const& frame)
{
    if (!m_pane)
        return;
    const QRect target = awUIQtUtil::toQtScreenRect(frame);
    if (m_pane->geometry() == target)
        return;
    m_pane->updateFrame(target);
    refreshImpl();
}

void QtPanelWindow::refreshImpl()
{
    if (!m_pane)
        return;
    m_pane->initTips();
    setUpdateNeedImpl(true, Rectangle(0, 0, 0, 0));
    displayImpl();
}

void QtPanelWindow::refreshTipImpl()
{
    if (m_pane)
        m_pane->initTips();
}

void QtPanelWindow::setUpdateNeedImpl(bool, Rectangle const& area)
{
    if (m_pane)
        m_pane->updateWithRect(area);
}

void QtPanelWindow::toScreenAtLeftUpper(awLinear::Point2& point)
{
    int width = 0, height = 0;
    awUIQtUtil::screenSize(width, height);
    point.y = height - point.y;
}

void QtPanelWindow::getWorkScreenFrame(Rectangle& frame) const
{
    awUIQtUtil::screenFrame(m_pane.data(), frame);
}

void QtPanelWindow::getWorkScreenSize(int& width, int& height) const
{
    awUIQtUtil::screenSize(width, height);
}

void QtPanelWindow::displayImpl()
{
    if (m_pane)
        m_pane->displayImpl();
}

void QtPanelWindow::handleWindowDimensions()
{
    if (m_pane)
        m_pane->forceUpdateFrame();
}

void QtPanelWindow::onHandleDocked(DockAttribute* attribute, bool docked)
{
    if (!attribute || !attribute->isMainWindow() || !m_pane)
        return;
    if (QtFakeMainWindow* main = QtFakeMainWindow::instance())
        main->followMoving(m_pane, docked, true);
    m_pane->forceUpdateFrame();
}

QtPaneImpl::QtPaneImpl(QRect const& qtFrame, QWidget* parent, PanelWindow* window, QtPanelWindow* impl)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_impl(impl), m_window(window)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A panel is a tool window that never becomes the active one (the document window stays
    // active under it): Qt shows tooltips only over the active window unless told otherwise.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    // Without a compositor the transparent corners would show black: they are cut off instead.
    m_masked = !awUIQtUtil::windowsCanBeTranslucent();
    awQtScreen::floatOverDrawingWindow(this);
    setGeometry(qtFrame);
    updateCornerMask();
    updateScaleFactor();
    m_paneView = new QtPaneView(this, QRectF(0, 0, qtFrame.width(), qtFrame.height()), window, impl);
    show();
    raise();
    m_paneView->setFocus();
    initTips();
}

QtPaneImpl::~QtPaneImpl() = default;

void QtPaneImpl::forgetImpl()
{
    m_impl = nullptr;
    m_window = nullptr;
    if (m_paneView)
        m_paneView->setPanelWindow(nullptr);
}

void QtPaneImpl::updateScaleFactor()
{
    if (m_window)
        m_window->setScaleFactor(static_cast<float>(awUIQtUtil::scaleFactor(this)));
}

void QtPaneImpl::updateFrame(QRect const& qtFrame)
{
    m_inUpdateFrame = true;
    const QRect old = geometry();
    const float s0 = m_window ? m_window->scaleFactor() : 1.0f;
    updateScaleFactor();
    const float s1 = m_window ? m_window->scaleFactor() : 1.0f;
    setGeometry(qtFrame);
    // A changed scale at the same size is refreshed by the toolkit's scale-change handling.
    if (!(qtFrame.size() == old.size() && std::fabs(s1 - s0) >= 0.001f))
        updateViewFrame(qtFrame);
    m_inUpdateFrame = false;
}

void QtPaneImpl::forceUpdateFrame()
{
    if (m_inUpdateFrame || !m_paneView)
        return;
    const float s0 = m_window ? m_window->scaleFactor() : 1.0f;
    updateScaleFactor();
    const float s1 = m_window ? m_window->scaleFactor() : 1.0f;
    if (std::fabs(s1 - s0) >= 0.001f)
        return;
    updateViewFrame(geometry());
    updateWithRect(Rectangle(0, 0, 0, 0));
    displayImpl();
}

void QtPaneImpl::updateViewFrame(QRect const& qtFrame)
{
    if (m_paneView)
        m_paneView->updateFrame(QRectF(0, 0, qtFrame.width(), qtFrame.height()));
}

void QtPaneImpl::updateWithRect(Rectangle const& rect)
{
    if (m_paneView)
        m_paneView->markUpdate(rect);
}

void QtPaneImpl::displayImpl()
{
    if (!m_paneView || !isVisible())
        return;
    // A refresh asked while the picture is being painted (a pane rebuilding its layout in its
    // first update) comes after this paint: a nested repaint would lose this one.
    if (m_paneView->isDrawing())
        m_paneView->update();
    else
        m_paneView->repaint();
}

void QtPaneImpl::initTips()
{
    m_tips.clear();
    if (!m_window)
        return;
    aw::Reference<ItemTipVisitContext> ctx(new ItemTipVisitContext(m_window));
    m_window->visit(ctx.get());
    for (auto& tip : ctx->tips)
        m_tips.push_back({tip.rect, tip.text});
}

QString QtPaneImpl::tipAt(double x, double y) const
{
    // The item a click there would reach names itself: where items overlap, the pane's hit rule
    // (not the drawing order) says which one is under the pointer.
    if (m_window)
        if (WindowLayoutItem* item = m_window->hit(awLinear::Point2(x, y)); item && item->isVisible() && !item->tip().isEmpty())
            return awQtString::fromIString(item->tip());
    // Else the innermost item holding the point that has a tip (inner items are visited after
    // the items holding them).
    for (auto it = m_tips.rbegin(); it != m_tips.rend(); ++it) {
        Rectangle const& r = it->rect;
        if (x >= r.x() && x < r.x() + r.width() && y >= r.y() && y < r.y() + r.height())
            return it->text;
    }
    return {};
}

void QtPaneImpl::onDocumentMinimized(bool minimized)
{
    if (!m_window)
        return;
    if (minimized) {
        m_cachedVisibleOnMinimized = m_window->isVisible();
        if (m_cachedVisibleOnMinimized)
            m_window->hideWindow();
    } else if (m_cachedVisibleOnMinimized) {
        m_window->raiseWindow();
    }
}

bool QtPaneImpl::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        // The items as they lie now: a pane lays its items out (and moves them) after it is made.
        initTips();
        const QString text = m_paneView ? tipAt(help->pos().x(), m_paneView->height() - help->pos().y()) : QString();
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    case QEvent::WindowActivate:
        if (m_window)
            m_window->onActive(true);
        break;
    case QEvent::WindowDeactivate:
        if (m_window)
            m_window->onActive(false);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void QtPaneImpl::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The implementation owns this widget and deletes it; it goes after this event, once.
    QPointer<QtPaneImpl> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self] {
            if (self && self->m_impl)
                delete self->m_impl;
        },
        Qt::QueuedConnection);
}

void QtPaneImpl::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    keepFrameOfToolkitMove();
    if (m_impl)
        m_impl->handleWindowDimensions();
}

void QtPaneImpl::keepFrameOfToolkitMove()
{
    // A move this program did not ask for (the window manager's, or a screen that went away)
    // becomes the panel's own frame: a pane that then changes its size keeps its place instead
    // of jumping back to where it last put itself. It is a move done, as a drag's is: the
    // panel's docking follows and its place is kept for the next start.
    if (m_inUpdateFrame || !m_window)
        return;
    const Rectangle kept = m_window->getFrame();
    const QRect now = geometry(), held = awUIQtUtil::toQtScreenRect(kept);
    if (now.topLeft() == held.topLeft())
        return;
    if (now.size() != held.size()) {
        // Not a move but a late report of an earlier geometry (the window manager answering a
        // request from before the pane was carried along with the drawing window): the window
        // goes back to the frame the program holds, once for each such report, so that what
        // shows is the pane's own place.
        if (now != m_staleReport) {
            m_staleReport = now;
            updateFrame(held);
        }
        return;
    }
    const Rectangle moved = awUIQtUtil::fromQtScreenRect(now);
    m_window->setFrame(Rectangle(moved.x(), moved.y(), kept.width(), kept.height()));
}

void QtPaneImpl::updateCornerMask()
{
    if (!m_masked || !m_window || !m_window->wndStyle())
        return;
    const int* r = m_window->wndStyle()->cornerRadius;
    const int w = width(), h = height();
    QPainterPath path;
    path.moveTo(r[0], 0);
    path.arcTo(0, 0, 2 * r[0], 2 * r[0], 90, 90);
    path.lineTo(0, h - r[1]);
    path.arcTo(0, h - 2 * r[1], 2 * r[1], 2 * r[1], 180, 90);
    path.lineTo(w - r[3], h);
    path.arcTo(w - 2 * r[3], h - 2 * r[3], 2 * r[3], 2 * r[3], 270, 90);
    path.lineTo(w, r[2]);
    path.arcTo(w - 2 * r[2], 0, 2 * r[2], 2 * r[2], 0, 90);
    path.closeSubpath();
    setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void QtPaneImpl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateCornerMask();
    if (m_impl)
        m_impl->handleWindowDimensions();
}

} // namespace awUI
