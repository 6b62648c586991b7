#pragma once
// The one installed toolkit factory: it realizes portable objects by making their platform
// implementations, and it shares the standard cursors. This portable factory realizes nothing
// (every realize operation answers null), so objects made while it is installed stay inert:
// the application installs it for headless runs, and the Qt back end's factory, which
// overrides what the platform supports, otherwise. Tests install a recording factory
// (UI_testsupport). Main thread only.

#include "awReference.h"
#include "awStringIString.h"
#include "awUICursor.h"
#include "awUIEntity.h"
#include "awUnorderedMap.h"

namespace awUI {

class EditBox;
class FakeMainWindow;
class PanelWindow;
class Timer;
class ToolkitCursorImpl;
class ToolkitEditBoxImpl;
class ToolkitPanelWindowImpl;
class ToolkitTimerImpl;
class ToolkitWebBrowserImpl;
class WebBrowser;
class Window;

class Factory : public Entity {
public:
    // With install true the factory becomes the installed one; ImplError when one is installed
    // already (which stays installed). With install false it is made and not installed.
    explicit Factory(bool install);
    // Clears the installed factory, whichever it was, and releases the cached cursors.
    ~Factory() override;

    // The installed factory, or null.
    static Factory* getInstance();

    // The shared standard cursor of kind, made on first request and kept until onExit() or the
    // factory's end; not counted for the caller. Null for kinds without a name (custom, memory
    // image, or outside the table).
    Cursor* createCursor(Cursor::ECursorKind kind);

    // Releases the cached cursors.
    virtual void onExit();
    virtual void setFakeMainWindow(FakeMainWindow* window);
    virtual FakeMainWindow* fakeMainWindow();
    // The window standing for the whole screen as a docking target; none here.
    virtual Window* fakeScreen();
    // Each makes the implementation of one object, which the object keeps; null here.
    virtual ToolkitPanelWindowImpl* realizePanelWindow(PanelWindow* window);
    virtual ToolkitTimerImpl* realizeTimer(Timer* timer);
    virtual ToolkitCursorImpl* realizeCursor(Cursor* cursor);
    virtual ToolkitEditBoxImpl* realizeEditBox(EditBox* box);
    virtual ToolkitWebBrowserImpl* realizeWebBrowser(WebBrowser* browser);
    // The fake main window as the Window it is, for the docking records that compare windows
    // with it: fakeMainWindow() here.
    virtual Window* fakeMainWindowTarget();

    int cachedCursorCount() const { return m_cursors.size(); }

private:
    aw::unordered_map<awString::IString, aw::Reference<Cursor>> m_cursors;

    static Factory* sm_instance;
};

} // namespace awUI
