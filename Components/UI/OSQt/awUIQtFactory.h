#pragma once
// The toolkit factory of the Qt application: it makes the Qt implementations of panels, timers,
// cursors and edit boxes, and owns the Qt side of the fake main window. Web views come from a
// separate library that registers its maker (setWebBrowserMaker), so only what shows web pages
// links the web engine. Exactly one is installed, after the QApplication exists, by a
// non-headless start. Main thread only.

#include "awUIFactory.h"

#include <functional>
#include <memory>

namespace awUI {

class QtFakeMainWindow;

class QtFactory : public Factory {
public:
    // Installed at once; ImplError when a factory is installed already.
    QtFactory();
    ~QtFactory() override;

    // A new installed factory for the caller to keep, or null when one is installed already.
    static std::unique_ptr<QtFactory> install();
    // The installed factory when it is a QtFactory, else null.
    static QtFactory* getInstance();

    using WebBrowserMaker = std::function<ToolkitWebBrowserImpl*(WebBrowser*)>;
    static void setWebBrowserMaker(WebBrowserMaker maker);

    void setFakeMainWindow(FakeMainWindow* window) override;
    FakeMainWindow* fakeMainWindow() override;
    ToolkitPanelWindowImpl* realizePanelWindow(PanelWindow* window) override;
    ToolkitTimerImpl* realizeTimer(Timer* timer) override;
    ToolkitCursorImpl* realizeCursor(Cursor* cursor) override;
    ToolkitEditBoxImpl* realizeEditBox(EditBox* box) override;
    ToolkitWebBrowserImpl* realizeWebBrowser(WebBrowser* browser) override;

    // Made on the first call.
    QtFakeMainWindow* qtFakeMainWindow();
    // onExit(), then the Qt side of the fake main window goes.
    void destroyQtFakeMainWindow();

private:
    std::unique_ptr<QtFakeMainWindow> m_fakeMain;
};

} // namespace awUI
