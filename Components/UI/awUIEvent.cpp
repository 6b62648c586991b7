/*
 * Stamps events from one process-wide clock and classifies mouse events by comparing the changed
 * button with the held set. The kind is derived on request, so altering those two fields, as
 * setNotFinalRelease does, also changes what kindName and the debug line report.
 */
#include "awUIEvent.h"

#include "awOSAppOutput.h"
#include "awOSStopWatch.h"
#include "awUIEntity.h"

namespace awUI {

namespace {

// The process's event clock, started by the first event made.
awOS::StopWatch& eventClock()
{
    static awOS::StopWatch clock;
    // The static clock is started once; restarting it would break comparison with earlier time
    // stamps.
    if (!clock.running())
        clock.start();
    return clock;
}

} // namespace

Event::Event() : m_time(eventClock().check()) {}

void KeyEvent::debugui(int level) const
{
    Entity::appout()(level, "KeyEvent: modifiers %d\n", getModifiers());
}

void MouseEvent::setNotFinalRelease()
{
    if (!isFinalRelease())
        return;
    // Copy the button before clearing it: a left release (changed 1, held 0) becomes changed 0,
    // held 1, which reads as a drag.
    m_held = m_changed;
    m_changed = eNone;
}

char const* MouseEvent::kindName() const
{
    if (isInitialPress())
        return "initialPress";
    if (isFinalRelease())
        return "finalRelease";
    // Initial presses and final releases are already handled, so other buttons are held here:
    // changed 4 with held 5 is a press, with held 1 a release.
    if (m_changed != eNone)
        return (m_changed & m_held) != 0 ? "buttonPress" : "buttonRelease";
    return m_held != 0 ? "drag" : "motion";
}

void MouseEvent::debugui(int level) const
{
    Entity::appout()(level,
                     "MouseEvent: %s local (%.1f, %.1f) window (%.1f, %.1f) screen (%.1f, %.1f) btn %d btns %d "
                     "clickCount %d modifiers %d click %d:%d\n",
                     kindName(), m_local.x, m_local.y, m_window.x, m_window.y, m_screen.x, m_screen.y,
                     static_cast<int>(m_changed), m_held, m_clickCount, getModifiers(), m_clickPossible ? 1 : 0,
                     m_click ? 1 : 0);
}

void WheelEvent::debugui(int level) const
{
    Entity::appout()(level,
                     "WheelEvent: delta %.3f vertical %s local (%.1f, %.1f) window (%.1f, %.1f) screen (%.1f, %.1f) "
                     "btns %d modifiers %d\n",
                     m_delta, m_vertical ? "true" : "false", m_local.x, m_local.y, m_window.x, m_window.y, m_screen.x,
                     m_screen.y, getButtons(), getModifiers());
}

} // namespace awUI
