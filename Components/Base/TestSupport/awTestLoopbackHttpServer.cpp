/*
 * An acceptor thread polls the listening socket and gives each connection it accepts a worker
 * thread, which reads one request, logs it, copies its reply out of the table and sends it. The
 * mutex guards the table and both logs, which the test's calls share with the workers, and the
 * condition variable wakes waiting tests when a request is logged or a client's close is counted.
 * The loops that wait for a client or for time to pass do so in short slices and look at the stop
 * flag, so the destructor can join the threads soon after setting it.
 */
#include "awTestLoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace awTest {

LoopbackHttpServer::LoopbackHttpServer(int maxConnections) : m_maxConnections(maxConnections)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname() then reads back for url().
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 16) != 0 || ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ADD_FAILURE() << "cannot listen on 127.0.0.1";
        return;
    }
    m_port = ntohs(addr.sin_port);
    // Started last, because serve() uses the listening socket; after a failure above no thread
    // runs and the port stays 0.
    m_acceptor = std::thread([this] { serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The acceptor is joined before the workers because it alone adds to m_workers; after that the
    // list can be walked without a lock. The listening socket is closed once nothing polls it.
    m_stop = true;
    if (m_acceptor.joinable())
        m_acceptor.join();
    for (std::thread& worker : m_workers)
        worker.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

LoopbackHttpServer::Reply LoopbackHttpServer::status(int code, const std::string& reason, const std::string& body)
{
    Reply reply;
    reply.status = code;
    reply.reason = reason;
    reply.body = body;
    return reply;
}

void LoopbackHttpServer::setReply(const std::string& target, Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[target] = std::move(reply);
}

void LoopbackHttpServer::setBody(const std::string& target, const std::string& body)
{
    Reply reply;
    reply.body = body;
    setReply(target, std::move(reply));
}

std::string LoopbackHttpServer::url(const std::string& target) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + target;
}

std::vector<std::string> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> LoopbackHttpServer::targets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_targets;
}

int LoopbackHttpServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

bool LoopbackHttpServer::waitForClientCloses(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate is checked under the mutex that handle() holds while counting, so a close
    // between the check and the wait cannot be missed.
    return m_changed.wait_for(lock, timeout, [&] { return m_closedByClient.load() >= count; });
}

bool LoopbackHttpServer::waitForRequests(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return static_cast<int>(m_requests.size()) >= count; });
}

void LoopbackHttpServer::serve()
{
    // Only accepted connections count towards the limit; a poll that times out or a failed accept
    // does not use one up.
    for (int served = 0; served < m_maxConnections && !m_stop;) {
        pollfd pfd{m_listen, POLLIN, 0};
        if (::poll(&pfd, 1, 20) <= 0)
            continue;
        const int connection = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        ++served;
        // The descriptor is captured by value, since the worker outlives this turn of the loop.
        // Closing it here covers every early return of handle().
        m_workers.emplace_back([this, connection] {
            handle(connection);
            ::close(connection);
        });
    }
}

bool LoopbackHttpServer::holdUntilClosed(int connection)
{
    char buffer[512];
    while (!m_stop) {
        pollfd pfd{connection, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 20);
        if (ready < 0)
            return true;
        if (ready == 0)
            continue;
        // Bytes the client still sends are read and dropped; 0 (closed) and an error such as a
        // reset both count as the client's close.
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return true;
    }
    return false;
}

void LoopbackHttpServer::handle(int connection)
{
    std::string request;
    char buffer[4096];
    // The whole text is searched each time, so a blank line split between two reads is still
    // found. Reading also ends at 64 KiB without one, and what has arrived is then treated as the
    // request.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
        pollfd pfd{connection, POLLIN, 0};
        const int ready = ::poll(&pfd, 1, 20);
        if (m_stop)
            return;
        if (ready <= 0)
            continue;
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // "GET /feed.xml?x=1 HTTP/1.1" has its spaces at 3 and 17, so the target is the 13 characters
    // from 4. With fewer than two spaces it is empty.
    const std::size_t sp1 = request.find(' ');
    const std::size_t sp2 = sp1 == std::string::npos ? std::string::npos : request.find(' ', sp1 + 1);
    const std::string target = sp2 == std::string::npos ? std::string() : request.substr(sp1 + 1, sp2 - sp1 - 1);
    Reply reply;
    reply.status = 404;
    reply.reason = "Not Found";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
        m_targets.push_back(target);
        auto found = m_replies.find(target);
        // Without a '?' this repeats the lookup that just failed, and the 404 stands.
        if (found == m_replies.end())
            found = m_replies.find(target.substr(0, target.find('?')));
        if (found != m_replies.end())
            reply = found->second;
    }
    // Told before the delay, so a test can wait for the request and act while its reply is still
    // pending.
    m_changed.notify_all();

    const auto until = std::chrono::steady_clock::now() + reply.delay;
    while (std::chrono::steady_clock::now() < until) {
        if (m_stop)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Content-Length gives the full body size even for a stalled reply, so a client cut off within
    // the body knows that more is due.
    const std::string whole = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason +
                              "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(reply.body.size()) +
                              "\r\nConnection: close\r\n" + reply.headers + "\r\n" + reply.body;
    const std::size_t toSend = reply.stall ? std::min(reply.stallAfter, whole.size()) : whole.size();
    std::size_t sent = 0;
    while (sent < toSend) {
        // MSG_NOSIGNAL turns a send to a closed connection into an error instead of a SIGPIPE that
        // would end the test program. A send may take only part, hence the loop.
        const ssize_t n = ::send(connection, whole.data() + sent, toSend - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += static_cast<std::size_t>(n);
    }
    if (reply.stall && holdUntilClosed(connection)) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_closedByClient;
        }
        m_changed.notify_all();
    }
}

} // namespace awTest
