/*
 * Checks the update monitor from the reply text up to the user's answer. The first two tests parse
 * replies directly; the others serve a reply from a loopback server, run a synchronous or
 * scheduled check, and compare the recorded alerts, opened pages and stored revision. Answers to a
 * prompt come from the queued alert answers, or are passed in as the numbers the update program
 * would send. Tests that need the one installed monitor hand m_monitor over and keep a raw pointer
 * to it.
 */
#include "TpUpdateMonitor.h"

#include "TpOnlineTestFixture.h"
#include "TpServiceLink.h"
#include "TpServiceOffer.h"
#include "awTestLoopbackHttpServer.h"

#include <gtest/gtest.h>

using namespace TpOnlineTest;

namespace {


// Counts the calls and starts no program; answer is what launch() reports back to the monitor.
class FakeUpdater : public TpUpdateMonitor::Updater {
public:
    bool launch() override { ++launches; return answer; }
    void quit() override { ++quits; }
    bool answer = true;
    int launches = 0;
    int quits = 0;
};

} // namespace

class TpUpdateMonitorTest : public Fixture {
protected:
    void SetUp() override
    {
        // The base installs an empty link file, so the server's link has to be set after it.
        Fixture::SetUp();
        m_server = std::make_unique<awTest::LoopbackHttpServer>();
        setLinks({{"update", m_server->url("/update.txt")}});
        m_monitor = std::make_unique<TpUpdateMonitor>(wide(m_folder / "data"));
    }
    void TearDown() override
    {
        // Empty in tests that handed the monitor to install(); there the install(nullptr) in the
        // base TearDown() takes the monitor out.
        m_monitor.reset();
        m_server.reset();
        Fixture::TearDown();
    }

    std::unique_ptr<awTest::LoopbackHttpServer> m_server;
    std::unique_ptr<TpUpdateMonitor> m_monitor;
};

// Lines that start with "#", have no equals sign or have no key are skipped. Keys match in any
// case, a number is read up to its first other character (12abc gives 12), and a lone carriage
// return also ends a line.
TEST(TpUpdateMonitorReply, KeysValuesAndSkippedLines)
{
    const TpUpdateMonitor::VariableList list(awString::CString(
        "# a comment=with equals\n"
        "revision = 12abc\r\n"
        "no equals here\n"
        "\n"
        "url= http://h/p?a==b=c \n"
        "  =value without key\n"
        "EMPTY=   \n"
        "Name=first\rname=second\n"
        "#REVISION=99\n"));
    std::uint32_t revision = 0;
    ASSERT_TRUE(list.getUIntValue(L"REVISION", revision));
    EXPECT_EQ(revision, 12u);
    ASSERT_TRUE(list.getUIntValue(L"Revision", revision));
    // The space after the first equals sign is dropped and a run of equals signs reads as one, so
    // "a==b=c" comes back as "a=b=c".
    EXPECT_EQ(narrow(list.getValue(L"url")), "http://h/p?a=b=c");
    EXPECT_EQ(narrow(list.getValue(L"NAME")), "second");
    EXPECT_EQ(narrow(list.getValue(L"EMPTY")), "");
    // REVISION, URL and NAME. The key with a blank value leaves no entry, and the second Name
    // replaces the first.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_FALSE(list.getUIntValue(L"MISSING", revision));
}

TEST(TpUpdateMonitorReply, DamagedReplies)
{
    std::string binary;
    // Starts at 1 because the reply is passed as a C string, which a zero byte would end.
    for (int i = 1; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    const struct { const char* name; std::string reply; std::size_t entries; } cases[] = {
        {"empty", "", 0},
        {"binary", binary, 1},  // "=" is among the bytes: one line holds a key and a value
        {"truncated", "REVISION=1", 1},
        {"1 MB value", "URL=" + std::string(1 << 20, 'u'), 1},
        {"only separators", "====\n\r\n=", 0},
        {"huge number", "REVISION=99999999999999999999", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TpUpdateMonitor::VariableList list{awString::CString(c.reply.c_str())};
        EXPECT_EQ(list.size(), c.entries);
    }
    // A number too large for 32 bits still counts as a value and is held at the maximum, so it
    // cannot wrap round to a low revision.
    std::uint32_t revision = 0;
    EXPECT_TRUE(TpUpdateMonitor::VariableList(awString::CString("REVISION=99999999999999999999")).getUIntValue(L"revision", revision));
    EXPECT_EQ(revision, 0xffffffffu);
}

// Revision 12 over a stored 10: "New Update Available"; Take Me There opens the page, and the
// next check offers only the most recent update.
TEST_F(TpUpdateMonitorTest, ANewRevisionPromptsAndTakeMeThereOpensThePage)
{
    // Stores revision 10 and marks it opened, so the 12 served below is a real step up and not a
    // first update.
    m_monitor->processServerResponse(awString::CString("REVISION=10\nURL=http://127.0.0.1/r10"));
    m_monitor->updateLatestRevisionOpened();
    m_server->setBody("/update.txt", "revision=12\nurl=http://127.0.0.1/r12 page\n");
    m_alerts.answers = {0};
    EXPECT_TRUE(m_monitor->checkForUpdateSync());
    ASSERT_EQ(m_alerts.titles, std::vector<std::string>{"New Update Available"});
    EXPECT_EQ(m_alerts.buttons[0], (std::vector<std::string>{"Take Me There", "Later"}));
    // The space is escaped for the browser only; the stored URL checked at the end of the test
    // still has it.
    EXPECT_EQ(m_browser.opened, std::vector<std::string>{"http://127.0.0.1/r12%20page"});
    EXPECT_EQ(m_monitor->latestRevisionOpened(), 12u);

    // The server still answers 12, which is now opened, so the other alert appears. Answer 1 is
    // its second button and opens the page a second time.
    m_alerts.answers = {1};
    EXPECT_TRUE(m_monitor->checkForUpdateSync());
    ASSERT_EQ(m_alerts.titles.size(), 2u);
    EXPECT_EQ(m_alerts.titles[1], "No New Updates Available");
    EXPECT_EQ(m_alerts.buttons[1], (std::vector<std::string>{"OK", "Show Most Recent Update"}));
    EXPECT_EQ(m_browser.opened.size(), 2u);

    // The values live in updateCheck.xml.
    const TpUpdateMonitor again(wide(m_folder / "data"));
    EXPECT_EQ(again.latestRevision(), 12u);
    EXPECT_EQ(again.latestRevisionOpened(), 12u);
    EXPECT_EQ(narrow(again.latestURL()), "http://127.0.0.1/r12 page");
}

// Later sets the revision back, so the same answer prompts again.
TEST_F(TpUpdateMonitorTest, LaterPromptsAgainOnTheSameAnswer)
{
    m_server->setBody("/update.txt", "REVISION=5\nURL=http://127.0.0.1/r5\n");
    m_alerts.answers = {1, 1};
    EXPECT_TRUE(m_monitor->checkForUpdateSync());
    // No revision was known before the 5 arrived, so Later goes back to 0 and the second check
    // sees 5 as new again.
    EXPECT_EQ(m_monitor->latestRevision(), 0u);
    EXPECT_TRUE(m_monitor->checkForUpdateSync());
    EXPECT_EQ(m_alerts.titles, (std::vector<std::string>{"New Update Available", "New Update Available"}));
    EXPECT_TRUE(m_browser.opened.empty());
}

// Revision 0 clears both the stored revision and its URL. The check still answers true, because
// the server did reply.
TEST_F(TpUpdateMonitorTest, RevisionZeroWithdrawsTheUpdate)
{
    m_monitor->processServerResponse(awString::CString("REVISION=7\nURL=http://127.0.0.1/r7"));
    m_server->setBody("/update.txt", "REVISION=0\n");
    EXPECT_TRUE(m_monitor->checkForUpdateSync());
    EXPECT_EQ(m_alerts.titles, std::vector<std::string>{"No Update Available"});
    EXPECT_EQ(m_monitor->latestRevision(), 0u);
    EXPECT_EQ(narrow(m_monitor->latestURL()), "");
}

// No answer (an error page, an empty reply, or no address at all): "No Access To Web Server".
TEST_F(TpUpdateMonitorTest, NoAnswerReportsNoAccess)
{
    m_server->setReply("/update.txt", awTest::LoopbackHttpServer::status(404, "Not Found", "gone"));
    EXPECT_FALSE(m_monitor->checkForUpdateSync());
    m_server->setBody("/update.txt", "");
    EXPECT_FALSE(m_monitor->checkForUpdateSync());
    setLinks({});
    EXPECT_FALSE(m_monitor->checkForUpdateSync());
    EXPECT_EQ(m_alerts.titles, (std::vector<std::string>(3, "No Access To Web Server")));
    // The 404 and the empty reply each cost a request; the third check has no address and sends
    // none.
    EXPECT_EQ(m_server->requestCount(), 2);
}

// The scheduled check: an answer moves the next check 15 days on, a failure one day; an unopened
// update goes to the update program, whose answers arrive later.
TEST_F(TpUpdateMonitorTest, TheAsynchronousCheckAndTheUpdateProgramsAnswers)
{
    FakeUpdater updater;
    m_monitor->setUpdater(&updater);
    // install() takes the monitor over, so the test keeps this pointer to reach it.
    TpUpdateMonitor* monitor = m_monitor.get();
    TpUpdateMonitor::install(std::move(m_monitor));
    m_server->setBody("/update.txt", "REVISION=3\nURL=http://127.0.0.1/r3\n");
    awTimeOfDay dayAfter = awTimeOfDay::sNow();
    // One day short of the 15 an answer adds, which leaves room for the time the test itself
    // takes.
    dayAfter.addDays(14);
    ASSERT_TRUE(monitor->checkForUpdateAsync());
    // The check goes on in idle turns, so the launch has to be pumped for and cannot be expected
    // right after the call.
    ASSERT_TRUE(pumpUntil([&] { return updater.launches > 0; }));
    EXPECT_TRUE(monitor->updaterLaunched());
    EXPECT_GT(monitor->nextAutomaticCheck(), dayAfter);
    monitor->onAsyncUpdatePromptResult(1);  // later
    EXPECT_FALSE(monitor->updaterLaunched());
    EXPECT_EQ(monitor->latestRevision(), 0u);
    monitor->processServerResponse(awString::CString("REVISION=3\nURL=http://127.0.0.1/r3\n"));
    monitor->onAsyncUpdatePromptResult(2);  // mark as opened
    EXPECT_FALSE(monitor->isUnopenedUpdateAvailable());
    monitor->onAsyncUpdatePromptResult(0);  // open
    EXPECT_EQ(m_browser.opened, std::vector<std::string>{"http://127.0.0.1/r3"});
    monitor->onAsyncUpdatePromptResult(7);  // unknown: nothing
    // Not due: no request; none ships, so nothing is launched.
    const int requests = m_server->requestCount();
    // A launch that reports failure must leave updaterLaunched() false, although an unopened
    // revision 4 is waiting.
    updater.answer = false;
    monitor->processServerResponse(awString::CString("REVISION=4\nURL=http://127.0.0.1/r4\n"));
    EXPECT_TRUE(monitor->checkForUpdateAsync());
    EXPECT_EQ(m_server->requestCount(), requests);
    EXPECT_FALSE(monitor->updaterLaunched());
    // A failure: one day.
    setLinks({});
    // A null response stands for a failed request. The next check, 15 days away until now, has to
    // come closer than two days.
    monitor->onAsyncResponseFromServer(nullptr);
    awTimeOfDay twoDays = awTimeOfDay::sNow();
    twoDays.addDays(2);
    EXPECT_LT(monitor->nextAutomaticCheck(), twoDays);
    // The updater is a local and the installed monitor outlives this body, so the pointer is
    // withdrawn first.
    monitor->setUpdater(nullptr);
}

// The update program's answers arrive through the service link ("updatePromptResult N" on the
// local socket) and reach the one monitor through the receiver offered for them.
TEST_F(TpUpdateMonitorTest, TheUpdateProgramsAnswerReachesTheMonitor)
{
    TpUpdateMonitor* monitor = m_monitor.get();
    TpUpdateMonitor::install(std::move(m_monitor));
    monitor->processServerResponse(awString::CString("REVISION=9\nURL=http://127.0.0.1/r9\n"));
    TpServiceOffer::sOfferUpdatePromptResult([](int answer) { TpUpdateMonitor::theOne()->onAsyncUpdatePromptResult(answer); });
    TpServiceLink::sUpdatePromptResult(2);
    // With the receiver withdrawn, the next answer has nowhere to go. Had the 1 (later) arrived,
    // revision 9 would have been set back.
    TpServiceOffer::sOfferUpdatePromptResult(nullptr);
    EXPECT_EQ(monitor->latestRevisionOpened(), 9u);
    TpServiceLink::sUpdatePromptResult(1);  // no receiver, no link: nothing
    EXPECT_EQ(monitor->latestRevision(), 9u);
}
