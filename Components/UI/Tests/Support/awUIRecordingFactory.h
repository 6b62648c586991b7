#pragma once
// A toolkit factory for tests: it installs itself, realizes every kind of object with a fake
// implementation that logs each ...Impl call (as "TimerImpl.startImpl" and the like), and runs
// no platform timers: a test fires the started ones by hand. Settings say whether timers and
// cursors can be realized and whether cursors load, and which window stands for the fake main
// window in docking records. Main thread only; one at a time, like every installed factory.

#include "awUIFactory.h"

#include <string>
#include <vector>

namespace awUI {

class RecordingFactory : public Factory {
public:
    RecordingFactory();
    ~RecordingFactory() override;

    ToolkitPanelWindowImpl* realizePanelWindow(PanelWindow* window) override;
    ToolkitTimerImpl* realizeTimer(Timer* timer) override;
    ToolkitCursorImpl* realizeCursor(Cursor* cursor) override;
    ToolkitEditBoxImpl* realizeEditBox(EditBox* box) override;
    ToolkitWebBrowserImpl* realizeWebBrowser(WebBrowser* browser) override;
    Window* fakeMainWindowTarget() override { return m_fakeMainWindow; }
    // The target set, when it is a fake main window.
    FakeMainWindow* fakeMainWindow() override;
    Window* fakeScreen() override { return m_fakeScreen; }

    // Every realize and ...Impl call in order.
    std::vector<std::string> calls;
    // Calls whose text starts with prefix.
    int count(std::string const& prefix) const;

    bool realizesTimers = true;
    bool realizesCursors = true;
    bool cursorsLoad = true;
    void setFakeMainWindowTarget(Window* window) { m_fakeMainWindow = window; }
    void setFakeScreen(Window* window) { m_fakeScreen = window; }

    // Fires every started timer once, in the order they were started: a one-shot timer stops
    // before its tick, as a platform timer does. A timer deleted by an earlier tick is skipped.
    // The number of ticks sent.
    int fireTimers();
    // Started timers not yet fired (one-shot) or still running (repeating).
    int runningTimers() const;
    int liveTimerImpls() const { return static_cast<int>(m_timers.size()); }

    class FakeTimerImpl;

private:
    friend class FakeTimerImpl;

    std::vector<FakeTimerImpl*> m_timers; // live, in the order they were made
    Window* m_fakeMainWindow = nullptr;
    Window* m_fakeScreen = nullptr;
};

} // namespace awUI
