/*
 * Tests the notices from the server's reply to the page on screen: language codes, reply parsing,
 * validity periods, page names, and the whole start-up run against a loopback server. A start-up
 * shows the stored notice if there is one to show, and asks the server for a new one. When that
 * check ends it may start a download, whose package is unpacked and stored for the next start-up.
 * The state lives in shared objects (TpNotificationInfo and the pane and download controllers), so
 * tests reset or destroy them to stand for a new process.
 */
#include "TpNotification.h"

#include "TpNotificationDownload.h"
#include "TpOnlineTestFixture.h"
#include "awTestLoopbackHttpServer.h"
#include "awTestScopedEnv.h"
#include "awThreadMutex.h"
#include "awXMLSAXXMLReader.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace TpOnlineTest;

namespace TpNotificationTestSupport {

// Gives a fixed language in place of the system's, but still sends it through mapLanguage, so the
// queries carry the mapped code: zh-Hans-CN goes out as zh-cn.
class FixedLanguage : public TpLocaleLanguageManager {
public:
    explicit FixedLanguage(const wchar_t* code) : m_code(code) {}
    awString::IString getPreferredLanguageCode() const override { return mapLanguage(m_code); }

private:
    awString::IString m_code;
};

// Takes the place of the real pane: it notes the path it was asked to show and returns 1 at once.
// A start-up result of 1 therefore means that a page was shown, and 0 that none was.
class RecordingPane : public TpNotificationPaneController::Pane {
public:
    int showModal(const awString::IString& htmlPath) override
    {
        shown.push_back(narrow(htmlPath));
        return 1;
    }
    bool highResolution() const override { return hd; }
    std::vector<std::string> shown;
    bool hd = false;
};

// The default period runs from 2000 to 2099, so the notice is valid when the tests run. The link
// is a decoy: the stored notice must point to the unpacked local page instead.
std::string replyFor(int id, const std::string& zipUrl, const std::string& begin = "2000-01-01 00:00:00",
                     const std::string& end = "2099-12-31 23:59:59")
{
    return "<?xml version=\"1.0\"?><notifications><notification><id>" + std::to_string(id) +
           "</id><type>promo</type><begintime>" + begin + "</begintime><endtime>" + end +
           "</endtime><link>http://ignored/</link><zipUrl>" + zipUrl + "</zipUrl></notification></notifications>";
}

// The handler collects the notice while the query parses, so it is declared first and outlives the
// query. parse() is expected to return true even for damaged or empty text; what was read shows in
// the notice alone, where an id of -1 means none.
TpNotificationReply parseReply(const std::string& xml)
{
    TpNotificationContentHandler handler;
    TpNotificationCheckNewController query(&handler);
    EXPECT_TRUE(query.parse(wide(xml)));
    return handler.notice;
}


} // namespace TpNotificationTestSupport

using namespace TpNotificationTestSupport;

class TpNotificationTest : public Fixture {
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        TpLocaleLanguageManager::install(std::make_unique<FixedLanguage>(L"zh-Hans-CN"));
        m_server = std::make_unique<awTest::LoopbackHttpServer>();
        // The address already has a query part, while the server's replies are set for the bare
        // path "/api/v2/".
        setLinks({{"notification", m_server->url("/api/v2/?op=GetNotifications")}});
        m_server->setBody("/files/welcome.zip", readFile(TESTDATA_DIR "/welcome.zip"));
        m_server->setBody("/files/escape.zip", readFile(TESTDATA_DIR "/escape.zip"));
        m_server->setBody("/files/symlink.zip", readFile(TESTDATA_DIR "/symlink.zip"));
        TpNotificationPaneController::instance().setPane(&m_pane);
    }
    void TearDown() override
    {
        // The notice state goes first, while the server its requests talk to still exists; the
        // base fixture is taken down last.
        TpNotificationInfo::destroy();
        m_server.reset();
        TpLocaleLanguageManager::install(nullptr);
        Fixture::TearDown();
    }
    // The start-up's step, then the wait for the check and the download it started.
    int startupAndWait()
    {
        const int result = TpNotificationPaneController::instance().showModalIfNecessary(&m_mutex);
        // The order matters: the download is started by the end of the check, so waiting for it
        // first could find nothing to wait for. This is an EXPECT because a fatal assertion cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(pumpUntil([] { return TpNotificationInfo::instance().checkEnded(); }));
        TpNotificationDownloadController::instance().waitDownload();
        return result;
    }
    void serveNotice(int id, const std::string& zip)
    {
        // The package address points back to the same server, so its requests are counted along
        // with the queries.
        m_server->setBody("/api/v2/", replyFor(id, m_server->url("/files/" + zip)));
    }
    std::string notificationFolder() const { return m_folder / "Notification"; }
    int requestsFor(const std::string& prefix) const
    {
        int n = 0;
        // Searching backwards from position 0 can match only at the start, so this counts the
        // targets that begin with the prefix.
        for (const std::string& target : m_server->targets())
            n += target.rfind(prefix, 0) == 0;
        return n;
    }

    awThread::Mutex m_mutex;
    RecordingPane m_pane;
    std::unique_ptr<awTest::LoopbackHttpServer> m_server;
};

TEST(TpNotificationLanguage, ChineseScriptsAndRegionsMapToTheServicesCodes)
{
    // A script or a region is enough to choose the code: Hans, CN and SG give zh-cn, Hant, TW and
    // HK give zh-tw. A plain "zh", other languages and an empty code pass through unchanged.
    const struct { const wchar_t* code; const char* sent; } cases[] = {
        {L"zh-Hans", "zh-cn"}, {L"zh-Hans-CN", "zh-cn"}, {L"zh-CN", "zh-cn"}, {L"zh-SG", "zh-cn"},
        {L"zh-Hant", "zh-tw"}, {L"zh-Hant-HK", "zh-tw"}, {L"zh-TW", "zh-tw"}, {L"zh-HK", "zh-tw"},
        {L"fr", "fr"}, {L"en-US", "en-US"}, {L"zh", "zh"}, {L"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(TpLocaleLanguageManager::mapLanguage(c.code)), c.sent) << narrow(c.code);
}

TEST(TpNotificationReplyFormat, TheFirstNoticeWithAPackageIsTaken)
{
    // Notice 1 has no package and is passed over. Element names match in any case, so NOTIFICATION
    // and Id count. The package address completes the notice: the id 3 that follows it does not
    // replace 2, and notice 4 is ignored.
    const TpNotificationReply second = parseReply(
        "<r><notification><id>1</id><type>a</type></notification>"
        "<NOTIFICATION><Id>2</Id><type>b &amp; c</type><zipUrl>http://h/two.zip</zipUrl><id>3</id></NOTIFICATION>"
        "<notification><id>4</id><zipUrl>http://h/four.zip</zipUrl></notification></r>");
    EXPECT_EQ(second.id, 2);
    EXPECT_EQ(narrow(second.type), "b & c");
    EXPECT_EQ(narrow(second.packageAddress), "http://h/two.zip");

    // For the same reason an id that comes after the package address is not read, and the notice
    // keeps -1.
    const TpNotificationReply zipFirst = parseReply("<r><notification><zipUrl>http://h/z.zip</zipUrl><id>5</id></notification></r>");
    EXPECT_EQ(zipFirst.id, -1);
    EXPECT_EQ(parseReply("<r><other/></r>").id, -1);
    // An id that is not a number gives 0, which differs from the -1 of a reply without a notice.
    EXPECT_EQ(parseReply("<r><notification><id>x1</id></notification></r>").id, 0);
}

// Damaged replies: no crash; what was read before the damage counts.
TEST(TpNotificationReplyFormat, DamagedReplies)
{
    std::string binary;
    // Starts at 1, so the text holds no zero byte.
    for (int i = 1; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    // The id stands as soon as its own element is closed, so 7 and 8 are kept though the text
    // breaks off or goes wrong later. The long attribute and the long text come before and after
    // the id, to show that neither stops the reading.
    const struct { const char* name; std::string reply; int id; } cases[] = {
        {"not well-formed", "<r><notification><id>7</id><zipUrl>u</r>", 7},
        {"truncated", "<r><notification><id>8</id><type>x", 8},
        {"empty", "", -1},
        {"binary", binary, -1},
        {"1 MB attribute", "<r a=\"" + std::string(1 << 20, 'a') + "\"><notification><id>9</id></notification></r>", 9},
        {"1 MB text", "<r><notification><id>10</id><link>" + std::string(1 << 20, 'l') + "</link></notification></r>", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseReply(c.reply).id, c.id);
    }
}

TEST(TpNotificationTimes, ThePeriodIncludesBothLimits)
{
    EXPECT_EQ(TpNotificationInfo::getTimeFromString(L"2013-05-01 00:00:00"), awTimeOfDay(2013, 5, 1, 0, 0, 0));
    EXPECT_EQ(TpNotificationInfo::getTimeFromString(L"2013-05-31 23:59:59"), awTimeOfDay(2013, 5, 31, 23, 59, 59));
    // Missing parts take their lowest value, here day 1 at midnight. Parts that are too large are
    // brought down to their limit, so on the next line month 99 becomes 12 and hour 99 becomes 23.
    EXPECT_EQ(TpNotificationInfo::getTimeFromString(L"2013-05"), awTimeOfDay(2013, 5, 1, 0, 0, 0));
    EXPECT_EQ(TpNotificationInfo::getTimeFromString(L"2013-99-99 99:99:99"), awTimeOfDay(2013, 12, 31, 23, 59, 59));
    // This test has no fixture to clean up after it, so it clears the shared notice and destroys
    // it at the end.
    TpNotificationInfo& info = TpNotificationInfo::instance();
    info.id() = 3;
    info.beginTime() = L"2013-05-01 00:00:00";
    info.endTime() = L"2013-05-31 23:59:59";
    EXPECT_TRUE(info.isValidAt(awTimeOfDay(2013, 5, 1, 0, 0, 0)));
    EXPECT_TRUE(info.isValidAt(awTimeOfDay(2013, 5, 31, 23, 59, 59)));
    EXPECT_FALSE(info.isValidAt(awTimeOfDay(2013, 4, 30, 23, 59, 59)));
    EXPECT_FALSE(info.isValidAt(awTimeOfDay(2013, 6, 1, 0, 0, 0)));
    // Without an end time the notice is not valid, even on a day after its beginning.
    info.endTime() = L"";
    EXPECT_FALSE(info.isValidAt(awTimeOfDay(2013, 5, 2)));
    info.id() = -1;
    info.beginTime() = info.endTime() = L"";
    TpNotificationInfo::destroy();
}

TEST(TpNotificationPaths, PageNamesAndHighResolutionPages)
{
    // The name is cut at its first dot, so spring.sale.zip gives spring.html; a name that starts
    // with a dot leaves nothing before the extension.
    EXPECT_EQ(narrow(TpNotificationDownloadController::pageName(L"http://h/a/spring.sale.zip")), "spring.html");
    EXPECT_EQ(narrow(TpNotificationDownloadController::pageName(L"http://h/welcome.zip")), "welcome.html");
    EXPECT_EQ(narrow(TpNotificationDownloadController::pageName(L"http://h/..")), ".html");
    EXPECT_EQ(narrow(TpNotificationPaneController::highResolutionPath(L"/n/12/spring.html")), "/n/12/spring_hd.html");
    // The dot belongs to a folder, not to the file name, so the suffix goes at the very end.
    EXPECT_EQ(narrow(TpNotificationPaneController::highResolutionPath(L"/n.d/12/page")), "/n.d/12/page_hd");
}

TEST_F(TpNotificationTest, TheQueryAddressAndTheTestServers)
{
    // No handler is needed, because the test builds addresses and parses no reply.
    TpNotificationCheckNewController query(nullptr);
    const std::string base = m_server->url("/api/v2/?op=GetNotifications");
    EXPECT_EQ(narrow(query.getURL()), base + "&app_id=VELLOQUINE_TN_MAC&language_id=zh-cn&format=xml");
    setLinks({{"notification", base},
              {"notification beta", "http://127.0.0.1:1/api/?op=GetNotifications"},
              {"notification alpha", "http://127.0.0.1:2/api/?op=GetNotifications"}});
    {
        awTest::ScopedEnv alpha("QVX_NOTIFICATION_ALPHA_SERVER", "1");
        EXPECT_EQ(narrow(query.getURL()).rfind("http://127.0.0.1:2/", 0), 0u);
        // Both variables are set from here on, and the beta server wins over the alpha one.
        awTest::ScopedEnv beta("QVX_NOTIFICATION_BETA_SERVER", "1");
        EXPECT_EQ(narrow(query.getURL()).rfind("http://127.0.0.1:1/", 0), 0u);
    }
    // Without a link the address is empty, with no parameters added to it.
    setLinks({});
    EXPECT_EQ(narrow(query.getURL()), "");
}

// A new notice: its package lands as Notification/_12, unpacks into Notification/12, and the
// notice is stored with its local page; the next start-up shows it, and asks again without
// downloading the same notice twice.
TEST_F(TpNotificationTest, ANewNoticeIsDownloadedUnpackedStoredAndShown)
{
    serveNotice(12, "welcome.zip");
    // Nothing is stored yet, so this start-up shows no page; it only fetches the notice for the
    // next one.
    EXPECT_EQ(startupAndWait(), 0);
    EXPECT_TRUE(m_pane.shown.empty());
    const std::vector<std::string> targets = m_server->targets();
    // Fatal, because the lines below index the first two targets.
    ASSERT_GE(targets.size(), 2u);
    EXPECT_EQ(targets[0], "/api/v2/?op=GetNotifications&app_id=VELLOQUINE_TN_MAC&language_id=zh-cn&format=xml");
    EXPECT_EQ(targets[1], "/files/welcome.zip");
    TpNotificationInfo& info = TpNotificationInfo::instance();
    EXPECT_EQ(info.id(), 12);
    EXPECT_TRUE(std::filesystem::is_regular_file(notificationFolder() + "/_12"));
    EXPECT_TRUE(std::filesystem::is_regular_file(notificationFolder() + "/12/welcome.html"));
    EXPECT_EQ(narrow(info.getLink()), notificationFolder() + "/12/welcome.html");
    EXPECT_EQ(narrow(info.type()), "promo");

    TpNotificationDownloadController::instance().reset();  // a new process
    // With high resolution reported, the path handed to the pane gets the "_hd" suffix, while the
    // stored link stays the plain page.
    m_pane.hd = true;
    EXPECT_EQ(startupAndWait(), 1);
    EXPECT_EQ(m_pane.shown, std::vector<std::string>{notificationFolder() + "/12/welcome_hd.html"});
    // Counted over both start-ups: two queries but a single download, since notice 12 was already
    // there.
    EXPECT_EQ(requestsFor("/files/"), 1);
    EXPECT_EQ(requestsFor("/api/"), 2);
}

// An archive that would write outside its folder is refused; the stored notice stays.
TEST_F(TpNotificationTest, AnUnsafePackageIsRefusedAndTheStoredNoticeKept)
{
    // A good notice is stored first, so that there is something a refused package could wrongly
    // replace.
    serveNotice(12, "welcome.zip");
    startupAndWait();
    ASSERT_EQ(TpNotificationInfo::instance().id(), 12);
    for (const char* zip : {"escape.zip", "symlink.zip"}) {
        SCOPED_TRACE(zip);
        // The id must differ from the stored 12, or the package would not be downloaded at all.
        serveNotice(13, zip);
        TpNotificationDownloadController::instance().reset();
        startupAndWait();
        EXPECT_EQ(TpNotificationInfo::instance().id(), 12);
        EXPECT_EQ(narrow(TpNotificationInfo::instance().getLink()), notificationFolder() + "/12/welcome.html");
        // Looks one level above the notice's own folder, where a path leading out of
        // Notification/13 would land.
        EXPECT_FALSE(std::filesystem::exists(notificationFolder() + "/escape.html"));
        EXPECT_FALSE(std::filesystem::exists(notificationFolder() + "/13/link.html"));
    }
}

TEST_F(TpNotificationTest, BlockedNotificationsAskNothing)
{
    serveNotice(12, "welcome.zip");
    // A stored notice within its period and a new one on the server are both ready, so the
    // variable alone accounts for the silence.
    TpNotificationInfo::instance().id() = 3;
    TpNotificationInfo::instance().beginTime() = L"2000-01-01 00:00:00";
    TpNotificationInfo::instance().endTime() = L"2099-01-01 00:00:00";
    awTest::ScopedEnv block("QVX_BLOCK_NOTIFICATION", "1");
    EXPECT_EQ(startupAndWait(), 0);
    EXPECT_EQ(m_server->requestCount(), 0);
    EXPECT_TRUE(m_pane.shown.empty());
}

// An empty package, a missing one and a notice without a package end as failed; nothing stored.
TEST_F(TpNotificationTest, FailedDownloadsStoreNothing)
{
    m_server->setBody("/files/empty.zip", "");
    // The first package exists but has no content; the second is unknown to the server.
    for (const char* zip : {"empty.zip", "missing.zip"}) {
        SCOPED_TRACE(zip);
        serveNotice(20, zip);
        startupAndWait();
        EXPECT_EQ(TpNotificationInfo::instance().id(), -1);
    }
    m_server->setBody("/api/v2/", "<r><notification><id>21</id></notification></r>");
    startupAndWait();
    EXPECT_EQ(TpNotificationInfo::instance().id(), -1);
    // One request for each of the two packages; the notice without a package started no download.
    EXPECT_EQ(requestsFor("/files/"), 2);
}

// A download of a stalled package is cancelled at once by the shutdown.
TEST_F(TpNotificationTest, ShutdownCancelsAStalledDownload)
{
    awTest::LoopbackHttpServer::Reply stalled;
    stalled.stall = true;
    m_server->setReply("/files/stall.zip", stalled);
    serveNotice(30, "stall.zip");
    // Called directly, because startupAndWait would go on to wait for the stalled download.
    TpNotificationPaneController::instance().showModalIfNecessary(&m_mutex);
    // The idle turns let the check end and start the download; the shutdown must come once the
    // package request has reached the server.
    ASSERT_TRUE(pumpUntil([&] { return requestsFor("/files/") == 1; }));
    const auto start = std::chrono::steady_clock::now();
    TpNotificationInfo::instance().shutdown();
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 5.0);
    EXPECT_TRUE(m_server->waitForClientCloses(1, std::chrono::seconds(5)));
    EXPECT_EQ(TpNotificationInfo::instance().id(), -1);
}
