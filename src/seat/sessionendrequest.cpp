/*
 * Sends a session's end to the service and decides whether the answer confirms it.
 * sendExitIntentEnd is the way in: it fixes what the end says on the session, then starts
 * sendEndRequest or joins one still running. sendEndRequest posts up to twice and, for a normal
 * end, follows with a status probe. The confirmation and the last failure's phase and code are
 * left on the shared ServiceSession, so callers must keep using the same object.
 */
#include "seat/sessionendrequest.h"

#include "common/randomkeys.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "seat/seatheartbeat.h"
#include "service/servicetransport.h"
#include "service/sessionoperations.h"

#include <QElapsedTimer>
#include <QJsonValue>

namespace kavnir {

namespace {

QString replyCode(const QJsonObject &reply)
{
    // A missing code, or one that is not a string, comes back empty, and the callers put their own
    // code in its place.
    return reply.value(u"code"_qs).toString().trimmed();
}

QString transportKindName(TransportFailureKind kind)
{
    switch (kind) {
    case TransportFailureKind::programExitPending:
        return u"programExitPending"_qs;
    case TransportFailureKind::timeout:
        return u"timeout"_qs;
    case TransportFailureKind::httpStatus:
        return u"httpStatus"_qs;
    case TransportFailureKind::format:
        return u"format"_qs;
    case TransportFailureKind::network:
        return u"network"_qs;
    }
    return {};
}

// The phase and code of a failed exchange; `prefix` is "" for the end, "status_" for
// the probe.
void recordFailure(ServiceSession &session, const TransportFailure &failure, bool probe)
{
    const QString prefix = probe ? u"status_"_qs : QString();
    switch (failure.kind) {
    case TransportFailureKind::timeout:
        session.lastEndPhase = prefix + u"timeout"_qs;
        session.lastEndCode = probe ? u"END_STATUS_TIMEOUT"_qs : u"CLIENT_TIMEOUT"_qs;
        return;
    case TransportFailureKind::httpStatus:
        session.lastEndPhase = prefix + u"http"_qs;
        session.lastEndCode = failure.message;
        return;
    // This kind does not use the prefix: the end says `response_format`, the probe
    // `status_format`.
    case TransportFailureKind::format:
        session.lastEndPhase = probe ? u"status_format"_qs : u"response_format"_qs;
        session.lastEndCode = probe ? u"END_STATUS_BAD_JSON"_qs : u"BAD_JSON_RESPONSE"_qs;
        return;
    // Both kinds share the transport phase, so only the code tells them apart.
    case TransportFailureKind::programExitPending:
    case TransportFailureKind::network:
        session.lastEndPhase = prefix + u"transport"_qs;
        session.lastEndCode = transportKindName(failure.kind);
        return;
    }
}

FormFields endFields(const ServiceSession &session)
{
    // Built from the session alone, so a repeated post carries the same event_key, kind and detail
    // as the first.
    FormFields fields{{u"op"_qs, u"end"_qs},
                      {u"session_key"_qs, session.sessionKey.value_or(QString())},
                      {u"end_kind"_qs, session.exitKind.value_or(u"normal"_qs)},
                      {u"exit_code"_qs, QString::number(session.exitCode)},
                      {u"detail"_qs, session.exitDetail},
                      {u"event_key"_qs, session.exitEventKey.value_or(QString())}};
    if (session.programExit1Pending) {
        fields.append({u"program_exit_1"_qs, u"1"_qs});
        fields.append({u"intent_schema"_qs, u"1"_qs});
        fields.append({u"intent_at"_qs, session.exitIntentTime});
    }
    return fields;
}

} // namespace

bool endReplyConfirms(const QJsonObject &reply)
{
    // `ok` alone does not confirm, it needs `ended` beside it. Comparing with QJsonValue(true)
    // asks for a JSON boolean, so 1 or the string `true` does not count. A session that is gone or
    // has moved to another owner leaves this client nothing to end.
    const QString code = replyCode(reply);
    return (reply.value(u"ok"_qs) == QJsonValue(true) &&
            reply.value(u"ended"_qs) == QJsonValue(true)) ||
           reply.value(u"gone"_qs) == QJsonValue(true) || code == u"SESSION_GONE" ||
           reply.value(u"moved"_qs) == QJsonValue(true) || code == u"SESSION_OWNER_CHANGED";
}

bool endProbeConfirms(const QJsonObject &reply)
{
    // Here `ended` counts without `ok`, but a moved session is no confirmation, unlike in
    // endReplyConfirms.
    return reply.value(u"ended"_qs) == QJsonValue(true) ||
           reply.value(u"gone"_qs) == QJsonValue(true) || replyCode(reply) == u"SESSION_GONE";
}

QCoro::Task<bool> sendEndRequest(std::shared_ptr<ServiceSession> session)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Cleared so that the diagnostics describe this request and not an earlier one.
    session->lastEndCode.clear();
    session->lastEndPhase.clear();
    session->lastEndAttempt = 0;
    session->lastEndElapsedMs = 0;
    const auto confirm = [&] {
        session->endConfirmed = true;
        // The service ended the session, and its reservation with it.
        session->endReservation.reset();
        session->lastEndElapsedMs = stopwatch.elapsed();
    };

    for (int attempt = 1; attempt <= 2; ++attempt) {
        session->lastEndAttempt = attempt;
        const TransportResult result =
            co_await postSessionOp(session, endFields(*session), timings().endOp);
        if (result.isReply()) {
            if (endReplyConfirms(result.reply())) {
                confirm();
                co_return true;
            }
            // A reply that does not confirm is followed by another attempt, just like a failed
            // exchange.
            session->lastEndPhase = u"server_response"_qs;
            const QString code = replyCode(result.reply());
            session->lastEndCode = code.isEmpty() ? u"END_NOT_CONFIRMED"_qs : code;
        } else {
            recordFailure(*session, result.failure(), false);
        }
        // The pause lies between the two attempts only; after the second the code moves on at
        // once.
        if (attempt == 1) {
            co_await sleepAtLeast(timings().endRetryPause);
        }
    }

    // The service may have carried out an end whose reply was lost, so a normal end asks about the
    // session before giving up. A program exit returns unconfirmed after two posts and leaves
    // repeating to its resend loop.
    if (!session->programExit1Pending) {
        const TransportResult probe = co_await postSessionOp(
            session, buildHeartbeatFields(*session, HeartbeatVariant::timeCheck),
            endStatusProbePolicy().timeout);
        if (probe.isReply()) {
            if (endProbeConfirms(probe.reply())) {
                confirm();
                co_return true;
            }
            session->lastEndPhase = u"status_probe"_qs;
            const QString code = replyCode(probe.reply());
            // isOk is tested first: an accepted probe without `ended` means the session still
            // runs, even if the reply has a code. A rejected one keeps its own code, or gets
            // END_STATUS_REJECTED if that is empty.
            session->lastEndCode = probe.isOk()     ? u"SESSION_STILL_ACTIVE"_qs
                                   : code.isEmpty() ? u"END_STATUS_REJECTED"_qs
                                                    : code;
        } else {
            recordFailure(*session, probe.failure(), true);
        }
    }
    session->lastEndElapsedMs = stopwatch.elapsed();
    co_return false;
}

QCoro::Task<bool> sendExitIntentEnd(std::shared_ptr<ServiceSession> session, QString detail,
                                    QString endKind, int exitCode)
{
    // Without a key there is nothing to name to the service, and a confirmed end is not sent
    // twice; both count as done.
    if (!session->sessionKey || session->endConfirmed) {
        co_return true;
    }
    // A finished request is not handed on: a later call sends the same end anew.
    if (!session->endInFlight || session->endInFlight->isFinished()) {
        // The first call decides what the end says. If it was `normal` with code 0, a later call
        // with `window_close` still sends `normal` under the same event key.
        if (!session->exitEventKey) {
            session->exitEventKey = newEventKey();
            session->exitKind = endKind;
            session->exitCode = exitCode;
            session->exitDetail = detail;
        }
        session->endInFlight = SharedResult<bool>::start(sendEndRequest(session));
    }
    // A copy, because another call may replace endInFlight while this one waits.
    const SharedResult<bool> pending = *session->endInFlight;
    co_return co_await pending.result();
}

} // namespace kavnir
