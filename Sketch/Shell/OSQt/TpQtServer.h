#pragma once
// The application's local socket for its companion programs: the screen-capture program says a
// capture is waiting, the update program reports the answer to its prompt (the messages of
// TpSnapshotMessages, one per line, the sender never waits for a reply). The socket is
// "com.varnholt.VelloquinePro" in $XDG_RUNTIME_DIR (else in the user's caches folder), open to
// the user only. A socket file nobody answers on (left by a program that ended without closing
// it) is removed and taken; one another running instance answers on makes start() false, and
// the application runs without a server. Messages are handled on the main thread's event loop.

#include "TpSnapshotMessages.h"

#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QSocketNotifier;

class TpQtServer final : public QObject {
public:
    explicit TpQtServer(QObject* parent = nullptr);
    ~TpQtServer() override;

    // Listens; true when listening (also when it already was).
    bool start();
    // Stops listening, drops the connections and removes the socket file; nothing when stopped.
    void stop();
    bool isRunning() const { return m_listener >= 0; }

    // A capture is waiting: the receiver set with setSnapshotReceiver is called.
    void receiveSnapshot();
    // The update prompt's answer: 0, 1 and 2 reach the update checks (TpServiceLink); other
    // values are ignored.
    void updatePromptResult(int answer);

    void setSnapshotReceiver(std::function<void()> receiver) { m_snapshotReceiver = std::move(receiver); }

    // The socket's path: $XDG_RUNTIME_DIR (an absolute path) else the caches folder, joined with
    // the connection name; empty when neither is known.
    static QString socketPath();

private:
    // A plain socket and socket notifiers: the program then loads no network library.
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        TpSnapshotMessages::LineReader reader; // the partial line
    };

    void accept();
    // Takes what connection fd has sent; ends the connection at its end or at a line too long.
    void readFrom(int fd);
    void closeConnection(int fd);

    int m_listener = -1;
    QSocketNotifier* m_listenNotifier = nullptr;
    QString m_path;
    std::map<int, Connection> m_connections;
    std::function<void()> m_snapshotReceiver;
};
