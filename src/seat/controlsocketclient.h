#pragma once

#include "seat/controlcommand.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavnir {

// The push channel of one seat session: says hello with its ticket, checks every frame
// and hands each valid command on, and reconnects with growing waits after a fresh
// ticket whenever the socket drops, until it is stopped. A stopped client is never
// started again; a new session gets a new client.
class ControlSocketClient : public QObject
{
    Q_OBJECT

public:
    using AccessFetcher = std::function<QCoro::Task<std::optional<ControlSocketEndpoint>>()>;
    using CommandHandler = std::function<void(const ControlCommand &)>;
    // The service's clock, against which commands are judged.
    using ServerClock = std::function<qint64()>;

    ControlSocketClient(QString sessionKey, AccessFetcher fetcher, CommandHandler handler,
                        ServerClock clock, QObject *parent = nullptr);
    ~ControlSocketClient() override;

    QString sessionKey() const { return m_sessionKey; }
    bool isStopped() const { return m_stopped; }
    bool isOpen() const;
    // Opens at once, when the endpoint is usable.
    void start(const ControlSocketEndpoint &endpoint);
    void stop();

Q_SIGNALS:
    // The socket opened and the hello went out.
    void opened();
    // The service kept the socket after the hello: it answered a ping or sent a command.
    // Only from here on does a drop count as the first of a new series.
    void accepted();
    // A drop was seen and the next connect is scheduled after `delay`.
    void reconnectScheduled(std::chrono::milliseconds delay);

private:
    void connectSocket(const ControlSocketEndpoint &endpoint, quint64 generation);
    void onOpened(quint64 generation, const QString &ticket);
    void onAccepted(quint64 generation);
    void scheduleReconnect(quint64 generation);
    void handleFrame(const ControlFrame &frame);
    static QCoro::Task<> reconnectAfterAccess(QPointer<ControlSocketClient> self,
                                              quint64 generation);
    void dropSocket();

    QString m_sessionKey;
    AccessFetcher m_fetcher;
    CommandHandler m_handler;
    ServerClock m_clock;
    std::unique_ptr<QWebSocket> m_socket;
    std::unique_ptr<QTimer> m_openTimer;
    std::unique_ptr<QTimer> m_pingTimer;
    std::unique_ptr<QTimer> m_reconnectTimer;
    bool m_stopped = true;
    quint64 m_generation = 0;
    int m_reconnectAttempt = 0;
    bool m_accepted = false; // of the current socket
    SeenCommandIds m_seen;
};

} // namespace kavnir
