// The notice pane in a Qt panel: shown modally by the controller, its web view loads the stored
// page over the page's region, and a click on its close button ends the run with 0. On a real
// display the pane's shadows, title and close button are looked at on a screenshot.

// The web browser header leaves its view class incomplete.
#include <QWebEngineView>

#include "TpNotificationPane.h"
#include "TpNotificationPanePictures.h"
#include "TpOnlineTestFixture.h"
#include "TpPaneMgr.h"
#include "TpPanePictures.h"
#include "TpQtOnlineDialogs.h"
#include "awFolderResourceManager.h"
#include "awTestDisplay.h"
#include "awThreadMutex.h"
#include "awUIImage.h"
#include "awUINativeControl.h"
#include "ilSPMemoryImg.h"
#include "awUIQtFactory.h"
#include "awUIQtFakeMainWindow.h"
#include "awUIQtPanelWindow.h"
#include "awUIQtPaneView.h"
#include "awUIQtWebBrowser.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

using namespace TpOnlineTest;

namespace TpQtNoticePaneTestSupport {

class TpQtNoticePaneFixture : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        if (!awUI::Factory::getInstance())
            m_factory = std::make_unique<awUI::QtFactory>();
        ASSERT_NE(awUI::QtFactory::getInstance(), nullptr);
        m_document.setGeometry(100, 100, 600, 400);
        m_document.show();
        awUI::QtFactory::getInstance()->setFakeMainWindow(m_main.get());
        awUI::QtFakeMainWindow::instance()->init(&m_document);
        // The pictures as the build writes them beside the program.
        const std::string pictures = m_folder / "resources";
        std::filesystem::create_directories(pictures);
        ASSERT_FALSE(TpNotificationPanePictures::writeAll(wide(pictures)).failed());
        ASSERT_FALSE(TpPanePictures::writeAll(wide(pictures)).failed());
        m_resources = std::make_unique<awFolderResourceManager>(wide(pictures));
        awResourceManager::installPlatformManager(m_resources.get());
        awResourceManager::_theOne = nullptr;
        awResourceManager::makeMeTheOne();
        m_page = m_folder / "Notification/12/welcome.html";
        std::filesystem::create_directories(std::filesystem::path(m_page).parent_path());
        std::ofstream(m_page) << "<html><head><title>Welcome page</title></head>"
                                 "<body style=\"background:#3070c0\"><h1>Welcome</h1></body></html>";
        TpNotificationInfo::instance().link() = wide(m_page);
        m_show = TpQtOnlineDialogs::notificationPane();
        TpNotificationPaneController::instance().setPane(m_show);
    }
    void TearDown() override
    {
        TpNotificationPaneController::instance().setPane(nullptr);
        TpPaneMgr::instance()->closeAllPanes();
        awUI::QtFactory::getInstance()->destroyQtFakeMainWindow();
        awResourceManager::installPlatformManager(nullptr);
        awResourceManager::_theOne = nullptr;
        m_resources.reset();
        m_factory.reset();
        Fixture::TearDown();
    }
    // Shows the pane modally; act runs every 30 ms while it shows, until it answers true (then
    // the close button is clicked). The modal result.
    int showPane(const std::function<bool(TpNotificationPane*, QWidget*)>& act)
    {
        QTimer timer;
        timer.setInterval(30);
        bool clicked = false;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            TpNotificationPane* pane = TpPaneMgr::instance()->notificationPane();
            QWidget* widget = awUI::qtWidgetOf(pane);
            if (clicked || !widget || !widget->isVisible() || !act(pane, widget))
                return;
            clicked = true;
            // The close button at 7, 3 in the title, 13 x 13: its middle, y down in the widget.
            auto* impl = dynamic_cast<awUI::QtPanelWindow*>(pane->getToolkitImpl());
            QWidget* view = impl && impl->pane() ? impl->pane()->paneView() : widget;
            const QPoint middle = view->mapFrom(widget, QPoint(14 + 7 + 6, 14 + 3 + 6));
            QTest::mouseMove(view, middle);
            QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, middle);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, middle);
        });
        timer.start();
        return TpNotificationPaneController::instance().showModal();
    }
    static QWebEngineView* webView(TpNotificationPane* pane)
    {
        auto* impl = dynamic_cast<awUI::QtWebBrowser*>(pane->webBrowser()->getToolkitImpl());
        return impl ? impl->view() : nullptr;
    }

    std::unique_ptr<awUI::QtFactory> m_factory;
    QWidget m_document;
    aw::Reference<awUI::FakeMainWindow> m_main{new awUI::FakeMainWindow};
    std::unique_ptr<awFolderResourceManager> m_resources;
    TpNotificationPaneController::Pane* m_show = nullptr;
    std::string m_page;
};

} // namespace TpQtNoticePaneTestSupport

using namespace TpQtNoticePaneTestSupport;

using TpQtNoticePane = TpQtNoticePaneFixture;
using TpQtNoticePaneWindows = TpQtNoticePaneFixture;

TEST_F(TpQtNoticePane, ShowsTheStoredPageUntilItsCloseButtonIsPressed)
{
    if (!m_show)
        GTEST_SKIP() << "built without Qt WebEngine: no notice pane";
    awThread::Mutex mutex;
    TpNotificationPaneController::instance().setMutex(&mutex);
    QSize size;
    QRect page;
    QString title;
    int ticks = 0;
    const int result = showPane([&](TpNotificationPane* pane, QWidget* widget) {
        size = widget->size();
        QWebEngineView* view = webView(pane);
        if (!view)
            return ++ticks > 500;
        page = view->geometry();
        // The page's title arrives once the view has loaded it (at most about 15 s).
        title = view->title();
        return title == QStringLiteral("Welcome page") || ++ticks > 500;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(size, QSize(636, 656));
    // Below the top shadow and the title, between the side shadows.
    EXPECT_EQ(page, QRect(14, 34, 608, 608));
    EXPECT_EQ(title.toStdString(), "Welcome page");
    TpNotificationPane* pane = TpPaneMgr::instance()->notificationPane();
    EXPECT_EQ(narrow(pane->navigatedPath()), m_page);
    EXPECT_FALSE(pane->isVisible());
}

TEST_F(TpQtNoticePaneWindows, ThePaneOnAScreen)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    if (!m_show)
        GTEST_SKIP() << "built without Qt WebEngine: no notice pane";
    QImage shot;
    QRect frame;
    int outerAlpha = -1, innerAlpha = -1;
    int ticks = 0, titled = 0;
    const int result = showPane([&](TpNotificationPane* pane, QWidget* widget) {
        QWebEngineView* view = webView(pane);
        if (++ticks < 500 && (!view || view->title() != QStringLiteral("Welcome page")))
            return false;
        // The page is painted some time after its title comes: on a loaded machine that is
        // seconds, so the screen is read every tenth tick until the page's blue shows (or 10 s).
        if (titled == 0)
            titled = ticks;
        if (ticks % 10 != 0)
            return false;
        frame = widget->frameGeometry();
        // The pane's picture (bottom row first), before the screen composes it.
        auto* impl = dynamic_cast<awUI::QtPanelWindow*>(pane->getToolkitImpl());
        if (awUI::Image* image = impl && impl->pane() && impl->pane()->paneView() ? impl->pane()->paneView()->image() : nullptr) {
            auto const* bytes = static_cast<std::uint8_t const*>(image->memImg()->getDataPtr());
            const int w = image->width(), y = image->height() / 2;
            outerAlpha = bytes[(std::size_t(y) * w + 1) * 4 + 3];
            innerAlpha = bytes[(std::size_t(y) * w + 12 * w / TpNotificationPane::kWidth) * 4 + 3];
        }
        shot = QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage();
        const QColor page = shot.isNull() ? QColor() : shot.pixelColor(300, 400);
        return page.blue() > page.red() + 60 || ticks > titled + 330;
    });
    EXPECT_EQ(result, 0);
    ASSERT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("VQ_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/notice-pane.png");
    // Centred on the screen's work area.
    const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(frame.center().x(), work.center().x(), 2);
    EXPECT_NEAR(frame.center().y(), work.center().y(), 2);
    // The title bar: the drawn dark band; the close button: its light grey disc.
    const QColor titleBand = shot.pixelColor(300, 14 + 12);
    EXPECT_LT(titleBand.red(), 110);
    EXPECT_NEAR(titleBand.red(), titleBand.blue(), 12);
    const QColor closeDisc = shot.pixelColor(14 + 7 + 2, 14 + 3 + 6);
    EXPECT_GT(closeDisc.red(), 120);
    // The page's blue below the title.
    const QColor body = shot.pixelColor(300, 400);
    EXPECT_GT(body.blue(), body.red() + 60);
    // The left shadow thickens towards the page (without a compositor the screen shows the
    // see-through parts black, so it is read from the pane's picture).
    EXPECT_GE(outerAlpha, 0);
    EXPECT_LT(outerAlpha, innerAlpha);
    EXPECT_GT(innerAlpha, 60);
}
