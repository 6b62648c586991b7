/*
 * Fills a toolkit browser's place in its panel with a web view, or with a notice when the module
 * is absent. install() lets the Qt factory make these objects, realizeImpl() builds the widget,
 * and navigateImpl() needs that widget: a path given earlier is dropped, not kept for later.
 */
#include "awUIQtWebBrowser.h"

#include "awQtString.h"
#include "awUINativeControl.h"
#include "awUIQtFactory.h"
#include "awUIQtUtil.h"
#include "awWeb.h"

#include <QLabel>
#include <QUrl>

namespace awUI {

QtWebBrowser::QtWebBrowser(WebBrowser* browser, WebViewModuleLoad const& module) : m_browser(browser), m_module(module)
{
}

QtWebBrowser::~QtWebBrowser()
{
    // A parent widget that went first has already deleted the view; the QPointer is then null and
    // the delete does nothing.
    delete m_view.data();
}

void QtWebBrowser::install()
{
    QtFactory::setWebBrowserMaker([](WebBrowser* browser) { return new QtWebBrowser(browser); });
}

bool QtWebBrowser::openOutside(QUrl const& url)
{
    const QString scheme = url.scheme().toLower();
    // An address without a scheme is refused here too, since its scheme is empty.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
        return false;
    awWebBrowser* browser = awWeb::browser();
    if (!browser)
        return false;
    return browser->openURL(awString::CString(url.toEncoded().constData()));
}

QString QtWebBrowser::unavailableText(QString const& error)
{
    return QStringLiteral("This page cannot be shown: the program's web view could not be loaded.\n%1").arg(error);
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
    if (m_module.module) {
        m_view = m_module.module->makeView(parent, &QtWebBrowser::openOutside);
    } else {
        auto* notice = new QLabel(unavailableText(m_module.error), parent);
        notice->setWordWrap(true);
        notice->setAlignment(Qt::AlignCenter);
        notice->setMargin(12);
        notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_view = notice;
    }
    // The frame's y runs upwards: in a parent 500 high, y 100 and height 200 give a top of 500 -
    // 100 - 200 = 200.
    m_view->setGeometry(awUIQtUtil::toControlRect(m_browser->getFrame(), parent));
    // Qt keeps a child added to a visible parent hidden until it is shown; without a parent,
    // show() would open a separate window.
    if (parent)
        m_view->show();
}

void QtWebBrowser::navigateImpl(awString::IString& path)
{
    // Without the module the view is the QLabel notice, which cannot load pages.
    if (!m_view || !m_module.module)
        return;
    m_module.module->load(m_view.data(), QUrl::fromLocalFile(awQtString::fromIString(path)));
}

} // namespace awUI
