#include "TpQtOnlineDialogs.h"

#include "TpAutoUpdate.h"
#include "TpOnlineTestFixture.h"
#include "awTestDisplay.h"
#include "awTestLoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <fstream>
#include <functional>

using namespace TpOnlineTest;

namespace TpQtOnlineTestSupport {

// A clock that runs twenty times as fast: the dialog's five seconds pass in a quarter of one.
QElapsedTimer s_qtOnlineClock;
double fastClock() { return s_qtOnlineClock.elapsed() / 50.0; }


class TpQtOnlineFixture : public Fixture {
public:
    void setLinksFor(const std::string& feed) { setLinks({{"update feed", feed}}); }
    void whileShownFor(std::function<void(QDialog*)> act) { whileShown(std::move(act)); }
    void stopTimers() { TearDownTimers(); }
    RecordingBrowser& browser() { return m_browser; }
    RecordingAlerts& alerts() { return m_alerts; }

protected:
    void SetUp() override
    {
        Fixture::SetUp();
        TpQtOnlineDialogs::install();
        s_qtOnlineClock.start();
        TpAutoUpdateProgressController::sSetClock(fastClock);
    }
    void TearDown() override
    {
        TearDownTimers();
        TpLocaleLanguageManager::install(nullptr);
        Fixture::TearDown();
    }
    // Calls act with every dialog that shows, a person's hand on the running window.
    void whileShown(std::function<void(QDialog*)> act)
    {
        auto* timer = new QTimer(qApp);
        timer->setInterval(30);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            if (QDialog* dialog = TpQtOnlineDialogs::shownDialog(); dialog && dialog->isVisible())
                act(dialog);
            (void)timer;
        });
        timer->start();
        m_timers.push_back(timer);
    }
    void TearDownTimers()
    {
        for (QTimer* timer : m_timers)
            delete timer;
        m_timers.clear();
    }

    std::vector<QTimer*> m_timers;
};

// The whole on-demand check with the windows: the progress dialog, then the notice, whose
// Download button opens the page. The notice is saved as a picture to look at.
void runCheckThroughTheWindows(TpQtOnlineFixture& test, RecordingBrowser& browser, const std::string& picture)
{
    awTest::LoopbackHttpServer server;
    server.setBody("/feed.xml", "<update><version product=\"VelloquineTenzic\"><mac value=\"6.3\" display=\"6.3 \xe2\x80\x94 \xc3\x89t\xc3\xa9\">"
                                "<downloadPageURL value=\"http://127.0.0.1/get\"/></mac></version></update>");
    test.setLinksFor(server.url("/feed.xml"));
    std::vector<std::string> seen;
    std::string prompt;
    test.whileShownFor([&](QDialog* dialog) {
        const std::string name = dialog->objectName().toStdString();
        if (seen.empty() || seen.back() != name)
            seen.push_back(name);
        if (name == "AutoUpdateNotify") {
            prompt = dialog->findChild<QLabel*>("Prompt")->text().toStdString();
            if (!picture.empty())
                dialog->grab().save(QString::fromStdString(picture));
            QTest::mouseClick(dialog->findChild<QPushButton*>("Download"), Qt::LeftButton);
        }
    });
    const auto start = std::chrono::steady_clock::now();
    TpAutoUpdate::theOne()->manuallyCheckForUpdates();
    test.stopTimers();
    EXPECT_EQ(seen, (std::vector<std::string>{"AutoUpdateProgress", "AutoUpdateNotify"}));
    EXPECT_EQ(prompt, "A newer version of Velloquine Tenzic 6.3 \xe2\x80\x94 \xc3\x89t\xc3\xa9 is available. Do you want to download it now?");
    EXPECT_EQ(browser.opened, std::vector<std::string>{"http://127.0.0.1/get"});
    // At least 5 s of the fast clock (a quarter of a second), far from the 40 s time-out.
    EXPECT_GT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.2);
}

} // namespace TpQtOnlineTestSupport

using namespace TpQtOnlineTestSupport;


using TpQtOnlineWindows = TpQtOnlineFixture;
using TpQtOnlineOffscreen = TpQtOnlineFixture;

TEST_F(TpQtOnlineOffscreen, TheCheckShowsProgressThenTheNotice) { runCheckThroughTheWindows(*this, browser(), ""); }

// Cancel in the progress dialog while the server stalls, clicked or as Escape (a quit signal
// closes the dialog the same way, through its reject): the check is cancelled, the dialog
// closes, nothing else shows.
TEST_F(TpQtOnlineOffscreen, CancelInTheProgressDialogEndsQuietly)
{
    const struct {
        const char* name;
        std::function<void(QDialog*)> cancel;
    } ways[] = {
        {"the Cancel button", [](QDialog* dialog) { QTest::mouseClick(dialog->findChild<QPushButton*>("Cancel"), Qt::LeftButton); }},
        {"Escape", [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        awTest::LoopbackHttpServer server;
        awTest::LoopbackHttpServer::Reply stalled;
        stalled.stall = true;
        server.setReply("/feed.xml", stalled);
        setLinksFor(server.url("/feed.xml"));
        int ticks = 0;
        whileShownFor([&](QDialog* dialog) {
            if (dialog->objectName() == "AutoUpdateProgress" && ticks++ == 3)
                way.cancel(dialog);
        });
        TpAutoUpdate::theOne()->manuallyCheckForUpdates();
        stopTimers();
        EXPECT_GT(ticks, 3);
        const TpThreadedTaskCheckUpdate* check = TpAutoUpdate::theOne()->checkTask();
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->status(), TpThreadedTaskCheckUpdate::eCancelled);
        EXPECT_TRUE(alerts().titles.empty());
        EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(5)));
        TpAutoUpdate::destroy();
    }
}

TEST_F(TpQtOnlineWindows, TheNoticeOnAScreen)
{
    if (QGuiApplication::platformName() != QStringLiteral("xcb"))
        VQ_SKIP_WITHOUT_DISPLAY("needs an X display");
    runCheckThroughTheWindows(*this, browser(), m_folder / "notice.png");
    const QImage picture(QString::fromStdString(m_folder / "notice.png"));
    EXPECT_GT(picture.width(), 300);
    if (const char* keep = std::getenv("VQ_KEEP_PICTURES"))
        picture.save(QString(keep) + "/online-notice.png");
}
