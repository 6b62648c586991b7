// Panels on a real X display (label gl): a document window that a person moves, resizes and
// minimises carries, hides and shows its docked panels; a panel over a modal panel takes clicks
// during its modal run; what the screen shows is the pane's picture.
#include "awTestDisplay.h"
#include "awUIDockAttribute.h"
#include "awUIQtPanelTestSupport.h"
#include "awUIQtUtil.h"
#include "awUIWindowDockStyle.h"
#include "awUIWindowDockTargets.h"
#include "awUIWindowPosAlg.h"
#include "ilSPMemoryImg.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cstring>

using namespace awUIQtTest;

namespace {

bool onDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

struct awUIQtOnDisplay : ::testing::Test, PanelFixture {
    awUIQtOnDisplay()
    {
        if (onDisplay()) {
            (void)QTest::qWaitForWindowExposed(&document);
            spinUntil([] { return false; }, 20);
        }
    }
    // A panel docked at the top of the document window's dock region.
    RecordingPanel* dockedPanel()
    {
        const awUI::Rectangle doc = main->getFrame();
        RecordingPanel* panel = makePanel(awUI::Rectangle(doc.x() + 50, 0, 100, 120), 10);
        panel->dockStyle()->addDockMainWnd(awUI::DockAttribute::eInside, awUI::DockAttribute::eTop);
        panel->posAlgs().add(aw::Reference<awUI::WindowPosDockAlg>(new awUI::WindowPosDockAlg).get());
        const double top = doc.y() + doc.height() - main->barHeight();
        panel->setFrame(awUI::Rectangle(doc.x() + 50, top - 120, 100, 120));
        return panel;
    }
    bool docked(awUI::Window* panel) { return main->dockedTargets()->findDockAttribute(panel) != nullptr; }
};

TEST_F(awUIQtOnDisplay, MovingOrResizingTheDocumentWindowCarriesDockedPanels)
{
    if (!onDisplay())
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    RecordingPanel* panel = dockedPanel();
    ASSERT_TRUE(docked(panel));
    EXPECT_TRUE(qtMain()->isFollowing(paneOf(panel)));
    ASSERT_TRUE(spinUntil([&] { return paneOf(panel)->isVisible(); }));
    const QRect before = paneOf(panel)->geometry();

    document.move(document.pos() + QPoint(40, 30));
    ASSERT_TRUE(spinUntil([&] { return paneOf(panel)->geometry() == before.translated(40, 30); }))
        << "panel at " << paneOf(panel)->geometry().x() << "," << paneOf(panel)->geometry().y();

    // Growing the window upwards keeps a panel docked at its top on the top edge.
    const awUI::Rectangle frameBefore = panel->getFrame();
    document.setGeometry(document.geometry().adjusted(0, -50, 0, 0));
    ASSERT_TRUE(spinUntil([&] { return panel->getFrame().y() != frameBefore.y(); }));
    EXPECT_DOUBLE_EQ(panel->getFrame().y(), frameBefore.y() + 50);
    EXPECT_TRUE(spinUntil([&] { return paneOf(panel)->geometry().y() == before.y() + 30 - 50; }));

    // Below 20 points the toolkit keeps the last frame.
    const awUI::Rectangle mainBefore = main->getFrame();
    document.setMinimumSize(1, 1);
    document.resize(19, 600);
    spinUntil([&] { return document.width() == 19; });
    spinUntil([] { return false; }, 20);
    EXPECT_EQ(main->getFrame(), mainBefore);
}

TEST_F(awUIQtOnDisplay, MinimisingHidesOnlyTheVisiblePanelsAndRestoringShowsThem)
{
    if (!onDisplay())
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    RecordingPanel* shown = dockedPanel();
    RecordingPanel* hidden = makePanel(awUI::Rectangle(300, 300, 80, 80));
    hidden->hideWindow();
    document.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(spinUntil([&] { return !shown->isVisible(); }));
    EXPECT_FALSE(paneOf(shown)->isVisible());
    document.setWindowState(Qt::WindowNoState);
    document.show();
    ASSERT_TRUE(spinUntil([&] { return shown->isVisible(); }));
    EXPECT_TRUE(paneOf(shown)->isVisible());
    EXPECT_FALSE(hidden->isVisible()) << "a panel hidden before stays hidden";
    EXPECT_FALSE(paneOf(hidden)->isVisible());
}

TEST_F(awUIQtOnDisplay, DeactivationHidesEveryPanelAndReactivationReattachesFollowers)
{
    if (!onDisplay())
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    RecordingPanel* follower = dockedPanel();
    RecordingPanel* loose = makePanel(awUI::Rectangle(300, 300, 80, 80));
    ASSERT_TRUE(spinUntil([&] { return paneOf(follower)->isVisible() && paneOf(loose)->isVisible(); }));
    qtMain()->onApplicationActive(false);
    EXPECT_FALSE(paneOf(follower)->isVisible());
    EXPECT_FALSE(paneOf(loose)->isVisible());
    qtMain()->onApplicationActive(true);
    ASSERT_TRUE(spinUntil([&] { return paneOf(follower)->isVisible() && paneOf(loose)->isVisible(); }));
    EXPECT_TRUE(qtMain()->isAttached(paneOf(follower)));
    EXPECT_FALSE(qtMain()->isAttached(paneOf(loose)));
    ASSERT_NE(paneOf(follower)->windowHandle(), nullptr);
    EXPECT_EQ(paneOf(follower)->windowHandle()->transientParent(), document.windowHandle());
}

// A tool window that held the activation closes: the document window takes it back, so the
// application stays active and its panels stay on the screen (a bare X server has no window
// manager to pass the activation on).
TEST_F(awUIQtOnDisplay, ClosingAnActiveToolWindowKeepsTheApplicationAndItsPanelsUp)
{
    if (!onDisplay())
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    RecordingPanel* panel = makePanel(awUI::Rectangle(300, 300, 80, 80));
    QWidget tool(nullptr, Qt::Tool);
    tool.setGeometry(720, 120, 200, 160);
    tool.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tool));
    tool.activateWindow();
    // The X server's answers take real time: waited for by the clock, not by turns of the loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool.isActiveWindow(); }, 5000));
    ASSERT_TRUE(paneOf(panel)->isVisible());

    awUI::QtFakeMainWindow::hideHandingBackActivation(&tool);
    EXPECT_FALSE(tool.isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return document.isActiveWindow(); }, 5000));
    // Long enough for a focus that went to no window to turn the application inactive.
    QTest::qWait(800);
    EXPECT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    EXPECT_TRUE(document.isActiveWindow());
    EXPECT_TRUE(paneOf(panel)->isVisible());
}

TEST_F(awUIQtOnDisplay, APanelOverAModalPanelTakesClicksDuringItsRun)
{
    if (!onDisplay())
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    RecordingPanel* modal = makePanel(awUI::Rectangle(200, 300, 200, 150));
    modal->setModal(true);
    RecordingPanel* child = nullptr;
    bool clicked = false;
    QTimer::singleShot(0, [&] {
        child = makePanel(awUI::Rectangle(250, 320, 80, 60), 0, modal);
        (void)QTest::qWaitForWindowExposed(paneOf(child));
        QTest::mouseClick(viewOf(child), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        clicked = true;
        modal->stopModalWindow(7);
    });
    EXPECT_EQ(modal->raiseModalWindow(), 7);
    ASSERT_TRUE(clicked);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(paneOf(child)->parentWidget(), paneOf(modal));
    EXPECT_EQ(child->calls, (std::vector<std::string>{"forward:initialPress", "forward:finalRelease"}));
}

TEST_F(awUIQtOnDisplay, TheScreenShowsThePanesPicture)
{
    if (!onDisplay())
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    RecordingPanel* panel = makePanel(awUI::Rectangle(300, 300, 120, 90), 10);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(paneOf(panel)));
    implOf(panel)->refreshImpl();
    spinUntil([] { return false; }, 20);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QImage shot = screen->grabWindow(0, paneOf(panel)->x(), paneOf(panel)->y(), 120, 90).toImage();
    ASSERT_FALSE(shot.isNull());
    if (const char* dir = std::getenv("VQ_SCREENSHOT_DIR"))
        shot.save(QString::fromUtf8(dir) + "/qt-panel.png");
    // The middle shows the picture's pixel; the picture's row 0 is the bottom row.
    awUI::Image* image = viewOf(panel)->image();
    auto const* bytes = static_cast<std::uint8_t const*>(image->memImg()->getDataPtr());
    const std::uint8_t* middle = bytes + (std::size_t(45) * image->width() + 60) * 4;
    EXPECT_EQ(shot.pixelColor(60, 44), QColor(middle[0], middle[1], middle[2]));
    EXPECT_EQ(shot.pixelColor(60, 44), QColor(200, 40, 30));
    // The outline is grey along the top edge.
    const QColor edge = shot.pixelColor(60, 0);
    EXPECT_NEAR(edge.red(), edge.green(), 12);
    EXPECT_GT(edge.red(), 100);
}

} // namespace

namespace {

TEST_F(awUIQtOnDisplay, WithoutACompositorTheCornersAreCutByAMask)
{
    if (!onDisplay())
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    RecordingPanel* panel = makePanel(awUI::Rectangle(300, 300, 120, 90), 10);
    if (awUIQtUtil::windowsCanBeTranslucent())
        GTEST_SKIP() << "a compositing manager runs here: corners are translucent, not masked";
    ASSERT_TRUE(paneOf(panel)->isMasked());
    const QRegion mask = paneOf(panel)->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(119, 89)));
    EXPECT_TRUE(mask.contains(QPoint(60, 45)));
    EXPECT_TRUE(mask.contains(QPoint(60, 0)));
    implOf(panel)->setFrameImpl(awUI::Rectangle(300, 300, 150, 90));
    EXPECT_TRUE(paneOf(panel)->mask().contains(QPoint(140, 45))) << "the mask follows the size";
}

} // namespace
