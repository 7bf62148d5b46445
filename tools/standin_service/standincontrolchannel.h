#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QWebSocket>

#include <memory>

class QAbstractHttpServer;

namespace kavnir::standin {

class StandinState;

// The service's push channel on the stand-in's own TLS port: a socket counts for a seat
// session once its hello presents a ticket handed out for that session; tests push
// commands to it and drop it.
class StandinControlChannel : public QObject
{
    Q_OBJECT

public:
    StandinControlChannel(QAbstractHttpServer &server, StandinState &state,
                          QObject *parent = nullptr);
    ~StandinControlChannel() override;

    // Sends one message as a text frame to every socket of the session; the number of
    // sockets it went to.
    int push(const QString &sessionKey, const QJsonObject &message);
    int pushBinary(const QString &sessionKey, const QByteArray &bytes);
    // Closes the session's sockets from the service's side.
    void drop(const QString &sessionKey);
    int openSockets(const QString &sessionKey) const;
    // A service that takes the socket and then closes it at the hello, whatever the
    // ticket.
    void setClosingAtHello(bool closing) { m_closingAtHello = closing; }

    struct Hello
    {
        QString sessionKey;
        QString ticket;
        QByteArray text;
    };
    const QList<Hello> &hellos() const { return m_hellos; }

Q_SIGNALS:
    void helloReceived(const QString &sessionKey);

private:
    struct Peer
    {
        std::unique_ptr<QWebSocket> socket;
        QString sessionKey;
    };

    void acceptPending();
    void readHello(QWebSocket *socket, const QString &text);
    void forget(QWebSocket *socket);

    QAbstractHttpServer &m_server;
    StandinState &m_state;
    std::vector<Peer> m_peers;
    QList<Hello> m_hellos;
    bool m_closingAtHello = false;
};

} // namespace kavnir::standin
