// The notice pane: a square-cornered window of 636 by 656 with shadow borders of 14, a title bar
// of 20 (the move grip, its close box at 7, 3) and the web view "WebBrowser" of 608 by 608 below
// it, centred on the screen's work area. It shows the stored notice's local page modally.

#include "TpQtOnlineDialogs.h"

#include "awQtString.h"

#include <QApplication>
#include <QDialog>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineView>

namespace {

// The page area is derived from these four, so changing one resizes the web view: 636 - 2 * 14 =
// 608 wide and 656 - 2 * 14 - 20 = 608 high.
constexpr int kPaneWidth = 636;
constexpr int kPaneHeight = 656;
constexpr int kPaneBorder = 14;
constexpr int kPaneTitle = 20;

class NotificationPaneWindow final : public QDialog {
public:
    // The active window becomes the parent, or there is none if no window is active. The window is
    // frameless, so the shadow, title bar, close box and dragging are all done in this class.
    NotificationPaneWindow() : QDialog(QApplication::activeWindow(), Qt::Dialog | Qt::FramelessWindowHint)
    {
        setObjectName("NotificationPane");
        // Lets the half-transparent shadow lines blend with whatever lies behind the window;
        // without it they would be drawn on an opaque background.
        setAttribute(Qt::WA_TranslucentBackground);
        setFixedSize(kPaneWidth, kPaneHeight);
        m_view = new QWebEngineView(this);
        m_view->setObjectName("WebBrowser");
        m_view->setGeometry(kPaneBorder, kPaneBorder + kPaneTitle, kPaneWidth - 2 * kPaneBorder,
                            kPaneHeight - 2 * kPaneBorder - kPaneTitle);
        auto* close = new QToolButton(this);
        close->setObjectName("Close");
        close->setText(QStringLiteral("\u00d7"));
        close->setAutoRaise(true);
        close->setGeometry(kPaneBorder + 7, kPaneBorder + 3, 14, 14);
        // done(0) ends the exec() in showModal, which then returns 0.
        QObject::connect(close, &QToolButton::clicked, this, [this] { done(0); });
        if (const QScreen* screen = QApplication::primaryScreen()) {
            const QRect work = screen->availableGeometry();
            // Adding the work area's own origin keeps the centring right when it doesn't start at
            // 0. With a work area of 1440 x 875 at (0, 25), the window goes to (402, 134).
            move(work.x() + (work.width() - kPaneWidth) / 2, work.y() + (work.height() - kPaneHeight) / 2);
        }
    }
    QWebEngineView* view() const { return m_view; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The shadow borders fade out from the page.
        for (int i = 0; i < kPaneBorder; ++i) {
            // The alpha rises from 6 on the outermost line to 6 + 13 * 5 = 71 on the line beside
            // the page.
            painter.setPen(QColor(0, 0, 0, 6 + i * 5));
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel past the rectangle's size, hence the - 1: at i
            // = 0 it covers exactly 636 x 656.
            painter.drawRect(QRect(i, i, kPaneWidth - 1 - 2 * i, kPaneHeight - 1 - 2 * i));
        }
        const QRect title(kPaneBorder, kPaneBorder, kPaneWidth - 2 * kPaneBorder, kPaneTitle);
        QLinearGradient gradient(title.topLeft(), title.bottomLeft());
        gradient.setColorAt(0, QColor(92, 92, 96));
        gradient.setColorAt(1, QColor(58, 58, 62));
        painter.fillRect(title, gradient);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->position().y() < kPaneBorder + kPaneTitle)
            m_grip = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // The grip is the pointer's offset from the window's corner; a null one means no drag is
        // on. Pressed at (500, 150) with the window at (402, 134), it is (98, 16), so a pointer at
        // (520, 160) moves the window to (422, 144).
        if (!m_grip.isNull() && (event->buttons() & Qt::LeftButton))
            move(event->globalPosition().toPoint() - m_grip);
    }
    void mouseReleaseEvent(QMouseEvent*) override { m_grip = QPoint(); }

private:
    QWebEngineView* m_view = nullptr;
    QPoint m_grip;
};

class QtNotificationPane final : public TpNotificationPaneController::Pane {
public:
    int showModal(const awString::IString& htmlPath) override
    {
        NotificationPaneWindow window;
        window.view()->setUrl(QUrl::fromLocalFile(awQtString::fromIString(htmlPath)));
        // The window lives on this stack frame, so its pointer is published only around exec() and
        // cleared before the window is destroyed.
        TpQtOnlineDialogs::setShownDialog(&window);
        const int result = window.exec();
        TpQtOnlineDialogs::setShownDialog(nullptr);
        return result;
    }
    bool highResolution() const override
    {
        const QScreen* screen = QApplication::primaryScreen();
        return screen && screen->devicePixelRatio() >= 2.0;
    }
};

} // namespace

namespace TpQtOnlineDialogs {

TpNotificationPaneController::Pane* notificationPane()
{
    // Built on the first call and shared by later ones. It stays owned here, so callers must not
    // delete it.
    static QtNotificationPane pane;
    return &pane;
}

} // namespace TpQtOnlineDialogs
