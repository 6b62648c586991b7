#pragma once
// A toolkit web browser as a QWebEngineView placed in its window's panel. Paths given to
// navigate are local files. A link that asks for a new window does not open one: an http, https
// or mailto address goes to the user's browser (awWeb's installed awWebBrowser); any other
// scheme (file:, custom ones) is dropped, so a page cannot make the desktop open local files or
// launch handlers. The view keeps the frame it was made with. install() lets the Qt factory make
// these; only what shows web pages links this library.

#include "awUIQtToolkitImpl.h"
#include "awUIToolkitImpl.h"

#include <QPointer>

class QUrl;
class QWebEngineView;

namespace awUI {

class WebBrowser;

class QtWebBrowser : public ToolkitWebBrowserImpl, public QtToolkitImpl {
public:
    explicit QtWebBrowser(WebBrowser* browser);
    ~QtWebBrowser() override;

    // Registers the maker with the Qt factory.
    static void install();
    // Hands a new-window address to the user's browser when its scheme may go out; whether it
    // went.
    static bool openOutside(QUrl const& url);

    void realizeImpl() override;
    void raiseImpl() override {}
    void hideImpl() override {}
    void setFrameImpl(Rectangle const&) override {}
    void updateImpl() override {}
    void displayImpl() override {}
    void navigateImpl(awString::IString& path) override;
    QObject* qtObject() const override;
    QWebEngineView* view() const { return m_view.data(); }

private:
    WebBrowser* m_browser;
    QPointer<QWebEngineView> m_view;
};

} // namespace awUI
