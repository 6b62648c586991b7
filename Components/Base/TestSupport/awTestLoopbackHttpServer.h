#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of code that fetches: one request per
// connection, each connection served on a thread of its own, answers from a table the test fills
// (by the request's target, path and query as sent; unknown targets get 404). It logs every
// request, can answer late, and can stall: send part of its reply (or nothing) and then hold the
// connection open until the client closes it or the server ends, counting the closes it saw.
// It serves at most maxConnections connections, and stops, closing every connection, when it is
// destroyed. While it lives, NO_PROXY keeps a proxy of the environment away from loopback traffic.

#include "awTestScopedEnv.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace awTest {

class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string reason = "OK";
        std::string body;
        // Further header lines, each ending in "\r\n".
        std::string headers;
        // Waits this long before answering (the client may close meanwhile).
        std::chrono::milliseconds delay{0};
        // Sends only the first stallAfter bytes of the reply (headers included), then holds the
        // connection until the client closes it or the server ends.
        bool stall = false;
        std::size_t stallAfter = 0;
    };

    // A reply of that status with body.
    static Reply status(int code, const std::string& reason, const std::string& body = std::string());

    explicit LoopbackHttpServer(int maxConnections = 64);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // The reply to a request whose target is target ("/feed.xml", "/api?op=x"); replaces one set
    // before. A target with a query that has no entry of its own takes the entry of its path.
    void setReply(const std::string& target, Reply reply);
    // A plain 200 reply with body.
    void setBody(const std::string& target, const std::string& body);

    // "http://127.0.0.1:PORT" + target.
    std::string url(const std::string& target) const;
    int port() const { return m_port; }

    // The head of every request received, in order of arrival.
    std::vector<std::string> requests() const;
    // The target of every request received ("/feed.xml?x=1").
    std::vector<std::string> targets() const;
    int requestCount() const;
    // Stalled connections that the client closed.
    int closedByClient() const { return m_closedByClient.load(); }
    // Waits until count stalled connections were closed by the client, at most timeout; answers
    // whether they were.
    bool waitForClientCloses(int count, std::chrono::milliseconds timeout) const;
    // Waits until count requests arrived, at most timeout.
    bool waitForRequests(int count, std::chrono::milliseconds timeout) const;

private:
    void serve();
    void handle(int connection);
    // Holds the connection until the peer closes it (true) or the server stops (false).
    bool holdUntilClosed(int connection);

    ScopedEnv m_noProxy{"NO_PROXY", "127.0.0.1,localhost"};
    ScopedEnv m_noProxyLower{"no_proxy", "127.0.0.1,localhost"};
    const int m_maxConnections;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_closedByClient{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::map<std::string, Reply> m_replies;
    std::vector<std::string> m_requests;
    std::vector<std::string> m_targets;
    std::vector<std::thread> m_workers;
};

} // namespace awTest
