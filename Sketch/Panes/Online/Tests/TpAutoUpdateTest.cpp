/*
 * Tests the update check from end to end: comparing version numbers, deciding when a check is due,
 * reading the feed and storing what it offers. The network tests serve a feed from a loopback
 * server, name its address through setLinks and start the check on the shared
 * TpAutoUpdate::theOne(). The request runs on a thread, but the stored fields change later, when
 * an idle turn runs the completion, so a test pumps until completionPending() is false before it
 * reads the final values. Because that object is shared, the looped cases first set the fields
 * they depend on.
 */
#include "TpAutoUpdate.h"

#include "TpOnlineTestFixture.h"
#include "awTestLoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

using namespace TpOnlineTest;

namespace {

// Builds a minimal feed with one mac entry. Both arguments go in unescaped, so a caller must pass
// text that is valid inside an XML attribute; a quote or an ampersand would change the document.
std::string feedWithMacVersion(const std::string& value, const std::string& display = "D")
{
    return "<update><version product=\"VelloquineTenzic\"><mac value=\"" + value + "\" display=\"" + display +
           "\"><downloadPageURL value=\"http://127.0.0.1/get\"/></mac></version></update>";
}


} // namespace

class TpAutoUpdateTest : public Fixture {
protected:
    // Runs an automatic check against the server's "/feed.xml" and turns the idle tasks until its
    // completion has run.
    void runAutomaticCheck(awTest::LoopbackHttpServer& server)
    {
        // The links have to be in place before the start, because the check takes its feed address
        // from them.
        setLinks({{"update feed", server.url("/feed.xml")}});
        TpAutoUpdate* update = TpAutoUpdate::theOne();
        update->startCheckUpdate();
        // A fatal assertion returns from this helper alone, so after a timeout the calling test
        // still goes on to its own expectations.
        ASSERT_TRUE(pumpUntil([&] { return !update->completionPending(); }));
    }
};

TEST(TpAutoUpdateVersion, NumbersAndNewerBuilds)
{
    // The expected results fit a running build that compares equal to 6.2.5. Missing trailing
    // numbers count as 0, so 6.2.5.0000.0 is not newer but 6.2.5.0000.1 is. Empty parts are
    // skipped: "6..3." gives 6 and 3. A part with letters fails the parse yet leaves the numbers
    // before it, so 6.3beta gives 6, and a text that fails to parse is not newer.
    const struct { const char* text; bool parses; std::vector<int> numbers; bool newer; } cases[] = {
        {"6.2.5.0000", true, {6, 2, 5, 0}, false},
        {"6.2.5", true, {6, 2, 5}, false},
        {"6.2.5.1", true, {6, 2, 5, 1}, true},
        {"6.2.6", true, {6, 2, 6}, true},
        {"6.2.5.0000.1", true, {6, 2, 5, 0, 1}, true},
        {"6.2.5.0000.0", true, {6, 2, 5, 0, 0}, false},
        {"6..3.", true, {6, 3}, true},
        {"6.3beta", false, {6}, false},
        {"6.2b", false, {6}, false},
        {"", false, {}, false},
        {"...", false, {}, false},
        {"7", true, {7}, true},
        {"5.99", true, {5, 99}, false},
        {"99999999999999999999.0", true, {2147483647, 0}, true},  // never wraps to a small number
        {"-6.3", false, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int> numbers;
        EXPECT_EQ(TpAutoUpdate::parseVersionNumbers(wide(c.text), numbers), c.parses);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(TpAutoUpdate::isNewerBuild(wide(c.text)), c.newer);
    }
}

TEST(TpAutoUpdateVersion, ACheckIsDueAfterSevenDaysOrWhenTheClockWentBack)
{
    const awTimeOfDay now(2026, 3, 10, 12, 0, 0);
    EXPECT_TRUE(TpAutoUpdate::shouldPerformAction(awTimeOfDay(2012, 1, 1), now));
    // Seven days and one second have passed, so the check is due; at exactly seven days, on the
    // next line, it is not. The limit itself still counts as too early.
    EXPECT_TRUE(TpAutoUpdate::shouldPerformAction(awTimeOfDay(2026, 3, 3, 11, 59, 59), now));
    EXPECT_FALSE(TpAutoUpdate::shouldPerformAction(awTimeOfDay(2026, 3, 3, 12, 0, 0), now));
    EXPECT_FALSE(TpAutoUpdate::shouldPerformAction(awTimeOfDay(2026, 3, 9), now));
    EXPECT_TRUE(TpAutoUpdate::shouldPerformAction(awTimeOfDay(2026, 3, 11), now));  // clock set back
}

TEST_F(TpAutoUpdateTest, TheFeedGivesTheProductsLastMacEntry)
{
    // The task is used directly, without its thread or a server, so parsing and lookup are tested
    // apart from the request.
    TpThreadedTaskCheckUpdate task(*TpAutoUpdate::theOne());
    ASSERT_TRUE(task.parse(wide(readFile(TESTDATA_DIR "/feed.xml"))));
    EXPECT_TRUE(task.findUpdate());
    const auto* mac = task.findVersion(L"VELLOQUINETENZIC");
    ASSERT_NE(mac, nullptr);
    EXPECT_EQ(narrow(mac->value), "6.3.0.1");
    EXPECT_EQ(narrow(mac->display), "6.3 \xe2\x80\x94 \xc3\x89t\xc3\xa9");
    EXPECT_EQ(narrow(mac->comments), "mac & more");
    // Not the version-level page, and the ampersand unescaped.
    EXPECT_EQ(narrow(mac->downloadPage), "http://127.0.0.1/mac?a=1&b=2");
    EXPECT_EQ(narrow(mac->packageURL), "http://127.0.0.1/mac.zip");
    EXPECT_EQ(narrow(task.findVersion(L"OtherProduct")->value), "9.9");
    // An empty name and an unknown one both give null, so a caller has to test the result before
    // using it.
    EXPECT_EQ(task.findVersion(L""), nullptr);
    EXPECT_EQ(task.findVersion(L"Absent"), nullptr);
}

// The automatic check stores the found entry, on the main thread: the thread's end changes no
// preference until an idle turn runs the completion. Non-ASCII survives a C locale.
TEST_F(TpAutoUpdateTest, TheCompletionStoresOnTheMainThreadWhateverTheLocale)
{
    // Copied into a string because setlocale returns a pointer to storage that the next setlocale
    // call may overwrite.
    const std::string oldLocale = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    awTest::LoopbackHttpServer server;
    server.setBody("/feed.xml", readFile(TESTDATA_DIR "/feed.xml"));
    setLinks({{"update feed", server.url("/feed.xml")}});
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    update->startCheckUpdate();
    // Waits for the thread but turns no idle task, which leaves the gap that the next lines
    // examine: the reply is parsed and successful, while the version and the check day still have
    // their old values.
    update->waitCheckUpdateFinished();
    ASSERT_TRUE(update->checkTask()->parsedReply());
    EXPECT_TRUE(update->isCheckUpdateSuccessful());
    EXPECT_EQ(narrow(update->newerVersion()), "");
    EXPECT_EQ(update->lastCheckDay(), awTimeOfDay(2012, 1, 1));
    ASSERT_TRUE(pumpUntil([&] { return !update->completionPending(); }));
    // Restored after the pumping, so that the completion also runs under the C locale.
    std::setlocale(LC_ALL, oldLocale.c_str());
    EXPECT_EQ(narrow(update->newerVersion()), "6.3.0.1");
    EXPECT_EQ(narrow(update->newerVersionDisplay()), "6.3 \xe2\x80\x94 \xc3\x89t\xc3\xa9");
    EXPECT_EQ(narrow(update->downloadPage()), "http://127.0.0.1/mac?a=1&b=2");
    // The completion has moved the last check day on from 2012, so another check is no longer due.
    EXPECT_FALSE(TpAutoUpdate::shouldPerformAction(update->lastCheckDay()));
    EXPECT_FALSE(update->notified());
    ASSERT_EQ(server.targets().size(), 1u);
}

// With the notice already shown, the stored entry gives way only to a newer version.
TEST_F(TpAutoUpdateTest, AStoredEntryIsReplacedOnlyByANewerOne)
{
    // An empty stored version is not replaced by 6.4 here, because the notice flag is already set;
    // a found version that does not parse, such as "bad", leaves 6.3 in place.
    const struct { const char* stored; const char* found; bool replaced; } cases[] = {
        {"6.3", "6.4", true},  {"6.4", "6.3", false}, {"6.3", "6.3", false},
        {"6.3", "6.3.0.1", true}, {"6.3", "bad", false}, {"", "6.4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " then " + c.found);
        awTest::LoopbackHttpServer server;
        server.setBody("/feed.xml", feedWithMacVersion(c.found));
        TpAutoUpdate* update = TpAutoUpdate::theOne();
        // Set again for each case, since a replacement in the case before has cleared the flag and
        // changed the version.
        update->notified() = true;
        update->newerVersion() = wide(c.stored);
        runAutomaticCheck(server);
        EXPECT_EQ(narrow(update->newerVersion()), c.replaced ? c.found : c.stored);
        // Replacing the entry also clears the flag, so it no longer speaks for the old version.
        EXPECT_EQ(update->notified(), !c.replaced);
    }
}

// A build whose link file names no feed asks nothing and changes nothing.
TEST_F(TpAutoUpdateTest, NoFeedAddressMakesNoRequest)
{
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    // The last check day is still 2012, so the check is due and a task is made even though there
    // is no address to ask.
    update->startCheckUpdateIfNecessary();
    ASSERT_NE(update->checkTask(), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !update->completionPending(); }));
    EXPECT_EQ(update->checkTask()->status(), TpThreadedTaskCheckUpdate::eNoAnswer);
    // The check does not count as finished and the day stays as it was, so the next start finds it
    // due again.
    EXPECT_FALSE(update->finishedCheck());
    EXPECT_EQ(update->lastCheckDay(), awTimeOfDay(2012, 1, 1));
}

// A check that is not due does not start; the test feed replaces the feed when asked for.
TEST_F(TpAutoUpdateTest, TheScheduleAndTheTestFeed)
{
    awTest::LoopbackHttpServer server;
    server.setBody("/pro_test/AutoUpdate.xml", feedWithMacVersion("6.2.9"));
    setLinks({{"update feed", server.url("/feed.xml")}, {"update test feed", server.url("/pro_test/AutoUpdate.xml")}});
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    // A check made just now is not due, so no task is created; setting the day back to 2012 below
    // makes it due again.
    update->lastCheckDay() = awTimeOfDay::sNow();
    update->startCheckUpdateIfNecessary();
    EXPECT_EQ(update->checkTask(), nullptr);
    update->lastCheckDay() = awTimeOfDay(2012, 1, 1);
    {
        awTest::ScopedEnv testFeed("CheckUpdates_Test", "1");
        update->startCheckUpdateIfNecessary();
        // The wait stays inside the block, so the variable is still set for as long as the thread
        // runs.
        update->waitCheckUpdateFinished();
    }
    ASSERT_TRUE(pumpUntil([&] { return !update->completionPending(); }));
    EXPECT_EQ(narrow(update->newerVersion()), "6.2.9");
    EXPECT_EQ(server.targets(), std::vector<std::string>{"/pro_test/AutoUpdate.xml"});
}

// Damaged replies: no crash, and nothing stored unless the feed was whole.
TEST_F(TpAutoUpdateTest, DamagedFeeds)
{
    const std::string huge(1 << 20, 'x');
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    // The status tells whether a usable reply arrived, not whether it was well formed: "hello" is
    // a success that stores nothing. The truncated feed is cut after 90 characters, inside the
    // downloadPageURL tag, so the mac value 7.0 is complete by then and still must not be stored.
    const struct { const char* name; std::string body; TpThreadedTaskCheckUpdate::ErrorStatus status; const char* stored; } cases[] = {
        {"not well-formed", "<update><version product=\"VelloquineTenzic\"><mac value=\"7.0\"></version></update>",
         TpThreadedTaskCheckUpdate::eSuccess, ""},
        {"truncated", feedWithMacVersion("7.0").substr(0, 90), TpThreadedTaskCheckUpdate::eSuccess, ""},
        {"empty", "", TpThreadedTaskCheckUpdate::eNoAnswer, ""},
        {"binary", binary, TpThreadedTaskCheckUpdate::eNoAnswer, ""},
        {"not XML", "hello", TpThreadedTaskCheckUpdate::eSuccess, ""},
        {"1 MB attribute", feedWithMacVersion("7.0", huge), TpThreadedTaskCheckUpdate::eSuccess, "7.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awTest::LoopbackHttpServer server;
        server.setBody("/feed.xml", c.body);
        TpAutoUpdate* update = TpAutoUpdate::theOne();
        // Emptied so that a version left by an earlier case cannot pass for this one's result.
        update->newerVersion() = awString::IString();
        runAutomaticCheck(server);
        EXPECT_EQ(update->checkTask()->status(), c.status);
        EXPECT_EQ(narrow(update->newerVersion()), c.stored);
    }
    // The last case ran with the 1 MB attribute, so the stored display text must have all 1048576
    // characters.
    EXPECT_EQ(TpAutoUpdate::theOne()->newerVersionDisplay().length(), 1u << 20);
}

// A stalled feed does not hold the quit: shutdown aborts the request at once.
TEST_F(TpAutoUpdateTest, ShutdownAbortsAStalledCheckThread)
{
    awTest::LoopbackHttpServer server;
    awTest::LoopbackHttpServer::Reply stalled;
    stalled.stall = true;
    server.setReply("/feed.xml", stalled);
    setLinks({{"update feed", server.url("/feed.xml")}});
    TpAutoUpdate* update = TpAutoUpdate::theOne();
    update->startCheckUpdate();
    // Shutdown must meet a request that is already under way; without this wait it could run
    // before the thread has connected.
    ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
    const auto start = std::chrono::steady_clock::now();
    update->shutdown();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_EQ(update->checkTask(), nullptr);
    // Seen from the server's side, the connection is really closed and not just left behind by the
    // client.
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(5)));
    // One idle turn after the shutdown shows that no completion is still waiting to run.
    pumpOnce();
    EXPECT_FALSE(update->completionPending());
}
