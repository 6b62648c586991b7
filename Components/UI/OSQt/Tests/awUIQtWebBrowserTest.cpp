// New-window links of the web view: which addresses reach the user's browser, and a click on
// such a link in a real page.
#include "awUINativeControl.h"
#include "awUIQtFactory.h"
#include "awUIQtWebBrowser.h"
#include "awWeb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class FakeBrowser : public awWebBrowser {
public:
    bool openURL(awString::CString const& url) override
    {
        opened.emplace_back(url.asChar());
        return true;
    }
    std::vector<std::string> opened;
};

struct InstalledBrowser {
    InstalledBrowser() { awWeb::setBrowser(&browser); }
    ~InstalledBrowser() { awWeb::setBrowser(nullptr); }
    FakeBrowser browser;
};

TEST(awUIQtWebBrowser, OnlyWebAndMailAddressesGoOutside)
{
    InstalledBrowser installed;
    struct Case {
        char const* url;
        bool out;
    } const cases[] = {
        {"http://example.invalid/a", true},  {"https://example.invalid/b?c=d", true}, {"mailto:someone@example.invalid", true},
        {"HTTPS://example.invalid/", true},  {"file:///etc/passwd", false},           {"vq-app:do-something", false},
        {"javascript:alert(1)", false},      {"ftp://example.invalid/", false},
    };
    for (Case const& c : cases) {
        installed.browser.opened.clear();
        EXPECT_EQ(awUI::QtWebBrowser::openOutside(QUrl(QString::fromUtf8(c.url))), c.out) << c.url;
        EXPECT_EQ(installed.browser.opened.size(), c.out ? 1u : 0u) << c.url;
    }
    awWeb::setBrowser(nullptr);
    EXPECT_FALSE(awUI::QtWebBrowser::openOutside(QUrl("http://example.invalid/")));
}

TEST(awUIQtWebBrowser, TheFactoryMakesWebViews)
{
    aw::Reference<awUI::WebBrowser> control(new awUI::WebBrowser("Test.web", nullptr));
    auto* impl = dynamic_cast<awUI::QtWebBrowser*>(awUI::QtFactory::getInstance()->realizeWebBrowser(control.get()));
    ASSERT_NE(impl, nullptr);
    awString::IString path(L"/nonexistent");
    impl->navigateImpl(path); // before realizing: nothing
    EXPECT_EQ(impl->view(), nullptr);
    delete impl;
}

// Runs the event loop until done() or the time runs out; a page load has no fixed length.
template <class Done>
bool waitFor(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Chromium ends the whole process when it is started as root with its sandbox on.
bool engineRefusesToStart()
{
    if (::getuid() != 0)
        return false;
    char const* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
    char const* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    return !(off && *off) && !(flags && std::strstr(flags, "--no-sandbox"));
}

TEST(awUIQtWebBrowser, ClickedNewWindowLinksReachTheBrowserOnlyForWebAddresses)
{
    if (engineRefusesToStart())
        GTEST_SKIP() << "the web engine cannot start as root with its sandbox on; CI=1 turns the sandbox off";
    InstalledBrowser installed;
    aw::Reference<awUI::WebBrowser> control(new awUI::WebBrowser("Test.web", nullptr));
    control->setFrame(awUI::Rectangle(0, 0, 400, 300));
    auto* impl = dynamic_cast<awUI::QtWebBrowser*>(awUI::QtFactory::getInstance()->realizeWebBrowser(control.get()));
    ASSERT_NE(impl, nullptr);
    impl->realizeImpl();
    QWebEngineView* view = impl->view();
    ASSERT_NE(view, nullptr);
    view->show();
    bool loaded = false, ok = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool success) {
        loaded = true;
        ok = success;
    });
    view->setHtml(
        "<html><body style='margin:0'>"
        "<a id='web' href='http://example.invalid/news' target='_blank' style='display:block;height:100px'>web</a>"
        "<a id='file' href='file:///etc/hostname' target='_blank' style='display:block;height:100px'>file</a>"
        "</body></html>");
    if (!waitFor([&] { return loaded; }, 20000) || !ok) {
        delete impl;
        GTEST_SKIP() << "the web engine did not start here (as root it needs CI set, which turns its sandbox off)";
    }
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(20, 50));
    EXPECT_TRUE(waitFor([&] { return !installed.browser.opened.empty(); }, 10000));
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(20, 150));
    waitFor([] { return false; }, 500);
    EXPECT_EQ(installed.browser.opened, (std::vector<std::string>{"http://example.invalid/news"}));
    EXPECT_EQ(view->url().scheme(), QString("data")) << "the view stays on its page";
    delete impl;
}

} // namespace
