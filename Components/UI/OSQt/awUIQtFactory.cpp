/*
 * Creates the Qt counterpart of each toolkit object on request and hands it back as a raw pointer
 * without keeping it. Only the fake main window's Qt side is owned here, made when first needed.
 */
#include "awUIQtFactory.h"

#include "awUIQtCursor.h"
#include "awUIQtEditBox.h"
#include "awUIQtFakeMainWindow.h"
#include "awUIQtPanelWindow.h"
#include "awUIQtTimer.h"

namespace awUI {

namespace {
QtFactory::WebBrowserMaker& webBrowserMaker()
{
    // Built on first use, so a maker can be registered before any factory exists, even during
    // static initialisation.
    static QtFactory::WebBrowserMaker maker;
    return maker;
}
} // namespace

QtFactory::QtFactory() : Factory(true) {}

QtFactory::~QtFactory()
{
    m_fakeMain.reset();
}

std::unique_ptr<QtFactory> QtFactory::install()
{
    // Tested first, because the constructor raises ImplError when a factory is already installed.
    if (Factory::getInstance())
        return nullptr;
    return std::make_unique<QtFactory>();
}

QtFactory* QtFactory::getInstance()
{
    return dynamic_cast<QtFactory*>(Factory::getInstance());
}

void QtFactory::setWebBrowserMaker(WebBrowserMaker maker)
{
    webBrowserMaker() = std::move(maker);
}

void QtFactory::setFakeMainWindow(FakeMainWindow* window)
{
    qtFakeMainWindow()->setFakeMainWindow(window);
}

FakeMainWindow* QtFactory::fakeMainWindow()
{
    // Even this query creates the Qt side if there is none yet.
    return qtFakeMainWindow()->fakeMainWindow();
}

ToolkitPanelWindowImpl* QtFactory::realizePanelWindow(PanelWindow* window)
{
    return new QtPanelWindow(window);
}

ToolkitTimerImpl* QtFactory::realizeTimer(Timer* timer)
{
    return new QtTimer(timer);
}

ToolkitCursorImpl* QtFactory::realizeCursor(Cursor* cursor)
{
    return new QtCursor(cursor);
}

ToolkitEditBoxImpl* QtFactory::realizeEditBox(EditBox* box)
{
    return new QtEditBox(box);
}

ToolkitWebBrowserImpl* QtFactory::realizeWebBrowser(WebBrowser* browser)
{
    // Calling an empty std::function throws, so without a registered maker the result is null.
    return webBrowserMaker() ? webBrowserMaker()(browser) : nullptr;
}

QtFakeMainWindow* QtFactory::qtFakeMainWindow()
{
    if (!m_fakeMain)
        m_fakeMain = std::make_unique<QtFakeMainWindow>();
    return m_fakeMain.get();
}

void QtFactory::destroyQtFakeMainWindow()
{
    // onExit() runs while the Qt side still exists. A later qtFakeMainWindow() would make a fresh
    // one.
    onExit();
    m_fakeMain.reset();
}

} // namespace awUI
