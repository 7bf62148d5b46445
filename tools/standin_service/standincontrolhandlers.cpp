/*
 * Handles the session operations around the control channel: handing out access to the socket and
 * recording what the client acknowledges. The handlers find their session through namedSession()
 * and write to the StandinSeatSession kept in the service's state. A ticket issued by
 * socketAccess() is what the client later presents in its hello on the WebSocket.
 */
#include "standincontrolhandlers.h"

#include "standinservice.h"

namespace kavnir::standin {

namespace {

StandinSeatSession *namedSession(StandinService &service, const StandinRequest &request,
                                 const StandinMember &member)
{
    StandinSeatSession *session =
        service.state().seatSession(field(request, QStringLiteral("session_key")));
    // A session of another member is treated like one that does not exist, so the reply does not
    // tell the two apart.
    return session && session->userId == member.userId ? session : nullptr;
}

QJsonObject socketAccess(StandinService &service, const StandinRequest &request,
                         StandinMember &member)
{
    StandinSeatSession *session = namedSession(service, request, member);
    if (!session)
        return StandinService::refusal(QStringLiteral("SESSION_GONE"),
                                       QStringLiteral("세션을 찾을 수 없습니다."));
    // Counted before the ended check, so requests for a session that is over count too.
    ++session->socketAccessRequests;
    if (session->ended) {
        // An ended session is still an `ok` reply, without URL or ticket; the result code is added
        // only when the session has one.
        QJsonObject reply{{QStringLiteral("ok"), true}, {QStringLiteral("ended"), true}};
        if (session->resultCode)
            reply.insert(QStringLiteral("result_code"), *session->resultCode);
        return reply;
    }
    return QJsonObject{
        {QStringLiteral("ok"), true},
        {QStringLiteral("socket_url"), service.socketUrl()},
        {QStringLiteral("socket_ticket"), service.state().issueSocketTicket(session->sessionKey)}};
}

QJsonObject controlAck(StandinService &service, const StandinRequest &request,
                       StandinMember &member)
{
    StandinSeatSession *session = namedSession(service, request, member);
    const QString state = field(request, QStringLiteral("ack_state"));
    const QString commandId = field(request, QStringLiteral("command_id"));
    // The acknowledgement has to name its command and be either `received` or `applied`; otherwise
    // nothing is recorded.
    if (!session || commandId.isEmpty() || (state != u"received" && state != u"applied"))
        return StandinService::refusal(QStringLiteral("BAD_REQUEST"),
                                       QStringLiteral("요청 형식이 올바르지 않습니다."));
    session->controlAcks.append({commandId, state});
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("acknowledged"), true}};
}

QJsonObject releaseAck(StandinService &service, const StandinRequest &request,
                       StandinMember &member)
{
    StandinSeatSession *session = namedSession(service, request, member);
    if (!session)
        return StandinService::refusal(QStringLiteral("SESSION_GONE"),
                                       QStringLiteral("세션을 찾을 수 없습니다."));
    session->releaseAcks.append({field(request, QStringLiteral("command_id")),
                                 field(request, QStringLiteral("ack_state"))});
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("acknowledged"), true}};
}

} // namespace

void installControlHandlers(StandinService &service)
{
    // Install these before building StandinHandoffDesk: its constructor wraps the `socket_access`
    // and `control_ack` handlers it finds with an owner check, and puts its own handler in place
    // of `handoff_release_ack`.
    service.setSessionHandler(QStringLiteral("socket_access"), socketAccess);
    service.setSessionHandler(QStringLiteral("control_ack"), controlAck);
    service.setSessionHandler(QStringLiteral("handoff_release_ack"), releaseAck);
}

} // namespace kavnir::standin
