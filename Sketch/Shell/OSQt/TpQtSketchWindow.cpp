/*
 * Links a canvas view, its controller and two scroll bars inside one pane. Positions and
 * proportions come in through setScrollers as fractions, and a user's scroll action goes back to
 * the controller as a message carrying the bar's new fraction. The two visibility flags are shared
 * state: layoutCanvas sizes the canvas from them, both when a bar appears or goes and when the
 * pane is resized. The controller exists only after createWindow, so code that can run earlier
 * checks for it.
 */
#include "TpQtSketchWindow.h"

#include "TpMultiTouch.h"

#include "TpQtZazevaDero.h"

#include "TpHotkeyLink.h"
#include "TpPanelLink.h"
#include "TpScrollBarMessage.h"
#include "TpSketchWindowController.h"

#include <QCloseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {
// Scroll bars count in these steps; the canvas speaks 0 to 1.
constexpr int kScrollerSteps = 1000000;

// Both ends are excluded: at 1 the whole extent is in view, and 0 or less gives no usable knob.
bool wanted(float proportion) { return proportion > 0.0f && proportion < 1.0f; }

// The page takes its share of the steps and the value runs over the rest. Position 0.5 with
// proportion 0.25 gives page 250000, range 0 to 750000 and value 375000, which positionOf turns
// back into 0.5.
void placeScroller(QScrollBar* bar, float position, float proportion)
{
    const QSignalBlocker quiet(bar);
    const int page = static_cast<int>(std::lround(proportion * kScrollerSteps));
    bar->setRange(0, kScrollerSteps - page);
    bar->setPageStep(page);
    bar->setValue(static_cast<int>(std::lround(position * (kScrollerSteps - page))));
}

float positionOf(const QScrollBar* bar)
{
    // Reads sliderPosition, not value: Qt emits actionTriggered after moving the slider position
    // but before the value follows. The maximum can be 0 when a proportion just under 1 rounds to
    // a full page, hence the guard against dividing by it.
    return bar->maximum() > 0 ? static_cast<float>(bar->sliderPosition()) / static_cast<float>(bar->maximum()) : 0.0f;
}
} // namespace

TpQtSketchWindow::TpQtSketchWindow(TpSketchWindowController* parent) : m_parent(parent)
{
    m_pane = new QWidget(this);
    setCentralWidget(m_pane);
    m_pane->installEventFilter(this);
    // Created before the bars, so that these sibling widgets stack above the canvas.
    m_canvas = new TpQtZazevaDero(m_pane);
    m_horizontal = new QScrollBar(Qt::Horizontal, m_pane);
    m_vertical = new QScrollBar(Qt::Vertical, m_pane);
    for (QScrollBar* bar : {m_horizontal, m_vertical}) {
        bar->hide();
        bar->setEnabled(false);
        // A click on a bar must not take the keyboard focus from the canvas.
        bar->setFocusPolicy(Qt::NoFocus);
        QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
            scrollerAction(bar, action);
        });
    }
    setWindowTitle(QStringLiteral("[*]"));
    resize(1024, 768);
}

TpQtSketchWindow::~TpQtSketchWindow()
{
    // The canvas controller goes before its view (a child widget).
    m_controller.reset();
}

TpQtSketchWindow* TpQtSketchWindow::sMakeFor(TpSketchWindowController& controller)
{
    auto window = std::make_unique<TpQtSketchWindow>(&controller);
    // On failure the unique_ptr deletes the half-made window; on success ownership passes to the
    // caller.
    return window->createWindow() ? window.release() : nullptr;
}

bool TpQtSketchWindow::createWindow()
{
    if (m_controller)
        return true;
    // The canvas gets a geometry of at least 1 by 1 before its layer stack is made; later pane
    // resizes lay it out again.
    layoutCanvas();
    if (!m_canvas->createCanvas())
        return false;
    m_controller = std::make_unique<TpQtZazevaDeroController>();
    return m_controller->init(m_canvas, this);
}

void TpQtSketchWindow::setTitle(const QString& title, const QString& representedFile)
{
    setWindowTitle(title + QStringLiteral("[*]"));
    setWindowFilePath(representedFile);
}

bool TpQtSketchWindow::showWindow()
{
    show();
    raise();
    activateWindow();
    return true;
}

void TpQtSketchWindow::setCanvasFocus()
{
    activateWindow();
    m_canvas->setFocus(Qt::OtherFocusReason);
}

bool TpQtSketchWindow::didSetFullScreen(bool on)
{
    if (on == m_isFullScreen)
        return true;
    if (on) {
        // Must be read before showFullScreen, after which geometry() would describe the
        // full-screen window.
        m_savedFrame = geometry();
        showFullScreen();
    } else {
        showNormal();
        if (m_savedFrame.isValid())
            setGeometry(m_savedFrame);
    }
    m_isFullScreen = on;
    ++m_fullScreenChanges;
    return true;
}

void TpQtSketchWindow::onSetCursor()
{
    if (m_controller)
        m_controller->setCursor();
}

// --- Scroll bars

int TpQtSketchWindow::scrollerWidth() { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

void TpQtSketchWindow::setScrollers(float hPos, float hProp, float vPos, float vProp)
{
    const bool horizontal = wanted(hProp), vertical = wanted(vProp);
    // Position and page are refreshed on each call, while the relayout below happens only when a
    // bar appears or disappears. A hidden bar keeps its old values.
    if (horizontal)
        placeScroller(m_horizontal, hPos, hProp);
    if (vertical)
        placeScroller(m_vertical, vPos, vProp);
    if (horizontal == m_showHorizontal && vertical == m_showVertical)
        return;
    m_showHorizontal = horizontal;
    m_showVertical = vertical;
    for (auto [bar, shown] : {std::pair{m_horizontal, horizontal}, std::pair{m_vertical, vertical}}) {
        bar->setEnabled(shown);
        bar->setVisible(shown);
    }
    layoutCanvas();
    ++m_canvasFrameChanges;
}

void TpQtSketchWindow::getScrollers(float& h, float& v)
{
    // A bar that is not shown reports -1, which no real position can be.
    h = m_showHorizontal ? positionOf(m_horizontal) : -1.0f;
    v = m_showVertical ? positionOf(m_vertical) : -1.0f;
}

void TpQtSketchWindow::layoutCanvas()
{
    const int w = scrollerWidth();
    const QRect area = m_pane->rect();
    // Each shown bar takes its width from the canvas. A 1000 by 700 pane with 16-pixel bars and
    // only the vertical one shown leaves 984 by 700; with both it leaves 984 by 684, and the
    // corner stays free because each bar is only as long as the canvas.
    const int canvasW = area.width() - (m_showVertical ? w : 0);
    const int canvasH = area.height() - (m_showHorizontal ? w : 0);
    m_canvas->setGeometry(0, 0, std::max(1, canvasW), std::max(1, canvasH));
    m_horizontal->setGeometry(0, area.height() - w, std::max(1, canvasW), w);
    m_vertical->setGeometry(area.width() - w, 0, w, std::max(1, canvasH));
}

void TpQtSketchWindow::scrollerAction(QScrollBar* bar, int action)
{
    TpScrollBar::HitPart part;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        part = TpScrollBar::eLineDecrement;
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        part = TpScrollBar::eLineIncrement;
        break;
    case QAbstractSlider::SliderPageStepSub:
        part = TpScrollBar::ePageDecrement;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        part = TpScrollBar::ePageIncrement;
        break;
    case QAbstractSlider::SliderMove:
        part = TpScrollBar::eKnob;
        break;
    default:
        return; // the first and last positions have no part of their own
    }
    const auto orientation = bar == m_horizontal ? TpScrollBar::eHorizontal : TpScrollBar::eVertical;
    if (m_controller)
        m_controller->onScrollBar(TpScrollBarMessage(orientation, part, positionOf(bar)));
}

bool TpQtSketchWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pane && event->type() == QEvent::Resize)
        layoutCanvas();
    return QMainWindow::eventFilter(watched, event);
}

// --- Closing, minimising, activation

void TpQtSketchWindow::closeEvent(QCloseEvent* event)
{
    // In a window set up by TpQtSketchWindowController::init, the CloseBoxQuits filter sees the
    // close first, and this runs only if it lets the event through.
    if (!m_parent || m_parent->onWindowClose(false))
        event->accept();
    else
        event->ignore();
}

void TpQtSketchWindow::minimised(bool nowMinimised)
{
    TpPanelLink* panels = TpPanelLink::sInstalled();
    if (!panels)
        return;
    struct Editor {
        TpPanelLink::Panel panel;
        // A reference, so that the loop's copies still write to the window's own members.
        bool& wasVisible;
    };
    for (Editor e : {Editor{TpPanelLink::eLayersEditor, m_layersEditorWasVisible},
                     Editor{TpPanelLink::eColorEditor, m_colorEditorWasVisible}}) {
        // Only an editor hidden here is remembered, so one the user had already closed stays
        // closed on restore.
        if (nowMinimised && panels->isVisible(e.panel)) {
            panels->hide(e.panel);
            e.wasVisible = true;
        } else if (!nowMinimised && e.wasVisible) {
            panels->show(e.panel);
            e.wasVisible = false;
        }
    }
}

void TpQtSketchWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        // Compares just the minimised bit, so maximising or going full screen does not touch the
        // editors.
        const bool was = change->oldState() & Qt::WindowMinimized, now = windowState() & Qt::WindowMinimized;
        if (was != now)
            minimised(now);
    } else if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        TpMultiTouchMgr::theOne().resume();
    } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        // Fingers on another window move nothing here.
        TpMultiTouchMgr::theOne().suspend();
        // Keys released elsewhere never come back here: a held hotkey ends now.
        (void)TpHotkeyLink::sStopHotkey();
        if (m_controller)
            m_controller->keyMap().reset();
    }
    QMainWindow::changeEvent(event);
}
