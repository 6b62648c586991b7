#include "awUIQtWebBrowser.h"

#include "awQtString.h"
#include "awUINativeControl.h"
#include "awUIQtFactory.h"
#include "awUIQtUtil.h"
#include "awWeb.h"

#include <QWebEnginePage>
#include <QWebEngineView>

namespace awUI {

namespace {

// The page of a window a link asked for: it never shows; its first navigation goes outside.
class NewWindowCatcher : public QWebEnginePage {
public:
    explicit NewWindowCatcher(QObject* parent) : QWebEnginePage(parent) {}

protected:
    bool acceptNavigationRequest(QUrl const& url, NavigationType, bool) override
    {
        QtWebBrowser::openOutside(url);
        deleteLater();
        return false;
    }
};

class BrowserPage : public QWebEnginePage {
public:
    explicit BrowserPage(QObject* parent) : QWebEnginePage(parent) {}

protected:
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(this); }
};

} // namespace

QtWebBrowser::QtWebBrowser(WebBrowser* browser) : m_browser(browser) {}

QtWebBrowser::~QtWebBrowser()
{
    delete m_view.data();
}

void QtWebBrowser::install()
{
    QtFactory::setWebBrowserMaker([](WebBrowser* browser) { return new QtWebBrowser(browser); });
}

bool QtWebBrowser::openOutside(QUrl const& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return false;
    awWebBrowser* browser = awWeb::browser();
    if (!browser)
        return false;
    return browser->openURL(awString::CString(url.toEncoded().constData()));
}

QObject* QtWebBrowser::qtObject() const
{
    return m_view.data();
}

void QtWebBrowser::realizeImpl()
{
    if (m_view || !m_browser)
        return;
    QWidget* parent = qtWidgetOf(m_browser->parentWnd());
    m_view = new QWebEngineView(parent);
    m_view->setPage(new BrowserPage(m_view));
    m_view->setGeometry(awUIQtUtil::toControlRect(m_browser->getFrame(), parent));
    if (parent)
        m_view->show();
}

void QtWebBrowser::navigateImpl(awString::IString& path)
{
    if (!m_view)
        return;
    m_view->load(QUrl::fromLocalFile(awQtString::fromIString(path)));
}

} // namespace awUI
