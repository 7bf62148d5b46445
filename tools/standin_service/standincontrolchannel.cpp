/*
 * Accepts WebSocket connections from the HTTP server and ties them to seat sessions. A socket
 * enters m_peers with an empty session key, and readHello() fills the key in once a hello with a
 * valid ticket arrives. The pushes, drop() and openSockets() find their sockets by that key, and
 * forget() removes a socket when it disconnects.
 */
#include "standincontrolchannel.h"

#include "standinstate.h"

#include <QAbstractHttpServer>
#include <QJsonDocument>

namespace kavnir::standin {

StandinControlChannel::StandinControlChannel(QAbstractHttpServer &server, StandinState &state,
                                             QObject *parent)
    : QObject(parent)
    , m_server(server)
    , m_state(state)
{
    connect(&m_server, &QAbstractHttpServer::newWebSocketConnection, this,
            &StandinControlChannel::acceptPending);
}

StandinControlChannel::~StandinControlChannel()
{
    // Destroying m_peers closes the sockets, and their disconnected signal would call forget() on
    // a list being torn down; cutting the connections first prevents that.
    for (Peer &peer : m_peers)
        peer.socket->disconnect(this);
}

void StandinControlChannel::acceptPending()
{
    while (m_server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server.nextPendingWebSocketConnection();
        if (!socket)
            return;
        QWebSocket *raw = socket.get();
        if (raw->requestUrl().path() != QStringLiteral("/client/kavnirv4/ws")) {
            raw->close(QWebSocketProtocol::CloseCodePolicyViolated);
            raw->deleteLater();
            // deleteLater() now owns the socket, so the unique_ptr has to let go or it would be
            // deleted twice.
            socket.release();
            continue;
        }
        connect(raw, &QWebSocket::textMessageReceived, this,
                [this, raw](const QString &text) { readHello(raw, text); });
        connect(raw, &QWebSocket::disconnected, this, [this, raw] { forget(raw); });
        m_peers.push_back(Peer{std::move(socket), QString()});
    }
}

void StandinControlChannel::readHello(QWebSocket *socket, const QString &text)
{
    // Text that is not a JSON object parses to an empty object, fails the type check below and
    // closes the socket.
    const QJsonObject hello = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString ticket = hello.value(QStringLiteral("ticket")).toString();
    StandinSeatSession *session = m_state.seatSessionOfTicket(ticket);
    if (hello.value(QStringLiteral("type")) != QStringLiteral("hello") || !session ||
        session->ended || m_closingAtHello) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
        return;
    }
    for (Peer &peer : m_peers) {
        if (peer.socket.get() == socket)
            peer.sessionKey = session->sessionKey;
    }
    m_hellos.append(Hello{session->sessionKey, ticket, text.toUtf8()});
    Q_EMIT helloReceived(session->sessionKey);
}

void StandinControlChannel::forget(QWebSocket *socket)
{
    for (auto peer = m_peers.begin(); peer != m_peers.end(); ++peer) {
        if (peer->socket.get() != socket)
            continue;
        // This runs inside the socket's own disconnected signal, so the socket is released and
        // deleted later rather than destroyed by the erase.
        QWebSocket *gone = peer->socket.release();
        gone->disconnect(this);
        gone->deleteLater();
        m_peers.erase(peer);
        return;
    }
}

int StandinControlChannel::push(const QString &sessionKey, const QJsonObject &message)
{
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    int sent = 0;
    for (Peer &peer : m_peers) {
        // Sockets still waiting for their hello have an empty key, so an empty argument must not
        // match them.
        if (!sessionKey.isEmpty() && peer.sessionKey == sessionKey) {
            peer.socket->sendTextMessage(text);
            ++sent;
        }
    }
    return sent;
}

int StandinControlChannel::pushBinary(const QString &sessionKey, const QByteArray &bytes)
{
    int sent = 0;
    for (Peer &peer : m_peers) {
        if (!sessionKey.isEmpty() && peer.sessionKey == sessionKey) {
            peer.socket->sendBinaryMessage(bytes);
            ++sent;
        }
    }
    return sent;
}

void StandinControlChannel::drop(const QString &sessionKey)
{
    // Closing can emit disconnected at once, and forget() then erases from m_peers; collecting the
    // sockets first keeps that out of the loop over m_peers.
    QList<QWebSocket *> closing;
    for (Peer &peer : m_peers) {
        if (peer.sessionKey == sessionKey)
            closing.append(peer.socket.get());
    }
    for (QWebSocket *socket : closing)
        socket->close(QWebSocketProtocol::CloseCodeGoingAway);
}

int StandinControlChannel::openSockets(const QString &sessionKey) const
{
    int open = 0;
    for (const Peer &peer : m_peers) {
        // A socket that is closing stays in m_peers until it reports disconnected, so its state is
        // checked as well.
        if (peer.sessionKey == sessionKey &&
            peer.socket->state() == QAbstractSocket::ConnectedState)
            ++open;
    }
    return open;
}

} // namespace kavnir::standin
