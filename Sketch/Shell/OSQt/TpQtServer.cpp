#include "TpQtServer.h"

#include "TpServiceLink.h"
#include "awFileSystemManager.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdlib>

namespace {

const char kConnectionName[] = "com.varnholt.VelloquinePro";

// Connecting to a local socket is answered at once; this only bounds a peer that hangs.
constexpr int kProbeMilliseconds = 1000;

// Whether a program listens on the socket file at path.
bool someoneAnswers(const QString& path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool answered = probe.waitForConnected(kProbeMilliseconds);
    probe.abort();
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
    if (m_server)
        return true;
    const QString path = socketPath();
    if (path.isEmpty())
        return false;
    // Listening would replace the file: first make sure it is nobody's any more.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (someoneAnswers(path))
            return false;
        if (!QLocalServer::removeServer(path))
            return false;
    }
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &TpQtServer::accept);
    m_server = server;
    return true;
}

void TpQtServer::stop()
{
    if (!m_server)
        return;
    QLocalServer* server = m_server;
    m_server = nullptr;
    server->close();
    // The connections are the server's children and go with it.
    delete server;
    m_readers.clear();
}

void TpQtServer::accept()
{
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* socket = m_server->nextPendingConnection();
        if (!socket)
            break;
        m_readers[socket];
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { m_readers.erase(socket); });
        // Bytes that came with the connection are read now.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void TpQtServer::readFrom(QLocalSocket* socket)
{
    const auto found = m_readers.find(socket);
    if (found == m_readers.end())
        return;
    const QByteArray bytes = socket->readAll();
    std::vector<std::string> lines;
    const bool whole = found->second.feed(std::string_view(bytes.constData(), std::size_t(bytes.size())), lines);
    if (!whole)
        socket->abort();
    // The socket is not used below: a handler may run a modal loop, in which the connection ends.
    for (const std::string& line : lines) {
        const TpSnapshotMessages::Message message = TpSnapshotMessages::parse(line);
        if (message.kind == TpSnapshotMessages::eReceiveSnapshot)
            receiveSnapshot();
        else if (message.kind == TpSnapshotMessages::eUpdatePromptResult)
            updatePromptResult(message.value);
    }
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
