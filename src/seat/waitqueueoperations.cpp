/*
 * Sends the wait-queue operations and turns their outcome into a WaitQueueReply. The public
 * functions build the form fields and hand them to send, which posts them on a new session and
 * passes the transport result to waitQueueReplyFrom. There a reply is parsed, while failures and
 * parse errors become replies with ok false.
 */
#include "seat/waitqueueoperations.h"

#include "common/launchererror.h"
#include "common/randomkeys.h"
#include "service/servicetransport.h"

namespace kavnir {

namespace {

const QString statusDelayedText = u"접속 대기 상태 확인이 지연되고 있습니다."_qs;

WaitQueueReply badQueueResponse()
{
    return {false, u"BAD_QUEUE_RESPONSE"_qs, u"접속 대기 응답 형식이 올바르지 않습니다."_qs,
            std::nullopt};
}

std::shared_ptr<ServiceSession> sessionFor(const QueueCredentials &credentials)
{
    return std::make_shared<ServiceSession>(
        initServiceSession(credentials.memberId, credentials.password, credentials.deviceId));
}

// Parameters are taken by value because the coroutine outlives the calling statement; references
// could dangle after co_await.
QCoro::Task<WaitQueueReply> send(QueueCredentials credentials, FormFields fields, bool withPassword,
                                 QString fallbackToken, QString delayedText)
{
    // Starts as a network failure, so an exception below still ends in NET_FAIL with delayedText.
    TransportResult result = TransportFailure{TransportFailureKind::network, delayedText};
    try {
        result = co_await postWaitQueueOp(sessionFor(credentials), std::move(fields), withPassword);
    } catch (const std::exception &) {
        // The MAC address or the test-mode probe failed before anything was sent.
    }
    co_return waitQueueReplyFrom(result, fallbackToken, delayedText);
}

} // namespace

WaitQueueReply waitQueueReplyFrom(const TransportResult &result, const QString &fallbackToken,
                                  const QString &delayedText)
{
    if (!result.isReply()) {
        if (result.failure().kind == TransportFailureKind::format)
            return badQueueResponse();
        return {false, u"NET_FAIL"_qs, delayedText, std::nullopt};
    }
    try {
        return parseWaitQueueReply(result.reply(), fallbackToken);
    } catch (const LauncherError &) {
        return badQueueResponse();
    }
}

QCoro::Task<WaitQueueReply> sendQueueProbe(QueueCredentials credentials)
{
    // The fallback token is empty, since a probe asks about the member and has no reservation
    // token yet.
    return send(std::move(credentials), {{u"op"_qs, u"probe"_qs}}, true, {}, statusDelayedText);
}

QCoro::Task<WaitQueueReply> sendQueueStatus(QueueCredentials credentials, QString queueToken)
{
    FormFields fields{{u"op"_qs, u"status"_qs}, {u"queue_token"_qs, queueToken}};
    // The token is also the fallback, so a reply that leaves its token empty still names this
    // reservation.
    return send(std::move(credentials), std::move(fields), false, queueToken, statusDelayedText);
}

QCoro::Task<WaitQueueReply> sendQueueCancel(QueueCredentials credentials, QString queueToken)
{
    // newEventKey runs on each call, so a repeated cancel does not reuse the earlier call's key.
    FormFields fields{{u"op"_qs, u"cancel"_qs},
                      {u"queue_token"_qs, queueToken},
                      {u"cancel_event_key"_qs, newEventKey()}};
    return send(std::move(credentials), std::move(fields), false, queueToken,
                u"접속 대기 취소 확인이 지연되고 있습니다."_qs);
}

} // namespace kavnir
