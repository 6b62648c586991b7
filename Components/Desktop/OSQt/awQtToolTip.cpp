/*
 * Puts the decisions of awToolTip on the screen. m_tip calls the host methods here to measure the
 * text, place the window, show it, change its opacity and close it, while m_timer hands each
 * time-out back to m_tip. The application's state also hides and shows the window, without telling
 * m_tip, so the window can be hidden while m_tip's state says otherwise.
 */
#include "awQtToolTip.h"

#include "awQtString.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

awQtToolTip::awQtToolTip()
    : m_window(new QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                        Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint)),
      m_label(new QLabel(m_window)),
      m_tip(*this)
{
    m_window->setAttribute(Qt::WA_ShowWithoutActivating);
    m_window->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_window->setAutoFillBackground(true);
    m_window->setWindowOpacity(awToolTip::kDefaultAlpha);
    auto* layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    m_label->setFont(QToolTip::font());
    // Plain text keeps Qt from guessing at markup: a string such as "<b>" appears as typed.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setContentsMargins(0, 0, 0, 0);
    setBackgroundColor(defaultBackgroundColor());

    QObject::connect(&m_timer, &QTimer::timeout, [this] { m_tip.timerFired(); });
    // On the way back to active, a tip still waiting for its delay stays hidden; showing it here
    // would bring it up early.
    m_appState = QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            m_window->hide();
        else if (m_tip.state() != awToolTip::eHidden && m_tip.state() != awToolTip::eWaitingToShow)
            m_window->show();
    });
}

awQtToolTip::~awQtToolTip()
{
    // qGuiApp may outlive this object and the lambda holds this, so the connection has to be cut
    // by hand. The timer's connection needs no such step, as it ends with m_timer.
    QObject::disconnect(m_appState);
    m_timer.stop();
    delete m_window;
    // m_tip is destroyed after this body and still calls the host; the null tells closeWindow
    // there is no window left.
    m_window = nullptr;
}

std::unique_ptr<awQtToolTip> awQtToolTip::toolTipWithString(const awString::IString& text)
{
    auto tip = std::make_unique<awQtToolTip>();
    tip->setString(text);
    return tip;
}

QColor awQtToolTip::defaultBackgroundColor()
{
    const double* c = awToolTip::kDefaultBackground;
    return QColor::fromRgbF(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]), static_cast<float>(c[3]));
}

void awQtToolTip::setBackgroundColor(const QColor& colour)
{
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_window->setPalette(palette);
}

void awQtToolTip::startTimer(double seconds, bool repeating)
{
    m_timer.setSingleShot(!repeating);
    // Rounded to whole milliseconds: 0.0333 seconds becomes 33. Starting a timer that is already
    // running restarts it with the new interval.
    m_timer.start(static_cast<int>(std::lround(seconds * 1000.0)));
}

void awQtToolTip::stopTimer() { m_timer.stop(); }

void awQtToolTip::pointerLocation(double& x, double& y)
{
    const QPoint p = QCursor::pos();
    x = p.x();
    y = p.y();
}

bool awQtToolTip::screenFrameAt(double x, double y, awToolTipRect& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(QPoint(static_cast<int>(x), static_cast<int>(y)));
    if (!screen)
        return false;
    const QRect g = screen->geometry();
    frame = {double(g.x()), double(g.y()), double(g.width()), double(g.height())};
    return true;
}

void awQtToolTip::setText(const awString::IString& text, double& width, double& height)
{
    m_label->setText(awQtString::fromIString(text));
    // The hint is worked out from the text and font, so the size is known before the window is
    // first shown.
    const QSize size = m_label->sizeHint();
    width = size.width();
    height = size.height();
}

void awQtToolTip::setWindowFrame(const awToolTipRect& frame, bool redraw)
{
    m_window->setGeometry(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
                          static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
    // repaint() draws at once instead of waiting for the event loop; a hidden window is left to
    // draw when it appears.
    if (redraw && m_window->isVisible())
        m_window->repaint();
}

void awQtToolTip::showWindow(double alpha)
{
    m_window->setWindowOpacity(alpha);
    m_window->show();
    m_window->raise();
}

void awQtToolTip::setWindowAlpha(double alpha) { m_window->setWindowOpacity(alpha); }

void awQtToolTip::closeWindow()
{
    if (m_window)  // null once the destructor has deleted it
        m_window->hide();
}
