/*
 * Stands in for a platform toolkit: each realize call adds its name to one list of strings and,
 * unless a setting refuses, returns a fake whose overrides add theirs. The window, control and
 * cursor fakes hold a reference to that list and must not be called once the factory is gone.
 * Timer fakes instead point back to the factory, which keeps a list of them and clears their
 * pointers when it is destroyed. No time passes by itself: starting a timer sets a flag, and
 * fireTimers sends the ticks.
 */
#include "awUIRecordingFactory.h"

#include "awUIRectangle.h"
#include "awUITimer.h"
#include "awUIToolkitImpl.h"
#include "awUIWindow.h"

#include <algorithm>

namespace awUI {

namespace {

class FakeWindowImpl final : public ToolkitPanelWindowImpl {
public:
    explicit FakeWindowImpl(std::vector<std::string>& calls) : m_calls(calls) {}
    void realizeImpl() override { log("realizeImpl"); }
    void raiseImpl() override { log("raiseImpl"); }
    // No modal loop runs: the call returns 0 at once, so a test goes straight on after raising a
    // window.
    int raiseModalImpl() override
    {
        log("raiseModalImpl");
        return 0;
    }
    void stopModalImpl(int) override { log("stopModalImpl"); }
    void hideImpl() override { log("hideImpl"); }
    void closeImpl() override { log("closeImpl"); }
    void minimizeImpl(bool) override { log("minimizeImpl"); }
    void setFrameImpl(Rectangle const&) override { log("setFrameImpl"); }
    void refreshImpl() override { log("refreshImpl"); }
    void refreshTipImpl() override { log("refreshTipImpl"); }
    void setUpdateNeedImpl(bool, Rectangle const&) override { log("setUpdateNeedImpl"); }
    void toScreenAtLeftUpper(awLinear::Point2&) override { log("toScreenAtLeftUpper"); }
    // The screen is fixed at 1920 by 1200, so that results do not depend on the machine;
    // getWorkScreenSize must report the same figures.
    void getWorkScreenFrame(Rectangle& frame) const override
    {
        log("getWorkScreenFrame");
        frame.set(0, 0, 1920, 1200);
    }
    void getWorkScreenSize(int& width, int& height) const override
    {
        log("getWorkScreenSize");
        width = 1920;
        height = 1200;
    }
    void displayImpl() override { log("displayImpl"); }

private:
    void log(char const* what) const { m_calls.push_back(std::string("WindowImpl.") + what); }
    std::vector<std::string>& m_calls;
};

// The overrides common to the controls, written once over whichever implementation class is given
// as Base. Base must declare these six methods virtual, or the override marks fail to compile.
template <class Base>
class FakeControlImpl : public Base {
public:
    FakeControlImpl(std::vector<std::string>& calls, char const* kind) : m_calls(calls), m_kind(kind) {}
    void realizeImpl() override { log("realizeImpl"); }
    void raiseImpl() override { log("raiseImpl"); }
    void hideImpl() override { log("hideImpl"); }
    void setFrameImpl(Rectangle const&) override { log("setFrameImpl"); }
    void updateImpl() override { log("updateImpl"); }
    void displayImpl() override { log("displayImpl"); }

protected:
    // With the kind "EditBoxImpl" a raise is logged as "EditBoxImpl.raiseImpl", a form that
    // count() can pick out by prefix.
    void log(char const* what) const { m_calls.push_back(m_kind + "." + what); }

private:
    std::vector<std::string>& m_calls;
    std::string m_kind;
};

class FakeEditBoxImpl final : public FakeControlImpl<ToolkitEditBoxImpl> {
public:
    explicit FakeEditBoxImpl(std::vector<std::string>& calls) : FakeControlImpl(calls, "EditBoxImpl") {}
    void activateImpl() override { log("activateImpl"); }
    void deactivateImpl() override { log("deactivateImpl"); }
};

class FakeWebBrowserImpl final : public FakeControlImpl<ToolkitWebBrowserImpl> {
public:
    explicit FakeWebBrowserImpl(std::vector<std::string>& calls) : FakeControlImpl(calls, "WebBrowserImpl") {}
    void navigateImpl(awString::IString&) override { log("navigateImpl"); }
};

class FakeCursorImpl final : public ToolkitCursorImpl {
public:
    // Whether loading succeeds is settled when the cursor is realized; changing cursorsLoad later
    // affects just the cursors made afterwards.
    FakeCursorImpl(std::vector<std::string>& calls, bool loads) : m_calls(calls), m_loads(loads) {}
    bool loadImpl() override
    {
        m_calls.push_back("CursorImpl.loadImpl");
        return m_loads;
    }
    void setImpl() override { m_calls.push_back("CursorImpl.setImpl"); }
    void popImpl() override { m_calls.push_back("CursorImpl.popImpl"); }

private:
    std::vector<std::string>& m_calls;
    bool m_loads;
};

} // namespace

class RecordingFactory::FakeTimerImpl final : public ToolkitTimerImpl {
public:
    FakeTimerImpl(RecordingFactory& factory, Timer* timer) : m_factory(&factory), m_timer(timer)
    {
        m_factory->m_timers.push_back(this);
    }
    // Logs first, then leaves the factory's list, so fireTimers can tell that this timer is gone.
    // With the factory already destroyed both steps are skipped, since neither list exists any
    // more.
    ~FakeTimerImpl() override
    {
        log("TimerImpl.delete");
        if (m_factory) {
            auto& timers = m_factory->m_timers;
            timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
        }
    }
    void startImpl() override
    {
        log("TimerImpl.startImpl");
        m_running = true;
    }
    void stopImpl() override
    {
        log("TimerImpl.stopImpl");
        m_running = false;
    }
    void log(char const* what)
    {
        if (m_factory)
            m_factory->calls.push_back(what);
    }

    // Null once the factory is gone before the timer.
    RecordingFactory* m_factory;
    Timer* m_timer;
    bool m_running = false;
};

RecordingFactory::RecordingFactory() : Factory(true) {}

RecordingFactory::~RecordingFactory()
{
    // The cached cursors' implementations log into calls, which goes with this object.
    onExit();
    // Timers may outlive the factory; without this their destructors would reach into a destroyed
    // list.
    for (FakeTimerImpl* timer : m_timers)
        timer->m_factory = nullptr;
}

FakeMainWindow* RecordingFactory::fakeMainWindow()
{
    return dynamic_cast<FakeMainWindow*>(m_fakeMainWindow);
}

// An entry shorter than prefix does not match, and an empty prefix counts every entry. For example
// "TimerImpl." counts "TimerImpl.startImpl" but not "realizeTimer".
int RecordingFactory::count(std::string const& prefix) const
{
    return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                          [&](std::string const& c) { return c.compare(0, prefix.size(), prefix) == 0; }));
}

ToolkitPanelWindowImpl* RecordingFactory::realizePanelWindow(PanelWindow*)
{
    calls.push_back("realizePanelWindow");
    return new FakeWindowImpl(calls);
}

ToolkitTimerImpl* RecordingFactory::realizeTimer(Timer* timer)
{
    // Logged before the setting is looked at, so a refused attempt is counted as well.
    calls.push_back("realizeTimer");
    return realizesTimers ? new FakeTimerImpl(*this, timer) : nullptr;
}

ToolkitCursorImpl* RecordingFactory::realizeCursor(Cursor*)
{
    calls.push_back("realizeCursor");
    return realizesCursors ? new FakeCursorImpl(calls, cursorsLoad) : nullptr;
}

ToolkitEditBoxImpl* RecordingFactory::realizeEditBox(EditBox*)
{
    calls.push_back("realizeEditBox");
    return new FakeEditBoxImpl(calls);
}

ToolkitWebBrowserImpl* RecordingFactory::realizeWebBrowser(WebBrowser*)
{
    calls.push_back("realizeWebBrowser");
    return new FakeWebBrowserImpl(calls);
}

int RecordingFactory::fireTimers()
{
    // A tick may delete timers (its own included) or start new ones: walk a snapshot and fire
    // only those still alive and running.
    const std::vector<FakeTimerImpl*> snapshot = m_timers;
    int ticks = 0;
    for (FakeTimerImpl* impl : snapshot) {
        // The search comes first: a deleted timer's pointer may be compared but not read. A timer
        // that an earlier tick stopped or started is judged by its state when its turn comes.
        if (std::find(m_timers.begin(), m_timers.end(), impl) == m_timers.end() || !impl->m_running)
            continue;
        Timer* timer = impl->m_timer;
        // Cleared before the tick, so that a handler which starts its one-shot timer again leaves
        // it running.
        if (!timer->isRepeating())
            impl->m_running = false;
        ++ticks;
        // Nothing of impl is touched after this: the tick may delete it.
        timer->sendSignal();
    }
    return ticks;
}

int RecordingFactory::runningTimers() const
{
    return static_cast<int>(std::count_if(m_timers.begin(), m_timers.end(), [](FakeTimerImpl* t) { return t->m_running; }));
}

} // namespace awUI
