#pragma once

#include "standincontrolchannel.h"
#include "standinfault.h"
#include "standinrequest.h"
#include "standinstate.h"

#include <QHash>
#include <QHttpServer>
#include <QJsonObject>
#include <QObject>
#include <QUrl>

#include <functional>

class QHttpServerRequest;
class QHttpServerResponder;

namespace kavnir::standin {

// The stand-in of the remote seat service: HTTPS on loopback, the `/client/kavnirv4/`
// endpoints answering from a fixture-seeded state, a Date header on every reply, and
// faults that tests switch on per endpoint or operation. It never logs passwords.
class StandinService : public QObject
{
    Q_OBJECT

public:
    // Answers one operation of a front for a member whose common fields checked out.
    using Handler =
        std::function<QJsonObject(StandinService &, const StandinRequest &, StandinMember &)>;

    explicit StandinService(StandinState state, QObject *parent = nullptr);
    ~StandinService() override;

    // Listens on 127.0.0.1 (port 0 picks a free one) with the given certificate.
    bool listen(quint16 port = 0,
                const QString &certificateFile = QStringLiteral(KAVNIR_STANDIN_CERT_FILE),
                const QString &keyFile = QStringLiteral(KAVNIR_STANDIN_KEY_FILE));
    quint16 port() const { return m_port; }
    // https://127.0.0.1:<port>, the service host to give the launcher.
    QUrl baseUrl() const;

    StandinState &state() { return m_state; }
    // The push channel on the same port, and its address as the service hands it out.
    StandinControlChannel &controlChannel() { return *m_controlChannel; }
    QString socketUrl() const;

    // Operations of `api_session.php` and `api_wait_queue.php`; an op without a
    // handler is refused.
    void setSessionHandler(const QString &op, Handler handler);
    void setWaitQueueHandler(const QString &op, Handler handler);
    // The session handler of `op`, empty when there is none; lets a later part wrap it.
    Handler sessionHandler(const QString &op) const { return m_sessionHandlers.value(op); }

    // `target` is a file ("api_login_try.php") or a file and an op
    // ("api_session.php:heartbeat"); the more precise one wins.
    void setFault(const QString &target, const StandinFault &fault);

    // Answers GET of `file` under the client path with `handler`, for what is not a form.
    using RawHandler = std::function<void(const QHttpServerRequest &, QHttpServerResponder &&)>;
    void routeGet(const QString &file, RawHandler handler);
    // The same for a path outside the client path, e.g. "/client/notice111.html".
    void routeGetPath(const QString &path, RawHandler handler);
    // Answers POST of `file` under the client path with `handler`.
    void routePost(const QString &file, RawHandler handler);
    void clearFaults();

    // Every form request received, in order.
    const QList<StandinRequest> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

    static QJsonObject refusal(const QString &code, const QString &message);
    // The answer to an op on a seat session the service no longer holds, marked gone so
    // that the launcher stops asking after it.
    static QJsonObject sessionGone();
    // The answer to the old owner of a seat session that has moved to another computer.
    static QJsonObject ownerChanged();

Q_SIGNALS:
    // One line per request for the executable's console; carries no field values but
    // the member ID and the op.
    void requestHandled(const QString &summary);

private:
    struct Reply
    {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
        QByteArray date;
    };

    void handle(const QString &file, const QHttpServerRequest &request,
                QHttpServerResponder &&responder);
    QJsonObject answer(const StandinRequest &request);
    QJsonObject login(const StandinRequest &request);
    QJsonObject front(const StandinRequest &request, const QHash<QString, Handler> &handlers,
                      bool waitQueue);
    std::optional<StandinFault> takeFault(const StandinRequest &request);
    Reply makeReply(const QJsonObject &object, const std::optional<StandinFault> &fault) const;
    static void write(QHttpServerResponder &responder, const Reply &reply);

    StandinState m_state;
    QHttpServer m_server;
    quint16 m_port = 0;
    QHash<QString, Handler> m_sessionHandlers;
    QHash<QString, Handler> m_waitQueueHandlers;
    QHash<QString, StandinFault> m_faults;
    QList<StandinRequest> m_requests;
    std::unique_ptr<StandinControlChannel> m_controlChannel;
};

} // namespace kavnir::standin
