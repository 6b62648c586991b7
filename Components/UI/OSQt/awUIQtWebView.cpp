// The web view module (vqwebview.so): the only code that links the web engine. The program loads
// it on first use through awUIQtWebViewModule.h; a link that asks for a new window never gets one
// here: its address goes to the handler the program gave.

#include "awUIQtWebViewModule.h"

#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// The page of a window a link asked for: it never shows; its first navigation goes outside.
class NewWindowCatcher : public QWebEnginePage {
public:
    NewWindowCatcher(QObject* parent, awUI::WebViewModule::OpenOutside openOutside)
        : QWebEnginePage(parent), m_openOutside(openOutside)
    {
    }

protected:
    bool acceptNavigationRequest(QUrl const& url, NavigationType, bool) override
    {
        if (m_openOutside)
            (void)m_openOutside(url);
        deleteLater();
        return false;
    }

private:
    awUI::WebViewModule::OpenOutside m_openOutside;
};

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QObject* parent, awUI::WebViewModule::OpenOutside openOutside)
        : QWebEnginePage(parent), m_openOutside(openOutside)
    {
    }

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(this, m_openOutside); }

private:
    awUI::WebViewModule::OpenOutside m_openOutside;
};

class EngineViews final : public awUI::WebViewModule {
public:
    QWidget* makeView(QWidget* parent, OpenOutside openOutside) override
    {
        auto* view = new QWebEngineView(parent);
        view->setPage(new BrowserPage(view, openOutside));
        return view;
    }
    void load(QWidget* view, QUrl const& url) override
    {
        if (auto* engineView = qobject_cast<QWebEngineView*>(view))
            engineView->load(url);
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) awUI::WebViewModule* vqWebViewModule()
{
    static EngineViews views;
    return &views;
}
