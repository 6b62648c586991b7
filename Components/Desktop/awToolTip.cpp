/*
 * A state machine over one timer: show, hide and fade change m_state and arm the timer, and
 * timerFired runs whichever step m_timerAction names. The usual path is hidden, waiting to show,
 * shown, waiting to hide, fading, hidden, with an idle tip entering the hide wait by itself.
 * m_state and m_timerAction have to change together, because the steps run from the timer depend
 * on both.
 */
#include "awToolTip.h"

awToolTip::awToolTip(awToolTipHost& host) : m_host(host) {}

awToolTip::~awToolTip()
{
    stopTimer();
    if (m_state != eHidden)
        m_host.closeWindow();
}

// Starting replaces a pending timer at the host, so the old action is simply overwritten.
void awToolTip::arm(double seconds, TimerAction action, bool repeating)
{
    m_timerAction = action;
    m_host.startTimer(seconds, repeating);
}

void awToolTip::stopTimer()
{
    if (m_timerAction != eNoAction) {
        m_timerAction = eNoAction;
        m_host.stopTimer();
    }
}

void awToolTip::close()
{
    stopTimer();
    m_host.closeWindow();
    m_state = eHidden;
}

void awToolTip::setText(const awString::IString& text)
{
    double w = 0, h = 0;
    m_host.setText(text, w, h);
    awToolTipRect frame = m_frame;
    frame.width = w + 5.0;
    frame.height = h;
    if (m_state != eHidden) {
        // The right and top edges stay where they were.
        frame.x = m_frame.x + m_frame.width - frame.width;
        // A frame at x 100 and 50 wide, given a text 75 wide, becomes 80 wide and moves to x 70,
        // so its right edge stays at 150.
        m_frame = frame;
        m_host.setWindowFrame(m_frame, true);
    } else {
        m_frame = frame;
        m_host.setWindowFrame(m_frame, false);
    }
}

void awToolTip::show()
{
    switch (m_state) {
    case eHidden:
        arm(m_showDelay, eShowAction, false);
        m_state = eWaitingToShow;
        break;
    case eShown:
    case eWaitingToHide:
    case eFading:
        showNow();
        break;
    // The delay already running is not restarted, so repeated calls cannot put off the tip.
    case eWaitingToShow:
        break;
    }
}

void awToolTip::hide()
{
    switch (m_state) {
    case eShown:
        arm(m_hideDelay, eHideAction, false);
        m_state = eWaitingToHide;
        break;
    case eWaitingToShow:
        hideNow(false);  // the pending show is dropped
        break;
    case eHidden:
    case eWaitingToHide:
    case eFading:
        break;
    }
}

void awToolTip::fade()
{
    if (m_state == eShown || m_state == eWaitingToShow || m_state == eWaitingToHide)
        startFading();
}

void awToolTip::timerFired()
{
    const TimerAction action = m_timerAction;
    switch (action) {
    case eShowAction: showNow(); break;
    case eHideAction: hideNow(true); break;
    case eIdleAction: idleNow(); break;
    case eFadeAction: fadeStep(); break;
    case eNoAction: break;  // a timer that was stopped after it had already fired
    }
}

void awToolTip::showNow()
{
    stopTimer();
    double px = 0, py = 0;
    m_host.pointerLocation(px, py);
    // Below the pointer, clear of the cursor picture.
    m_frame.x = px;
    m_frame.y = py + 16.0;
    awToolTipRect screen;
    if (m_host.screenFrameAt(px, py, screen)) {
        const double right = screen.x + screen.width;
        const double bottom = screen.y + screen.height;
        if (m_frame.x + m_frame.width > right - 4.0)
            m_frame.x = right - 4.0 - m_frame.width;
        // Tested after the right edge, so a tip too wide for the screen keeps its left side in
        // view.
        if (m_frame.x < screen.x + 4.0)
            m_frame.x = screen.x + 4.0;
        // On a screen from 0 to 800, a tip 20 high with the pointer at 770 would end at 806, past
        // 796, so it goes to 734.
        if (m_frame.y + m_frame.height > bottom - 4.0)
            m_frame.y = py - 16.0 - m_frame.height;
    }
    m_host.setWindowFrame(m_frame, false);
    m_alpha = kDefaultAlpha;
    m_host.showWindow(m_alpha);
    m_state = eShown;
    arm(m_idleTimeout, eIdleAction, false);
}

// With the default times the tip begins to fade 2.0 + 0.5 seconds after it was shown, since hide()
// adds its own delay.
void awToolTip::idleNow()
{
    stopTimer();
    hide();
}

void awToolTip::hideNow(bool fromTimer)
{
    if (fromTimer && m_state == eWaitingToHide) {
        stopTimer();
        if (m_fadesWhenHidden) {
            m_state = eShown;
            startFading();
            return;
        }
    }
    close();
}

void awToolTip::startFading()
{
    stopTimer();
    // The timer repeats, so fadeStep does not arm it again; close() ends it.
    arm(kFadeInterval, eFadeAction, true);
    m_state = eFading;
}

void awToolTip::fadeStep()
{
    if (m_state != eFading) {
        close();
        return;
    }
    // Ten steps of 0.1 from 0.9 do not land exactly on 0 in binary: a remainder within a
    // millionth counts as gone, so the tip closes at the ninth step.
    const double next = m_alpha - kFadeStep;
    if (next <= 1e-6) {
        close();
        return;
    }
    m_alpha = next;
    m_host.setWindowAlpha(m_alpha);
}
