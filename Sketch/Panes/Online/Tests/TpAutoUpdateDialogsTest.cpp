/*
 * Tests the update check's dialog logic without windows or real waiting. The fixture installs fake
 * dialogs through the same factories the Qt ones use, and a clock that reads s_dialogTicks, which
 * the fake progress dialog advances itself. The check still runs for real against a loopback
 * server, so fake time and the answer's real time are separate, and a test that depends on their
 * order must hold the ticks back. What the fakes saw stays in static members for the test to read
 * afterwards.
 */
#include "TpAutoUpdateDialogs.h"

#include "TpAutoUpdate.h"
#include "TpOnlineTestFixture.h"
#include "awTestLoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace TpOnlineTest;

namespace {

// Ten ticks make one second of fake time: tick 50 reads as 5.0.
int s_dialogTicks = 0;
double dialogNow() { return s_dialogTicks / 10.0; }

// The progress dialog without a window: each turn of its loop is one 0.1 s tick of the fake
// clock; the script may act before a tick.
class FakeProgressDialog : public TpAutoUpdateProgressController {
public:
    // Static, because the check makes the dialog through the factory and a test never holds the
    // instance. The values outlive a test, so SetUp() resets script and endedAt.
    static inline std::function<void(FakeProgressDialog&)> script;
    static inline double endedAt = -1;
    static inline float lastProgress = -1;

    bool doModal() override
    {
        s_dialogTicks = 0;
        begin();
        // The limit of 1000 ticks, 100 fake seconds, lies well past the 40 second time-out and
        // only keeps a dialog that never ends from hanging the run.
        while (!ended() && s_dialogTicks < 1000) {
            if (script)
                script(*this);
            onTimer();
            // Leaves before the tick is counted, so the clock still shows the time at which the
            // dialog ended.
            if (ended())
                break;
            ++s_dialogTicks;
            // Gives the check's thread real time to work. Fake time runs about ten times as fast,
            // so the full 40 seconds take some 4 real ones.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Only notes the time; the loop in doModal() stops because ended() turns true.
    void exitModal() override { endedAt = dialogNow(); }
    void setProgress(float value) override { lastProgress = value; }
};

class FakeNotice : public TpAutoUpdateNotifyController {
public:
    static inline std::vector<std::string> prompts;
    static inline bool download = false;
    explicit FakeNotice(const awString::IString& prompt) : TpAutoUpdateNotifyController(prompt) {}
    // Answers at once in place of a person, by the button that download selects, and keeps the
    // prompt for the test.
    bool doModal() override
    {
        prompts.push_back(narrow(prompt()));
        if (download)
            onDownload();
        else
            onNotNow();
        return true;
    }
    void exitModal() override {}
};


// The display text differs from the value by " final", so a test can tell which one was used. The
// space in the page address is there to show that it is opened as %20.
std::string feedOf(const std::string& value)
{
    return "<update><version product=\"VelloquineTenzic\"><mac value=\"" + value + "\" display=\"" + value +
           " final\"><downloadPageURL value=\"http://127.0.0.1/download page\"/></mac></version></update>";
}

} // namespace

class TpAutoUpdateDialogsTest : public Fixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the fakes are put in place.
        Fixture::SetUp();
        FakeProgressDialog::script = nullptr;
        FakeProgressDialog::endedAt = -1;
        FakeNotice::prompts.clear();
        FakeNotice::download = false;
        TpAutoUpdateProgressController::sSetClock(dialogNow);
        TpAutoUpdateProgressController::sSetFactory([] { return std::make_unique<FakeProgressDialog>(); });
        TpAutoUpdateNotifyController::sSetFactory(
            [](const awString::IString& prompt) { return std::make_unique<FakeNotice>(prompt); });
    }
};

TEST(TpAutoUpdateProgress, TheBarMovesAsTheSquareRootOfTheTime)
{
    EXPECT_FLOAT_EQ(TpAutoUpdateProgressController::progressFor(0), 0.0f);
    EXPECT_FLOAT_EQ(TpAutoUpdateProgressController::progressFor(10), 20.0f);
    EXPECT_FLOAT_EQ(TpAutoUpdateProgressController::progressFor(40), 40.0f);
    // Past the time-out the bar stays full; the square root alone would give 60 here.
    EXPECT_FLOAT_EQ(TpAutoUpdateProgressController::progressFor(90), 40.0f);
}

// An answer at the first second keeps the dialog up to the fifth; a newer version shows the
// notice, whose Download opens the page.
TEST_F(TpAutoUpdateDialogsTest, ANewerVersionAnsweredAtOnceShowsTheNoticeAfterFiveSeconds)
{
    awTest::LoopbackHttpServer server;
    server.setBody("/feed.xml", feedOf("6.2.6"));
    setLinks({{"update feed", server.url("/feed.xml")}});
    FakeProgressDialog::script = [](FakeProgressDialog& dialog) {
        // Holds the fake clock at 1 second until the check's thread has finished, for at most
        // about 10 real seconds. The end at exactly 5.0 then comes from the least showing time and
        // not from a slow answer.
        if (s_dialogTicks == 10)  // at 1 s the answer is in
            for (int i = 0; i < 1000 && !dialog.isFinished(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    FakeNotice::download = true;
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    update->manuallyCheckForUpdates();
    EXPECT_DOUBLE_EQ(FakeProgressDialog::endedAt, 5.0);
    ASSERT_EQ(FakeNotice::prompts.size(), 1u);
    EXPECT_EQ(FakeNotice::prompts[0], "A newer version of Velloquine Tenzic 6.2.6 final is available. Do you want to download it now?");
    EXPECT_EQ(m_browser.opened, std::vector<std::string>{"http://127.0.0.1/download%20page"});
    EXPECT_TRUE(update->notified());
    // The bare value is stored for comparing versions, while the prompt above shows the display
    // text.
    EXPECT_EQ(narrow(update->newerVersion()), "6.2.6");
    EXPECT_TRUE(m_alerts.titles.empty());
}

TEST_F(TpAutoUpdateDialogsTest, TheNewestVersionSaysUpToDate)
{
    awTest::LoopbackHttpServer server;
    // 6.2.5 does not count as newer than the running version, while the 6.2.6 of the test above
    // does.
    server.setBody("/feed.xml", feedOf("6.2.5"));
    setLinks({{"update feed", server.url("/feed.xml")}});
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    update->manuallyCheckForUpdates();
    EXPECT_EQ(m_alerts.titles, std::vector<std::string>{"You are up to date!"});
    EXPECT_TRUE(FakeNotice::prompts.empty());
    EXPECT_TRUE(update->notified());
    // The finished check has stored its day, so the automatic check is not due again.
    EXPECT_FALSE(TpAutoUpdate::shouldPerformAction(update->lastCheckDay()));
}

// A server that never answers: at 40 s the time-out ends the dialog, the request is aborted (the
// server sees its connection closed) and the failure is shown.
TEST_F(TpAutoUpdateDialogsTest, AStalledServerTimesOutAtFortySeconds)
{
    awTest::LoopbackHttpServer server;
    awTest::LoopbackHttpServer::Reply stalled;
    stalled.stall = true;
    server.setReply("/feed.xml", stalled);
    setLinks({{"update feed", server.url("/feed.xml")}});
    const auto start = std::chrono::steady_clock::now();
    TpAutoUpdate::theOne()->manuallyCheckForUpdates();
    EXPECT_DOUBLE_EQ(FakeProgressDialog::endedAt, 40.0);
    EXPECT_FLOAT_EQ(FakeProgressDialog::lastProgress, 40.0f);
    EXPECT_EQ(m_alerts.titles, std::vector<std::string>{"Failed to check updates!"});
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(5)));
    // A wide bound on the roughly 4 real seconds of 400 ticks: it fails if something waits for the
    // stalled server in real time.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 20.0);
}

// Cancel while the server stalls: the request is aborted, the dialog closes at a later tick and
// nothing is shown; a second press does nothing.
TEST_F(TpAutoUpdateDialogsTest, CancelDuringAStallEndsQuietly)
{
    awTest::LoopbackHttpServer server;
    awTest::LoopbackHttpServer::Reply stalled;
    stalled.stall = true;
    server.setReply("/feed.xml", stalled);
    setLinks({{"update feed", server.url("/feed.xml")}});
    int presses = 0;
    FakeProgressDialog::script = [&](FakeProgressDialog& dialog) {
        // Presses at 1.0 and 1.1 seconds. Counting two of them also requires the dialog to be
        // still open one tick after the first cancel.
        if (s_dialogTicks == 10 || s_dialogTicks == 11) {
            dialog.onCancel();
            ++presses;
            EXPECT_TRUE(dialog.cancelled());
        }
    };
    TpAutoUpdate::theOne()->manuallyCheckForUpdates();
    EXPECT_EQ(presses, 2);
    // A range and not an exact time, because the abort finishes on the check's thread in real
    // time. Staying under 40 shows that the time-out did not end it.
    EXPECT_GE(FakeProgressDialog::endedAt, 1.0);
    EXPECT_LT(FakeProgressDialog::endedAt, 40.0);
    EXPECT_TRUE(m_alerts.titles.empty());
    EXPECT_TRUE(FakeNotice::prompts.empty());
    EXPECT_EQ(TpAutoUpdate::theOne()->checkTask()->status(), TpThreadedTaskCheckUpdate::eCancelled);
}

// The stored newer version is offered at start-up until the notice was shown.
TEST_F(TpAutoUpdateDialogsTest, TheStoredNoticeShowsOnceAtStartup)
{
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    // The stored state is set by hand, as an earlier automatic check would leave it, so no server
    // is needed.
    update->lastCheckDay() = awTimeOfDay::sNow();
    update->newerVersion() = L"6.2.7";
    update->newerVersionDisplay() = L"6.2.7 display";
    update->showDownloadNotifictionIfNecessary();
    ASSERT_EQ(FakeNotice::prompts.size(), 1u);
    EXPECT_NE(FakeNotice::prompts[0].find("6.2.7 display"), std::string::npos);
    EXPECT_TRUE(update->notified());
    EXPECT_TRUE(m_browser.opened.empty());  // Not Now
    update->showDownloadNotifictionIfNecessary();
    EXPECT_EQ(FakeNotice::prompts.size(), 1u);
    // With notified cleared, only the version comparison can hold the notice back: 6.2.5 is not
    // newer, so the count stays at one.
    update->newerVersion() = L"6.2.5";
    update->notified() = false;
    update->showDownloadNotifictionIfNecessary();
    EXPECT_EQ(FakeNotice::prompts.size(), 1u);
}

// Without a platform dialog (headless) the on-demand check starts nothing.
TEST_F(TpAutoUpdateDialogsTest, HeadlessShowsNothing)
{
    // Takes away the factory that SetUp() installed; the null checkTask() then shows that no check
    // was even created.
    TpAutoUpdateProgressController::sSetFactory(nullptr);
    TpAutoUpdate::theOne()->manuallyCheckForUpdates();
    EXPECT_EQ(TpAutoUpdate::theOne()->checkTask(), nullptr);
    EXPECT_TRUE(m_alerts.titles.empty());
}
