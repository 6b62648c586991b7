#include "awWeb.h"

#include <gtest/gtest.h>

#include "awDesktopTestUtil.h"
#include "awTestScopedEnv.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using awDesktopTest::utf8;

namespace {

// A small HTTP/1.1 server on 127.0.0.1 for the fetches: one request per connection, answers
// from a fixed table. It serves at most 64 connections and stops when the test ends.
class LoopbackServer {
public:
    LoopbackServer()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listen, 8) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
            return;
        }
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        for (int served = 0; served < 64 && !m_stop;) {
            pollfd pfd{m_listen, POLLIN, 0};
            if (::poll(&pfd, 1, 50) <= 0)
                continue;
            const int conn = ::accept(m_listen, nullptr, nullptr);
            if (conn < 0)
                continue;
            ++served;
            handle(conn);
            ::close(conn);
        }
    }

    void handle(int conn)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            pollfd pfd{conn, POLLIN, 0};
            if (::poll(&pfd, 1, 5000) <= 0)
                return;
            const ssize_t n = ::recv(conn, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        const std::size_t sp1 = request.find(' ');
        const std::size_t sp2 = request.find(' ', sp1 + 1);
        const std::string path = request.substr(sp1 + 1, sp2 - sp1 - 1);

        std::string status = "200 OK", body, extra;
        if (path == "/ok") {
            body = "hello w\xc3\xb6rld";
        } else if (path == "/missing") {
            status = "404 Not Found";
            body = "<html>not here</html>";
        } else if (path == "/broken") {
            status = "500 Internal Server Error";
            body = "<html>oops</html>";
        } else if (path == "/empty") {
        } else if (path == "/latin1") {
            body = "caf\xe9";
        } else if (path == "/surrogate") {
            body = "\xed\xa0\x80";  // an encoded surrogate is not UTF-8
        } else if (path == "/overlong") {
            body = "\xc0\xaf";
        } else if (path == "/binary") {
            for (int i = 0; i < 50; ++i)
                body.push_back(static_cast<char>(i));
        } else if (path == "/redirect") {
            status = "302 Found";
            extra = "Location: /ok\r\n";
        } else if (path == "/a%20b%C3%A9") {
            body = "spaced";
        } else {
            status = "404 Not Found";
        }
        const std::string reply = "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
        std::size_t sent = 0;
        while (sent < reply.size()) {
            const ssize_t n = ::send(conn, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += static_cast<std::size_t>(n);
        }
    }

    // A proxy set in the environment must not see loopback traffic.
    awTest::ScopedEnv m_noProxy{"NO_PROXY", "127.0.0.1,localhost"};
    awTest::ScopedEnv m_noProxyLower{"no_proxy", "127.0.0.1,localhost"};
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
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
