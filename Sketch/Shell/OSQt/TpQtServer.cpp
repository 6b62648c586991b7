#include "TpQtServer.h"

#include "TpServiceLink.h"
#include "awFileSystemManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char kConnectionName[] = "com.varnholt.VelloquinePro";

// Connecting to a local socket is answered at once; this only bounds a peer that hangs.
constexpr int kProbeMilliseconds = 1000;

// The address of the socket file at path; false when the path does not fit one.
bool addressOf(const QByteArray& path, sockaddr_un& address)
{
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Whether a program listens on the socket file at path.
bool someoneAnswers(const QByteArray& path)
{
    sockaddr_un address;
    if (!addressOf(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // A listener whose queue is full is still there.
    if (!answered && errno == EAGAIN)
        answered = true;
    if (!answered && errno == EINPROGRESS) {
        pollfd wait{fd, POLLOUT, 0};
        int error = 0;
        socklen_t length = sizeof error;
        answered = ::poll(&wait, 1, kProbeMilliseconds) == 1 &&
                   ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
    ::close(fd);
    return answered;
}

} // namespace

TpQtServer::TpQtServer(QObject* parent) : QObject(parent) {}

TpQtServer::~TpQtServer() { stop(); }

QString TpQtServer::socketPath()
{
    QString folder;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        folder = QString::fromLocal8Bit(runtime);
    else if (const awString::IString caches = awFileSystemManager::makeMeTheOne()->defaultUserCachesDirectory();
             caches.length() != 0)
        folder = QString::fromUtf8(caches.asUTF8());
    if (folder.isEmpty())
        return {};
    return QDir(folder).filePath(QString::fromLatin1(kConnectionName));
}

bool TpQtServer::start()
{
    if (isRunning())
        return true;
    const QString path = socketPath();
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address;
    if (!addressOf(native, address))
        return false;
    // Listening would replace the file: first make sure it is nobody's any more.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (someoneAnswers(native))
            return false;
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    // Open to the user only. Until the chmod the file has the mode the mask leaves, which gives
    // nobody else the write permission connecting takes.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    if (::chmod(native.constData(), S_IRWXU) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        ::close(fd);
        (void)::unlink(native.constData());
        return false;
    }
    m_listener = fd;
    m_path = path;
    m_listenNotifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_listenNotifier, &QSocketNotifier::activated, this, &TpQtServer::accept);
    return true;
}

void TpQtServer::stop()
{
    if (!isRunning())
        return;
    delete m_listenNotifier;
    m_listenNotifier = nullptr;
    ::close(m_listener);
    m_listener = -1;
    (void)::unlink(QFile::encodeName(m_path).constData());
    m_path.clear();
    while (!m_connections.empty())
        closeConnection(m_connections.begin()->first);
}

void TpQtServer::accept()
{
    while (isRunning()) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break;
        }
        auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        m_connections[fd].notifier = notifier;
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        // Bytes that came with the connection are read now.
        readFrom(fd);
    }
}

void TpQtServer::readFrom(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    std::string bytes;
    bool ended = false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            bytes.append(buffer, std::size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The sender has closed its end (0), or the connection failed; EAGAIN: all is read.
        ended = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        break;
    }
    std::vector<std::string> lines;
    const bool whole = found->second.reader.feed(bytes, lines);
    if (!whole || ended)
        closeConnection(fd);
    // The connection is not used below: a handler may run a modal loop, in which it ends.
    for (const std::string& line : lines) {
        const TpSnapshotMessages::Message message = TpSnapshotMessages::parse(line);
        if (message.kind == TpSnapshotMessages::eReceiveSnapshot)
            receiveSnapshot();
        else if (message.kind == TpSnapshotMessages::eUpdatePromptResult)
            updatePromptResult(message.value);
    }
}

void TpQtServer::closeConnection(int fd)
{
    const auto found = m_connections.find(fd);
    if (found == m_connections.end())
        return;
    // The notifier may be the one whose signal is being delivered: it goes once that is over.
    found->second.notifier->setEnabled(false);
    found->second.notifier->deleteLater();
    m_connections.erase(found);
    ::close(fd);
}

void TpQtServer::receiveSnapshot()
{
    if (m_snapshotReceiver)
        m_snapshotReceiver();
}

void TpQtServer::updatePromptResult(int answer)
{
    if (answer >= 0 && answer <= 2)
        TpServiceLink::sUpdatePromptResult(answer);
}
