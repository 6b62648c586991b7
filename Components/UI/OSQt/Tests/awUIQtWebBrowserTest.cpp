// New-window links of the web view: which addresses reach the user's browser, and a click on
// such a link in a real page. The web view module: found where the build put it, and where it
// cannot be loaded, the reason named, also in the view's place.
#include "awTestTempFolder.h"
#include "awUINativeControl.h"
#include "awUIQtFactory.h"
#include "awUIQtWebBrowser.h"
#include "awWeb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Notes each address and claims success, so a test can tell what would have been opened without
// starting a browser.
class FakeBrowser : public awWebBrowser {
public:
    bool openURL(awString::CString const& url) override
    {
        opened.emplace_back(url.asChar());
        return true;
    }
    std::vector<std::string> opened;
};

// Makes the fake the process-wide browser for one scope. The member exists before the constructor
// body hands out its address and is still alive when the destructor withdraws it. Afterwards no
// browser is set; an earlier one is not put back.
struct InstalledBrowser {
    InstalledBrowser() { awWeb::setBrowser(&browser); }
    ~InstalledBrowser() { awWeb::setBrowser(nullptr); }
    FakeBrowser browser;
};

// Only http, https and mailto pass, whatever the case of the scheme. The return value and the
// record are both checked, so an address that is refused but still handed on would fail.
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
    // Even a web address reports failure when there is no browser to take it.
    awWeb::setBrowser(nullptr);
    EXPECT_FALSE(awUI::QtWebBrowser::openOutside(QUrl("http://example.invalid/")));
}

// The view is made by realizing, not by the factory call, so navigating before that must leave it
// null. The test deletes the object it was given.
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

TEST(awUIQtWebBrowser, TheBuiltModuleIsFound)
{
    awUI::WebViewModuleLoad const& loaded = awUI::WebViewModules::loaded();
    EXPECT_NE(loaded.module, nullptr) << loaded.error.toStdString();
    EXPECT_TRUE(loaded.error.isEmpty()) << loaded.error.toStdString();
    // Comparing addresses, not contents, shows that a second call returns the stored outcome and
    // does not load again.
    EXPECT_EQ(&awUI::WebViewModules::loaded(), &loaded) << "loaded once";
}

TEST(awUIQtWebBrowser, AModuleThatCannotBeLoadedIsNamedWithWhy)
{
    awTest::TempFolder folder("vqWebModule");
    const QString dir = QString::fromStdString(folder.path());
    // The temporary stream closes at the end of this statement, so the text is on disk before any
    // load tries the file.
    std::ofstream(folder / "vqwebview.so") << "not a shared library";
    // A library that loads but is not the module.
    const QString qtCore = QLibraryInfo::path(QLibraryInfo::LibrariesPath) + "/libQt6Core.so.6";
    // The last candidate is taken as the module the build made; the final check of this test needs
    // it to load.
    const QString built = awUI::WebViewModules::candidates().last();
    // Each entry of says is a fragment the error must contain; the full text is not compared. A
    // missing file lets the search go on to the next path, as the last check shows, but a file
    // that exists and fails to load ends it, even with the working module next in the list.
    struct Case {
        char const* name;
        QStringList paths;
        QStringList says;
    } const cases[] = {
        {"no file", {dir + "/missing/vqwebview.so"}, {"vqwebview.so was not found", dir + "/missing/vqwebview.so"}},
        // A bare name would be looked for along the library search path: it is never tried.
        {"a bare name", {"vqwebview.so", "libQt6Core.so.6"}, {"was not found"}},
        {"nowhere", {}, {"looked for nowhere"}},
        {"not a library", {dir + "/vqwebview.so"}, {dir + "/vqwebview.so"}},
        // A damaged file where the module should be is reported, not passed over for another.
        {"not a library, then the module", {dir + "/vqwebview.so", built}, {dir + "/vqwebview.so"}},
        {"no entry", {qtCore}, {qtCore + " is not the web view module"}},
    };
    // If this library were absent, the last case would meet a missing file instead of a library
    // without the module's entry.
    ASSERT_TRUE(QFileInfo::exists(qtCore)) << qtCore.toStdString();
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        const awUI::WebViewModuleLoad outcome = awUI::WebViewModules::load(c.paths);
        EXPECT_EQ(outcome.module, nullptr);
        for (QString const& part : c.says)
            EXPECT_TRUE(outcome.error.contains(part)) << part.toStdString() << " in " << outcome.error.toStdString();
    }
    // The module itself, from the same kind of list.
    EXPECT_NE(awUI::WebViewModules::load({dir + "/missing/vqwebview.so", built}).module, nullptr);
}

TEST(awUIQtWebBrowser, WithoutTheModuleTheViewsPlaceSaysWhy)
{
    const QString missing = QStringLiteral("/nonexistent/vqwebview.so");
    aw::Reference<awUI::WebBrowser> control(new awUI::WebBrowser("Test.web", nullptr));
    control->setFrame(awUI::Rectangle(10, 20, 400, 300));
    // The failed load is passed in directly, so the working module the factory would use stays out
    // of the way.
    awUI::QtWebBrowser impl(control.get(), awUI::WebViewModules::load({missing}));
    EXPECT_FALSE(impl.showsPages());
    impl.realizeImpl();
    auto* notice = qobject_cast<QLabel*>(impl.view());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(impl.qtObject(), notice);
    EXPECT_TRUE(notice->text().startsWith("This page cannot be shown")) << notice->text().toStdString();
    EXPECT_TRUE(notice->text().contains(missing)) << notice->text().toStdString();
    // The notice takes the size of the control's frame, as the page would have.
    EXPECT_EQ(notice->size(), QSize(400, 300));
    awString::IString path(L"/nonexistent/page.html");
    impl.navigateImpl(path); // nothing to load into: no crash
    EXPECT_EQ(impl.view(), notice);
}

// Runs the event loop until done() or the time runs out; a page load has no fixed length.
template <class Done>
bool waitFor(Done done, int ms)
{
    // Time is checked only between turns, so one long turn can overrun the limit. The condition is
    // asked once more at the end, so success during the last turn still counts.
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
    // Either variable lifts the refusal. Any text in the first one counts, even "0", while the
    // second must contain the --no-sandbox flag.
    return !(off && *off) && !(flags && std::strstr(flags, "--no-sandbox"));
}

TEST(awUIQtWebBrowser, ClickedNewWindowLinksReachTheBrowserOnlyForWebAddresses)
{
    // This has to come before anything starts the engine: the process would end there, taking the
    // remaining tests with it.
    if (engineRefusesToStart())
        GTEST_SKIP() << "the web engine cannot start as root with its sandbox on; CI=1 turns the sandbox off";
    InstalledBrowser installed;
    aw::Reference<awUI::WebBrowser> control(new awUI::WebBrowser("Test.web", nullptr));
    control->setFrame(awUI::Rectangle(0, 0, 400, 300));
    auto* impl = dynamic_cast<awUI::QtWebBrowser*>(awUI::QtFactory::getInstance()->realizeWebBrowser(control.get()));
    ASSERT_NE(impl, nullptr);
    impl->realizeImpl();
    QWebEngineView* view = qobject_cast<QWebEngineView*>(impl->view());
    ASSERT_NE(view, nullptr);
    view->show();
    // loadFinished also arrives for a failed load, so arrival and success are kept apart.
    bool loaded = false, ok = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&](bool success) {
        loaded = true;
        ok = success;
    });
    // With no margin and two blocks 100 pixels high, the web link covers y 0 to 99 and the file
    // link 100 to 199, so clicks at 50 and 150 land in the middle of each.
    view->setHtml(
        "<html><body style='margin:0'>"
        "<a id='web' href='http://example.invalid/news' target='_blank' style='display:block;height:100px'>web</a>"
        "<a id='file' href='file:///etc/hostname' target='_blank' style='display:block;height:100px'>file</a>"
        "</body></html>");
    if (!waitFor([&] { return loaded; }, 20000) || !ok) {
        delete impl;
        GTEST_SKIP() << "the web engine did not start here (as root it needs CI set, which turns its sandbox off)";
    }
    // The web view takes its input through a child widget set as its focus proxy; a click sent to
    // the view itself would not reach the page.
    QWidget* input = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(20, 50));
    EXPECT_TRUE(waitFor([&] { return !installed.browser.opened.empty(); }, 10000));
    QTest::mouseClick(input, Qt::LeftButton, Qt::NoModifier, QPoint(20, 150));
    // Nothing signals that a link was refused, so the test gives the file address half a second to
    // turn up wrongly.
    waitFor([] { return false; }, 500);
    EXPECT_EQ(installed.browser.opened, (std::vector<std::string>{"http://example.invalid/news"}));
    // setHtml loads the page as a data address; another scheme would mean a click had navigated
    // the view itself.
    EXPECT_EQ(view->url().scheme(), QString("data")) << "the view stays on its page";
    delete impl;
}

} // namespace
