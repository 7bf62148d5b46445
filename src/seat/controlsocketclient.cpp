/*
 * Runs one web socket through a cycle: connect, say hello, ping, and after a drop wait, fetch a
 * new endpoint and connect again. Drops, socket errors and a connect that takes too long all lead
 * to scheduleReconnect, which permits one pending wait at a time. Frames pass through
 * parseControlFrame, and valid commands reach the handler on a later turn of the event loop. The
 * generation number ties delayed work to the start it belongs to, so whatever was begun before a
 * stop ends without effect.
 */
#include "seat/controlsocketclient.h"

#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "service/serviceendpoint.h"

#include <QPointer>

namespace kavnir {

namespace {

// A socket is let go on a later turn: it may be the one whose signal is being handled.
void releaseSocket(std::unique_ptr<QWebSocket> &socket)
{
    if (!socket)
        return;
    QWebSocket *gone = socket.release();
    // The signals are cut before the abort, because a disconnected signal from it would otherwise
    // schedule a reconnect for a socket dropped on purpose.
    gone->disconnect();
    gone->abort();
    gone->deleteLater();
}

void stopTimer(std::unique_ptr<QTimer> &timer)
{
    if (timer)
        timer->stop();
    timer.reset();
}

} // namespace

ControlSocketClient::ControlSocketClient(QString sessionKey, AccessFetcher fetcher,
                                         CommandHandler handler, ServerClock clock, QObject *parent)
    : QObject(parent)
    , m_sessionKey(std::move(sessionKey))
    , m_fetcher(std::move(fetcher))
    , m_handler(std::move(handler))
    , m_clock(std::move(clock))
{}

ControlSocketClient::~ControlSocketClient()
{
    stop();
}

bool ControlSocketClient::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ControlSocketClient::start(const ControlSocketEndpoint &endpoint)
{
    stop();
    if (!isUsableEndpoint(endpoint))
        return;
    m_stopped = false;
    m_reconnectAttempt = 0;
    connectSocket(endpoint, m_generation);
}

void ControlSocketClient::stop()
{
    m_stopped = true;
    // Makes waits and fetches already under way stale. A first start moves the number from 0 to 1;
    // a stop during a fetch makes it 2, and the fetch, still holding 1, ends without connecting.
    ++m_generation;
    stopTimer(m_reconnectTimer);
    dropSocket();
}

void ControlSocketClient::dropSocket()
{
    stopTimer(m_openTimer);
    stopTimer(m_pingTimer);
    releaseSocket(m_socket);
}

void ControlSocketClient::connectSocket(const ControlSocketEndpoint &endpoint, quint64 generation)
{
    if (m_stopped || generation != m_generation)
        return;
    dropSocket();
    const QUrl url(endpoint.url);
    m_socket = std::make_unique<QWebSocket>();
    // The TLS settings must be in place before open() begins the handshake.
    m_socket->setSslConfiguration(serviceSslConfiguration(url));
    QWebSocket *socket = m_socket.get();
    const QString ticket = endpoint.ticket;
    connect(socket, &QWebSocket::connected, this,
            [this, generation, ticket] { onOpened(generation, ticket); });
    connect(socket, &QWebSocket::disconnected, this,
            [this, generation] { scheduleReconnect(generation); });
    connect(socket, QOverload<QAbstractSocket::SocketError>::of(&QWebSocket::error), this,
            [this, generation] { scheduleReconnect(generation); });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        handleFrame({text.toUtf8(), false});
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &bytes) {
        handleFrame({bytes, true});
    });
    // Pings start only after the hello is sent, so a pong shows that the service kept the socket
    // past it.
    connect(socket, &QWebSocket::pong, this, [this, generation] { onAccepted(generation); });

    m_openTimer = std::make_unique<QTimer>();
    m_openTimer->setSingleShot(true);
    // Covers a connect that neither succeeds nor fails: when the time is up it is treated like a
    // drop.
    connect(m_openTimer.get(), &QTimer::timeout, this,
            [this, generation] { scheduleReconnect(generation); });
    m_openTimer->start(timings().controlSocketConnect);
    socket->open(url);
}

void ControlSocketClient::onOpened(quint64 generation, const QString &ticket)
{
    if (m_stopped || generation != m_generation) {
        dropSocket();
        return;
    }
    stopTimer(m_openTimer);
    // The waits grow on until the service shows it took the hello: one that accepts
    // the socket and closes it again must not be asked once a second.
    m_accepted = false;
    m_pingTimer = std::make_unique<QTimer>();
    QWebSocket *socket = m_socket.get();
    // The socket is the context object, so the connection goes away with it and no ping reaches a
    // deleted socket.
    connect(m_pingTimer.get(), &QTimer::timeout, socket, [socket] { socket->ping(); });
    m_pingTimer->start(timings().controlSocketPing);
    socket->sendTextMessage(QString::fromUtf8(controlHelloMessage(ticket)));
    Q_EMIT opened();
}

void ControlSocketClient::onAccepted(quint64 generation)
{
    if (m_stopped || generation != m_generation || m_accepted)
        return;
    // Later pongs and commands on the same socket return above, so the signal goes out once per
    // opened socket.
    m_accepted = true;
    m_reconnectAttempt = 0;
    Q_EMIT accepted();
}

void ControlSocketClient::scheduleReconnect(quint64 generation)
{
    // One failure can raise both the error and the disconnected signal. The pending timer makes
    // the second call return, so a drop counts once and the wait does not grow twice.
    if (m_stopped || generation != m_generation || m_reconnectTimer)
        return;
    dropSocket();
    const std::chrono::milliseconds delay =
        reconnectDelay(m_reconnectAttempt, timings().controlSocketReconnectSecond);
    // Stops at 4, the index of the longest wait. Six drops in a row without acceptance wait 1, 2,
    // 5, 10, 15 and 15 units of the configured second.
    if (m_reconnectAttempt < 4)
        ++m_reconnectAttempt;
    m_reconnectTimer = std::make_unique<QTimer>();
    m_reconnectTimer->setSingleShot(true);
    // The handler empties the timer member before fetching; a failed fetch could not schedule the
    // next wait while it was still set.
    connect(m_reconnectTimer.get(), &QTimer::timeout, this, [this, generation] {
        // Deleting the timer from its own signal is left to a later turn.
        m_reconnectTimer.release()->deleteLater();
        if (m_stopped || generation != m_generation)
            return;
        runDetached(reconnectAfterAccess(QPointer<ControlSocketClient>(this), generation), lcSeat,
                    "control socket reconnect");
    });
    m_reconnectTimer->start(delay);
    Q_EMIT reconnectScheduled(delay);
}

QCoro::Task<> ControlSocketClient::reconnectAfterAccess(QPointer<ControlSocketClient> self,
                                                        quint64 generation)
{
    // The client may be destroyed during the fetch, so this is static and checks the guarded
    // pointer before touching a member again.
    QCoro::Task<std::optional<ControlSocketEndpoint>> fetching = self->m_fetcher();
    const std::optional<ControlSocketEndpoint> endpoint = co_await std::move(fetching);
    if (!self || self->m_stopped || generation != self->m_generation)
        co_return;
    // A failed fetch counts as one more failed attempt and lengthens the next wait.
    if (endpoint)
        self->connectSocket(*endpoint, generation);
    else
        self->scheduleReconnect(generation);
}

void ControlSocketClient::handleFrame(const ControlFrame &frame)
{
    if (m_stopped)
        return;
    std::optional<ControlCommand> command = parseControlFrame(frame, m_sessionKey, m_clock());
    if (!command)
        return;
    // Any valid command proves acceptance, even a repeat that is filtered out just below. An
    // invalid frame does not.
    onAccepted(m_generation);
    // Only terminate commands are filtered by id; a repeated release reaches the handler again.
    // The ids belong to the client, not the socket, so a command pushed again after a reconnect is
    // still recognised.
    if (command->action == QString::fromUtf16(terminateSessionAction) &&
        !rememberCommandId(m_seen, command->commandId))
        return;
    // Handled on a later turn: handling a command may close this very socket.
    QMetaObject::invokeMethod(
        this,
        [this, command = *command] {
            // Checked again because a stop can come between queuing the command and this turn.
            if (!m_stopped)
                m_handler(command);
        },
        Qt::QueuedConnection);
}

} // namespace kavnir
