// The notice pane on the recording toolkit: its item tree with the places and pictures the pane
// is drawn from, the web view placed over the page's region, the frame centred on the work area,
// the page it loads (the "_hd" one at scale 2), its close button's looks and the modal run the
// close button ends.

#include "TpNotificationDownload.h"
#include "TpNotificationPane.h"
#include "TpOnlineTestFixture.h"
#include "TpPaneGenericItemRep.h"
#include "TpPaneMgr.h"
#include "TpPaneTestSupport.h"
#include "TpPaneUtil.h"
#include "awThreadMutex.h"
#include "awUINativeControl.h"
#include "awUIToolkitImpl.h"

#include <gtest/gtest.h>

using namespace TpOnlineTest;

namespace TpNotificationPaneTestSupport {

class TpNotificationPaneTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        // The work area of the document window's screen: 1920 x 1200 at the origin.
        m_world.main.provideToolkitImpl(m_world.factory.realizePanelWindow(nullptr));
        m_world.keepImpl(m_world.main);
        TpNotificationInfo::instance().link() = wide(m_folder / "Notification/12/spring.html");
    }
    void TearDown() override
    {
        TpNotificationPaneController::instance().setPane(nullptr);
        TpPaneMgr::instance()->closeAllPanes();
        Fixture::TearDown();
    }
    TpNotificationPane* realizedPane()
    {
        TpNotificationPane* pane = TpPaneMgr::instance()->notificationPane();
        m_world.realize(*pane);
        return pane;
    }

    TpRecordingResources m_resources;
    PaneWorld m_world;
};

std::string noticeRepName(awUI::WindowLayoutItem* item)
{
    auto* rep = item ? TpPaneGenericItemRep::asMe(item->itemRep()) : nullptr;
    return rep ? narrow(rep->getImagesName()[0]) : std::string();
}

} // namespace TpNotificationPaneTestSupport

using namespace TpNotificationPaneTestSupport;

TEST_F(TpNotificationPaneTest, TheItemTreePlacesShadowsTitleAndPage)
{
    TpNotificationPane* pane = realizedPane();
    ASSERT_TRUE(pane->isRealized());
    EXPECT_EQ(pane->controller(), &TpNotificationPaneController::instance());
    EXPECT_EQ(TpNotificationPaneController::instance().pane(), pane);
    // Regions in the window (points, y up) and the picture each shows.
    const struct {
        const char* name;
        double x, y, w, h;
        const char* picture;
    } items[] = {
        {"MyRoot", 0, 0, 636, 656, ""},
        {"LeftShadow", 0, 0, 14, 656, "notification_border_left.png"},
        {"MiddleRootArea", 14, 0, 608, 656, ""},
        {"RightShadow", 622, 0, 14, 656, "notification_border_right.png"},
        {"TopShadow", 14, 642, 608, 14, "notification_border_top.png"},
        {"Background", 14, 14, 608, 628, ""},
        {"BottomShadow", 14, 0, 608, 14, "notification_border_bottom.png"},
        {"NotificationPane.Title", 14, 622, 608, 20, "gallery_title_bg.png"},
        {"WebBrowserContainer", 14, 14, 608, 608, ""},
        {"Pane.closeButton", 21, 625, 13, 13, "pane_close.png"},
    };
    for (const auto& want : items) {
        SCOPED_TRACE(want.name);
        awUI::Rectangle region;
        awUI::WindowLayoutItem* item = TpPaneUtil::itemRegion(pane, want.name, region);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(region, awUI::Rectangle(want.x, want.y, want.w, want.h));
        if (std::string(want.name) != "Pane.closeButton") {
            EXPECT_EQ(noticeRepName(item), want.picture);
        }
    }
    // The title is the tiled, hit-testable move grip; the shadows take no hits.
    EXPECT_TRUE(pane->isMoveGrip(pane->title()));
    EXPECT_TRUE(pane->title()->isHitable());
    EXPECT_TRUE(TpPaneGenericItemRep::asMe(pane->title()->itemRep())->isTiledImage());
    EXPECT_EQ(pane->hit(awLinear::Point2(300, 630)), pane->title());
    EXPECT_EQ(pane->hit(awLinear::Point2(5, 300)), nullptr);
    // The web view is made over the page's region, centred frame, square corners, no background.
    ASSERT_NE(pane->webBrowser(), nullptr);
    EXPECT_EQ(narrow(awString::IString(pane->webBrowser()->name().asChar(), awString::eUTF8)), "WebBrowser");
    EXPECT_EQ(pane->webBrowser()->getFrame(), awUI::Rectangle(14, 14, 608, 608));
    EXPECT_TRUE(pane->webBrowser()->realized());
    EXPECT_EQ(pane->getFrame(), awUI::Rectangle(642, 272, 636, 656));
    for (int radius : pane->wndStyle()->cornerRadius)
        EXPECT_EQ(radius, 0);
    EXPECT_EQ(pane->backgroundColor(), nullptr);
    EXPECT_EQ(pane->rootLayout()->itemRep()->color(), nullptr);
}

TEST_F(TpNotificationPaneTest, ThePageAndItsHighResolutionPage)
{
    TpNotificationPaneController::instance().setPane(TpNotificationPane::sModalShow());
    TpNotificationPane* pane = realizedPane();
    const std::string page = m_folder / "Notification/12/spring.html";
    pane->afterShown();
    EXPECT_EQ(narrow(pane->navigatedPath()), page);
    // Moved to a scale-2 screen the pane loads the high-resolution page, and back again.
    pane->setScaleFactor(2.0f);
    EXPECT_EQ(narrow(pane->navigatedPath()), m_folder / "Notification/12/spring_hd.html");
    pane->setScaleFactor(1.0f);
    EXPECT_EQ(narrow(pane->navigatedPath()), page);
}

TEST_F(TpNotificationPaneTest, TheCloseButtonLightsUpAndEndsTheModalRun)
{
    TpNotificationPaneController::instance().setPane(TpNotificationPane::sModalShow());
    awThread::Mutex mutex;
    TpNotificationPaneController::instance().setMutex(&mutex);
    // The modal run (the recording toolkit answers at once with 0).
    EXPECT_EQ(TpNotificationPaneController::instance().showModal(), 0);
    EXPECT_EQ(m_world.factory.count("WindowImpl.raiseModalImpl"), 1);
    TpNotificationPane* pane = TpPaneMgr::instance()->notificationPane();
    m_world.keepImpl(*pane);
    ASSERT_TRUE(pane->isRealized());
    awUI::WindowLayoutItem* close = pane->closeButton();
    ASSERT_NE(close, nullptr);
    using State = awUI::WindowLayoutItemRep::EState;
    const awLinear::Point2 onClose(27, 631), onPage(300, 300);
    ASSERT_EQ(pane->hit(onClose), close);
    awUI::MouseEvent over = move(onClose);
    pane->onMouseEvent(over);
    EXPECT_EQ(close->itemRep()->state(), State::eOver);
    awUI::MouseEvent away = move(onPage);
    pane->onMouseEvent(away);
    EXPECT_EQ(close->itemRep()->state(), State::eNormal);
    pane->onMouseEvent(over);
    pane->onLeave();
    EXPECT_EQ(close->itemRep()->state(), State::eNormal);
    EXPECT_EQ(pane->hoveredItem(), nullptr);
    // A press on the close button ends the run with 0.
    pane->onMouseEvent(over);
    awUI::MouseEvent down = press(onClose, awLinear::Point2(669, 903));
    pane->onMouseEvent(down);
    EXPECT_EQ(m_world.factory.count("WindowImpl.stopModalImpl"), 1);
    EXPECT_EQ(close->itemRep()->state(), State::eNormal);
}

TEST_F(TpNotificationPaneTest, APressOnTheTitleDragsThePane)
{
    TpNotificationPane* pane = realizedPane();
    const awUI::Rectangle before = pane->getFrame();
    // Screen points of the pane's local points (both y up, the pane's origin at its frame's).
    const awLinear::Point2 grip(300, 630);
    const awLinear::Point2 at(before.x() + grip.x, before.y() + grip.y), to(at.x + 30, at.y - 20);
    awUI::MouseEvent over = move(grip, at);
    pane->onMouseEvent(over);
    awUI::MouseEvent down = press(grip, at);
    pane->onMouseEvent(down);
    awUI::MouseEvent step = drag(grip, to);
    pane->onMouseEvent(step);
    awUI::MouseEvent up = release(grip, to);
    pane->onMouseEvent(up);
    EXPECT_EQ(pane->getFrame(), awUI::Rectangle(before.x() + 30, before.y() - 20, 636, 656));
    EXPECT_EQ(m_world.factory.count("WindowImpl.stopModalImpl"), 0);
}
