#include "awQtMarkMenu.h"

#include "awMarkImageItem.h"
#include "awQtMarkImageItem.h"
#include "awQtMarkMenuView.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>

#include <utility>

namespace {
QPointer<QWidget> s_canvasWindow;
std::function<void(awQtMarkMenuView&)> s_viewShownHook;
}  // namespace

// While the menu runs, input for any other window is swallowed (the interaction is modal), and
// Escape from anywhere, or the pen leaving proximity while down, cancels it.
class awQtMarkMenu::InputFilter final : public QObject {
public:
    explicit InputFilter(awQtMarkMenuView* view) : m_view(view) {}

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                m_view->cancel();
                return true;
            }
            return !isView(receiver);
        case QEvent::TabletLeaveProximity:
            if (m_view->isAcceptingMouseEvents())
                m_view->cancel();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return !isView(receiver);
        default:
            return false;
        }
    }

private:
    bool isView(QObject* receiver) const
    {
        return receiver == m_view || (m_view->windowHandle() && receiver == m_view->windowHandle());
    }

    awQtMarkMenuView* m_view;
};

awQtMarkMenu::awQtMarkMenu() = default;

awQtMarkMenu::~awQtMarkMenu() { delete m_view; }

void awQtMarkMenu::install()
{
    awMarkMenu::setMaker(&awQtMarkMenu::make);
    awMarkImageItem::setMaker(&awQtMarkImageItem::make);
}

awMarkMenu* awQtMarkMenu::make() { return new awQtMarkMenu; }

void awQtMarkMenu::setCanvasWindow(QWidget* window) { s_canvasWindow = window; }

void awQtMarkMenu::setViewShownHook(std::function<void(awQtMarkMenuView&)> hook)
{
    s_viewShownHook = std::move(hook);
}

QPointF awQtMarkMenu::toQtScreen(float x, float y)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect g = primary ? primary->geometry() : QRect();
    return QPointF(x, g.top() + g.height() - y);
}

int awQtMarkMenu::commandSelectedByUser(float x, float y, bool shouldPreview)
{
    if (m_view)
        return 0;  // one interaction at a time
    QPointer<QWidget> canvas = s_canvasWindow ? s_canvasWindow.data() : QApplication::activeWindow();

    resetForInteraction();
    m_done = false;
    QEventLoop loop;
    m_view = new awQtMarkMenuView(this, toQtScreen(x, y), shouldPreview,
                                  [this, &loop] {
                                      m_done = true;
                                      loop.quit();
                                  },
                                  canvas);
    InputFilter filter(m_view);
    qApp->installEventFilter(&filter);

    m_view->popUp();
    if (s_viewShownHook)
        s_viewShownHook(*m_view);
    // No time limit, but every way the pen can be lost ends the loop: release, Escape, grab
    // loss, deactivation, leaving proximity, Qt closing the pop-up.
    if (!m_done)
        loop.exec();

    qApp->removeEventFilter(&filter);
    const bool cancelled = m_view->wasCancelled();
    const QPointF releaseAt = m_view->cursorOnScreen();
    const Qt::MouseButton button = m_view->penButton();
    delete m_view;
    m_view = nullptr;

    // Exactly one release per interaction, also after a cancel, so the canvas never keeps the
    // pen down. Posted after the filter is gone, so it reaches the canvas.
    if (canvas) {
        QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseButtonRelease, canvas->mapFromGlobal(releaseAt),
                                                            releaseAt, button, Qt::NoButton,
                                                            QGuiApplication::keyboardModifiers()));
        canvas->activateWindow();
    }
    if (cancelled)
        return 0;
    const awMarkItem* chosen = selectedItem();
    return chosen ? chosen->command() : 0;
}

void awQtMarkMenu::clobberItem(awMarkItem* item)
{
    if (!m_view || !item)
        return;
    m_view->clobberItem(QRectF(item->left(), item->bottom(), item->width(), item->height()));
}
