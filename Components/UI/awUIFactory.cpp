/*
 * Holds the pointer to the installed factory and a cache of standard cursors keyed by name. The
 * realize and fake-window operations answer null here, so a platform factory overrides those it
 * can serve, and callers must accept null from them.
 */
#include "awUIFactory.h"

#include "awUIError.h"
#include "awUIWindow.h"

namespace awUI {

Factory* Factory::sm_instance = nullptr;

Factory::Factory(bool install)
{
    if (!install)
        return;
    // Throwing before the assignment keeps the earlier factory installed: a constructor that
    // throws never runs its own destructor, which would clear the pointer.
    if (sm_instance)
        throw ImplError();
    sm_instance = this;
}

Factory::~Factory()
{
    sm_instance = nullptr;
    m_cursors.clear();
}

Factory* Factory::getInstance()
{
    return sm_instance;
}

Cursor* Factory::createCursor(Cursor::ECursorKind kind)
{
    const awString::IString& name = Cursor::name(kind);
    if (name.isEmpty())
        return nullptr;
    if (aw::Reference<Cursor>* cached = m_cursors.findValue(name))
        return cached->get();
    aw::Reference<Cursor> cursor(new Cursor(kind));
    // The map's own count keeps the cursor alive once the local reference goes, which makes the
    // raw pointer returned below usable.
    m_cursors.insert(name, cursor);
    return cursor.get();
}

void Factory::onExit()
{
    m_cursors.clear();
}

void Factory::setFakeMainWindow(FakeMainWindow*) {}

FakeMainWindow* Factory::fakeMainWindow()
{
    return nullptr;
}

Window* Factory::fakeScreen()
{
    return nullptr;
}

ToolkitPanelWindowImpl* Factory::realizePanelWindow(PanelWindow*)
{
    return nullptr;
}

ToolkitTimerImpl* Factory::realizeTimer(Timer*)
{
    return nullptr;
}

ToolkitCursorImpl* Factory::realizeCursor(Cursor*)
{
    return nullptr;
}

ToolkitEditBoxImpl* Factory::realizeEditBox(EditBox*)
{
    return nullptr;
}

ToolkitWebBrowserImpl* Factory::realizeWebBrowser(WebBrowser*)
{
    return nullptr;
}

Window* Factory::fakeMainWindowTarget()
{
    return fakeMainWindow();
}

} // namespace awUI
