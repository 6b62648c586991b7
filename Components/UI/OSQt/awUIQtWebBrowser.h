#pragma once
// A toolkit web browser placed in its window's panel: a web view from the web view module
// (awUIQtWebViewModule.h), loaded on the first realize. Paths given to navigate are local files.
// A link that asks for a new window does not open one: an http, https or mailto address goes to
// the user's browser (awWeb's installed awWebBrowser); any other scheme (file:, custom ones) is
// dropped, so a page cannot make the desktop open local files or launch handlers. Without the
// module the view's place shows why no page can be shown there. The view keeps the frame it was
// made with. install() lets the Qt factory make these.

#include "awUIQtToolkitImpl.h"
#include "awUIQtWebViewModule.h"
#include "awUIToolkitImpl.h"

#include <QPointer>

class QUrl;
class QWidget;

namespace awUI {

class WebBrowser;

class QtWebBrowser : public ToolkitWebBrowserImpl, public QtToolkitImpl {
public:
    // The views come from module's module; without one its error is what the view's place says.
    explicit QtWebBrowser(WebBrowser* browser, WebViewModuleLoad const& module = WebViewModules::loaded());
    ~QtWebBrowser() override;

    // Registers the maker with the Qt factory.
    static void install();
    // Hands a new-window address to the user's browser when its scheme may go out; whether it
    // went.
    static bool openOutside(QUrl const& url);
    // What the view's place says when the module could not be loaded.
    static QString unavailableText(QString const& error);

    void realizeImpl() override;
    void raiseImpl() override {}
    void hideImpl() override {}
    void setFrameImpl(Rectangle const&) override {}
    void updateImpl() override {}
    void displayImpl() override {}
    void navigateImpl(awString::IString& path) override;
    QObject* qtObject() const override;
    // The web view once realized (a QWebEngineView), or the notice shown in its place without
    // the module; null before.
    QWidget* view() const { return m_view.data(); }
    // Whether the view shows pages (the module was there).
    bool showsPages() const { return m_module.module != nullptr; }

private:
    WebBrowser* m_browser;
    WebViewModuleLoad m_module;
    QPointer<QWidget> m_view;
};

} // namespace awUI
