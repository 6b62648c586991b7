#include "awWeb.h"
#include "awCurlWebImpl.h"

#include <gtest/gtest.h>

#include "awDesktopTestUtil.h"
#include "awTestScopedEnv.h"

#include "awTestLoopbackHttpServer.h"

#include <zlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using awDesktopTest::utf8;

namespace {

// The replies of the fetch tests.
class LoopbackServer : public awTest::LoopbackHttpServer {
public:
    LoopbackServer()
    {
        setBody("/ok", "hello w\xc3\xb6rld");
        setReply("/missing", status(404, "Not Found", "<html>not here</html>"));
        setReply("/broken", status(500, "Internal Server Error", "<html>oops</html>"));
        setBody("/empty", "");
        setBody("/latin1", "caf\xe9");
        setBody("/surrogate", "\xed\xa0\x80");  // an encoded surrogate is not UTF-8
        setBody("/overlong", "\xc0\xaf");
        std::string binary;
        for (int i = 0; i < 50; ++i)
            binary.push_back(static_cast<char>(i));
        setBody("/binary", binary);
        Reply redirect = status(302, "Found");
        redirect.headers = "Location: /ok\r\n";
        setReply("/redirect", redirect);
        setBody("/a%20b%C3%A9", "spaced");
    }
};

// Fetches block, so the system makes them from worker threads; so do the tests.
template <class F>
void onWorker(F&& f)
{
    std::thread worker(std::forward<F>(f));
    worker.join();
}


class RecordingBrowser : public awWebBrowser {
public:
    bool openURL(const awString::CString& url) override
    {
        opened.push_back(url.asChar());
        return true;
    }
    std::vector<std::string> opened;
};

}  // namespace

TEST(awWeb, ReadStringAcceptsOnlySuccessfulUTF8Replies)
{
    LoopbackServer server;
    const struct { const char* path; bool ok; const char* text; } cases[] = {
        {"/ok", true, "hello w\xc3\xb6rld"},
        {"/redirect", true, "hello w\xc3\xb6rld"},
        {"/missing", false, ""},   // an error page is not the resource
        {"/broken", false, ""},
        {"/empty", false, ""},
        {"/latin1", false, ""},
        {"/surrogate", false, ""},
        {"/overlong", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        bool ok = !c.ok;
        awString::CString text("stale");
        onWorker([&] {
            std::unique_ptr<awWeb> web(awWeb::sCreate(utf8(server.url(c.path))));
            ok = web->readString(text);
        });
        EXPECT_EQ(ok, c.ok);
        EXPECT_STREQ(text.asChar(), c.text);
    }
    const std::vector<std::string> requests = server.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_NE(requests[0].find("GET /ok HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("Cache-Control: no-cache\r\n"), std::string::npos);
}

TEST(awWeb, BlanksAndOtherCharactersAreSentEscaped)
{
    LoopbackServer server;
    bool ok = false;
    awString::CString text;
    onWorker([&] {
        std::unique_ptr<awWeb> web(awWeb::sCreate(utf8(server.url("/a b\xc3\xa9"))));
        ok = web->readString(text);
    });
    EXPECT_TRUE(ok);
    EXPECT_STREQ(text.asChar(), "spaced");
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET /a%20b%C3%A9 HTTP/1.1\r\n", 0), 0u);
}

TEST(awWeb, BytesAreKeptForReadBytesAndReleasedByClose)
{
    LoopbackServer server;
    onWorker([&] {
        std::unique_ptr<awWeb> web(awWeb::sCreate(awString::IString(L"http://unused.invalid/")));
        EXPECT_FALSE(web->close());
        ASSERT_TRUE(web->openForRead(utf8(server.url("/binary"))));
        EXPECT_EQ(web->totalBytes(), 50);
        std::uint8_t buffer[100] = {};
        EXPECT_EQ(web->readBytes(10, buffer, 100), 40);
        EXPECT_EQ(buffer[0], 10);
        EXPECT_EQ(buffer[39], 49);
        EXPECT_EQ(web->readBytes(50, buffer, 1), 0);
        EXPECT_EQ(web->readBytes(-1, buffer, 1), 0);
        EXPECT_EQ(web->readBytes(0, buffer, 5), 5);

        // A failed fetch keeps nothing of the earlier reply.
        EXPECT_FALSE(web->openForRead(utf8(server.url("/missing"))));
        EXPECT_EQ(web->totalBytes(), 0);
        EXPECT_EQ(web->readBytes(0, buffer, 5), 0);

        ASSERT_TRUE(web->openForRead(utf8(server.url("/empty"))));  // empty, but data came back
        EXPECT_EQ(web->totalBytes(), 0);
        EXPECT_TRUE(web->close());
        EXPECT_FALSE(web->close());
    });
}

TEST(awWeb, EscapingAndOpeningInTheBrowser)
{
    const struct { const char* text; const char* url; } cases[] = {
        {"http://h/a b", "http://h/a%20b"},
        {"https://h/p?q=1&r=\xc3\xa9#top", "https://h/p?q=1&r=%C3%A9#top"},
        {"http://h/already%41escaped", "http://h/already%41escaped"},
        {"http://h/100%", "http://h/100%25"},
        {"http://h/\"<quoted>\"", "http://h/%22%3Cquoted%3E%22"},
        {"no scheme here", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(awWeb::escapeURL(utf8(c.text)).asChar(), c.url);
    }

    std::unique_ptr<awWeb> web(awWeb::sCreate(awString::IString(L"http://example.invalid/a b")));
    EXPECT_FALSE(web->open());  // no browser installed
    RecordingBrowser browser;
    awWeb::setBrowser(&browser);
    EXPECT_TRUE(web->open());
    std::unique_ptr<awWeb> bad(awWeb::sCreate(awString::IString(L"not a url")));
    EXPECT_FALSE(bad->open());
    awWeb::setBrowser(nullptr);
    ASSERT_EQ(browser.opened.size(), 1u);
    EXPECT_EQ(browser.opened[0], "http://example.invalid/a%20b");
}

namespace {

// Shortens the limits for one test and puts the shipped ones back.
class ScopedWebTimeouts {
public:
    explicit ScopedWebTimeouts(awWeb::Timeouts timeouts) : m_old(awWeb::timeouts()) { awWeb::setTimeouts(timeouts); }
    ~ScopedWebTimeouts() { awWeb::setTimeouts(m_old); }

private:
    awWeb::Timeouts m_old;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST(awWebTransfer, ShippedLimitsAreTenThirtyAndAThousandSeconds)
{
    const awWeb::Timeouts limits = awWeb::timeouts();
    EXPECT_EQ(limits.connect, 10);
    EXPECT_EQ(limits.stall, 30);
    EXPECT_EQ(limits.total, 1000);
    EXPECT_EQ(awWeb::replyLimit(), std::size_t(64) << 20);
}

namespace {

// bytes in the gzip format (what "Content-Encoding: gzip" carries).
std::string webTestGzip(const std::string& bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return rc == Z_STREAM_END ? out : std::string();
}

// Restores the shipped reply limit.
struct ScopedReplyLimit {
    explicit ScopedReplyLimit(std::size_t bytes) { awWeb::setReplyLimit(bytes); }
    ~ScopedReplyLimit() { awWeb::setReplyLimit(awWeb::kShippedReplyLimit); }
};

} // namespace

// A reply longer than the limit fails, however it comes: plain, announced, or a small gzip body
// that inflates past it (the bomb is caught while inflating, not after).
TEST(awWebTransfer, RepliesPastTheLimitFailEvenWhenTheyInflateToIt)
{
    constexpr std::size_t kLimit = 64 * 1024;
    const ScopedReplyLimit limit(kLimit);
    const std::string atLimit(kLimit, 'a');
    const std::string bomb(64 * kLimit, 'a');
    const std::string gzipBomb = webTestGzip(bomb);
    ASSERT_FALSE(gzipBomb.empty());
    ASSERT_LT(gzipBomb.size(), kLimit / 8);
    awTest::LoopbackHttpServer server;
    server.setBody("/at-limit", atLimit);
    server.setBody("/over", atLimit + "b");
    awTest::LoopbackHttpServer::Reply gzipped;
    gzipped.body = gzipBomb;
    gzipped.headers = "Content-Encoding: gzip\r\n";
    server.setReply("/gzip-bomb", gzipped);
    awTest::LoopbackHttpServer::Reply gzippedSmall;
    gzippedSmall.body = webTestGzip(atLimit);
    gzippedSmall.headers = "Content-Encoding: gzip\r\n";
    server.setReply("/gzip-at-limit", gzippedSmall);
    const struct {
        const char* target;
        bool read;
    } cases[] = {{"/at-limit", true}, {"/over", false}, {"/gzip-bomb", false}, {"/gzip-at-limit", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        bool opened = false;
        std::int32_t total = -1;
        onWorker([&] {
            std::unique_ptr<awWeb> web(awWeb::sCreate(awString::IString(server.url(c.target).c_str(), awString::eUTF8)));
            opened = web->openForRead(web->url());
            total = web->totalBytes();
        });
        EXPECT_EQ(opened, c.read);
        EXPECT_EQ(total, c.read ? static_cast<std::int32_t>(kLimit) : 0);
    }
}

// A server that sends the head and part of a body, then nothing: the abort from another thread
// ends the fetch at once (not after the 1000 s), and the server sees its connection closed.
TEST(awWebTransfer, AbortFromAnotherThreadEndsAStalledTransfer)
{
    const struct { const char* name; std::size_t stallAfter; } cases[] = {{"before the head", 0}, {"mid-body", 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awTest::LoopbackHttpServer server;
        awTest::LoopbackHttpServer::Reply stalled;
        stalled.body = std::string(1000, 'x');
        stalled.stall = true;
        stalled.stallAfter = c.stallAfter;
        server.setReply("/stall", stalled);
        std::unique_ptr<awWeb> web(awWeb::sCreate(utf8(server.url("/stall"))));
        std::atomic<bool> done{false};
        bool ok = true;
        const auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            awString::CString text;
            ok = web->readString(text);
            done = true;
        });
        ASSERT_TRUE(server.waitForRequests(1, std::chrono::seconds(10)));
        EXPECT_FALSE(done.load());
        web->abort();
        worker.join();
        EXPECT_FALSE(ok);
        EXPECT_LT(secondsSince(start), 5.0);
        EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(5)));
        EXPECT_TRUE(web->isAborted());
    }
}

// Once aborted, a fetcher asks nothing more of the network.
TEST(awWebTransfer, AnAbortedFetcherMakesNoRequest)
{
    awTest::LoopbackHttpServer server;
    server.setBody("/ok", "fine");
    std::unique_ptr<awWeb> web(awWeb::sCreate(utf8(server.url("/ok"))));
    web->abort();
    onWorker([&] {
        awString::CString text;
        EXPECT_FALSE(web->readString(text));
        EXPECT_FALSE(web->openForRead(utf8(server.url("/ok"))));
    });
    EXPECT_EQ(server.requestCount(), 0);
}

// No byte for the stall time ends the transfer as failed, whether the server went quiet before
// its head or in the middle of the body; a slow but steady answer inside the limit arrives.
TEST(awWebTransfer, SilenceForTheStallTimeFails)
{
    ScopedWebTimeouts shortLimits(awWeb::Timeouts{10, 1, 1000});
    awTest::LoopbackHttpServer server;
    awTest::LoopbackHttpServer::Reply quiet;
    quiet.body = std::string(100, 'q');
    quiet.stall = true;
    quiet.stallAfter = 70;
    server.setReply("/quiet", quiet);
    awTest::LoopbackHttpServer::Reply late;
    late.body = "late but here";
    late.delay = std::chrono::milliseconds(300);
    server.setReply("/late", late);

    bool quietOk = true, lateOk = false;
    awString::CString text;
    const auto start = std::chrono::steady_clock::now();
    onWorker([&] {
        std::unique_ptr<awWeb> web(awWeb::sCreate(utf8(server.url("/quiet"))));
        quietOk = web->readString(text);
    });
    EXPECT_FALSE(quietOk);
    EXPECT_LT(secondsSince(start), 8.0);
    EXPECT_TRUE(server.waitForClientCloses(1, std::chrono::seconds(5)));
    onWorker([&] {
        std::unique_ptr<awWeb> web(awWeb::sCreate(utf8(server.url("/late"))));
        lateOk = web->readString(text);
    });
    EXPECT_TRUE(lateOk);
    EXPECT_STREQ(text.asChar(), "late but here");
}

// libcurl is loaded on the first fetch, not with the program: the loader takes the installed
// library whole and refuses, naming the file and why, one that is missing or lacks an entry point
// a fetch uses (a fetch then fails; it is never reported as done).
TEST(awCurlWebImpl, TheLibraryLoadsOnlyWithEveryEntryPoint)
{
    struct Case {
        const char* file;
        bool loads;
        const char* why; // a part of the reason
    };
    const Case cases[] = {
        {nullptr, true, ""},                                       // the one fetches load
        {"libvq-no-such-library.so.9", false, "libvq-no-such-library.so.9: "},
        {"libz.so.1", false, "libz.so.1: no curl_global_init"},    // a library, but not libcurl
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "(the fetches' library)");
        std::string why;
        EXPECT_EQ(awCurlWebImpl::sLibraryLoads(c.file, why), c.loads);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}
