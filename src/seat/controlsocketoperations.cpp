/*
 * Exchanges the two session operations behind the control socket: one asks for a new endpoint, the
 * other reports how far a command got. Both need a session key and send nothing without one. The
 * endpoint reply is also written into the shared session, so the stored address, ticket and result
 * code follow the latest reply.
 */
#include "seat/controlsocketoperations.h"

#include "common/jsonfields.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "seat/seatlaunchinfo.h"
#include "service/servicetransport.h"
#include "service/sessionoperations.h"

namespace kavnir {

QCoro::Task<std::optional<ControlSocketEndpoint>>
fetchSocketAccess(std::shared_ptr<ServiceSession> session)
{
    if (!session->sessionKey)
        co_return std::nullopt;
    const FormFields fields{{u"op"_qs, u"socket_access"_qs},
                            {u"session_key"_qs, *session->sessionKey}};
    const TransportResult result = co_await postSessionOp(
        session, fields, sessionOperationPolicy(u"socket_access"_qs)->timeout);
    // Without a reply the session keeps its old address, ticket and result code.
    if (!result.isReply())
        co_return std::nullopt;
    co_return applySocketAccessReply(*session, result.reply());
}

std::optional<ControlSocketEndpoint> applySocketAccessReply(ServiceSession &session,
                                                            const QJsonObject &reply)
{
    // Both flags are compared with a JSON true, so a text "true" or the number 1 does not count.
    // An ended session takes the refusal path even when ok is true.
    if (reply.value(u"ended") != QJsonValue(true) && reply.value(u"ok") == QJsonValue(true)) {
        session.socketUrl = replyText(reply.value(u"socket_url"));
        session.socketTicket = replyText(reply.value(u"socket_ticket"));
        const ControlSocketEndpoint endpoint{session.socketUrl, session.socketTicket};
        // The session keeps the new address and ticket even when they fail this check and the
        // caller gets none.
        if (isUsableEndpoint(endpoint))
            return endpoint;
        return std::nullopt;
    }
    const QJsonValue code = reply.value(u"result_code");
    // A missing or null code clears the stored one, while a code that cannot be read as an int
    // leaves it unchanged.
    if (code.isUndefined() || code.isNull()) {
        session.resultCode.reset();
    } else if (const std::optional<int> whole = jsonWholePart<int>(code)) {
        session.resultCode = *whole;
    }
    return std::nullopt;
}

bool controlAckConfirmed(const QJsonObject &reply)
{
    return reply.value(u"ok") == QJsonValue(true) &&
           reply.value(u"acknowledged") == QJsonValue(true);
}

QCoro::Task<bool> sendControlAck(std::shared_ptr<ServiceSession> session, QString commandId,
                                 QString ackState)
{
    if (!session->sessionKey)
        co_return false;
    const SessionOperationPolicy policy = *sessionOperationPolicy(u"control_ack"_qs);
    const FormFields fields{{u"op"_qs, u"control_ack"_qs},
                            {u"session_key"_qs, *session->sessionKey},
                            {u"command_id"_qs, commandId},
                            {u"ack_state"_qs, ackState}};
    for (int attempt = 1; attempt <= policy.attempts; ++attempt) {
        // The first try goes out at once; the second waits for pause 0, the third for pause 1.
        if (attempt > 1)
            co_await sleepAtLeast(policy.pauses.value(attempt - 2));
        const TransportResult result = co_await postSessionOp(session, fields, policy.timeout);
        // A reply that does not confirm is retried just like no reply at all.
        if (result.isReply() && controlAckConfirmed(result.reply()))
            co_return true;
    }
    co_return false;
}

} // namespace kavnir
