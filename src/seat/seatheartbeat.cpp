/*
 * Builds a session's heartbeat requests, sends them and turns the replies into answers. The send
 * functions set the session's viewer state where the variant calls for it, post the fields, and
 * let applyHeartbeatReply write the reply into the session. Two exchange helpers do the posting:
 * one keeps just the effect, the other also keeps the raw reply for callers that read further
 * fields from it. A failed exchange comes back as an empty optional, which the callers turn into
 * an answer that does not end the session.
 */
#include "seat/seatheartbeat.h"

#include "seat/seatlaunchinfo.h"
#include "service/servicetransport.h"
#include "service/transportresult.h"

#include <cmath>

namespace kavnir {

namespace {

// The answer to a request that did not count: nothing ended, nothing to show.
const HeartbeatAnswer quietAnswer{};

// The session is taken by value, so the coroutine's own pointer keeps it alive while the request
// is out. A reply that cannot be applied counts the same as no reply.
QCoro::Task<std::optional<HeartbeatReplyEffect>>
exchangeHeartbeat(std::shared_ptr<ServiceSession> session, HeartbeatVariant variant)
{
    const TransportResult result =
        co_await postSessionOp(session, buildHeartbeatFields(*session, variant));
    if (!result.isReply())
        co_return std::nullopt;
    try {
        co_return applyHeartbeatReply(*session, result.reply());
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Same exchange, but the reply object comes back too: the reopen check reads `reopen_payload` from
// it and the time check `recognized_sec` and `billing`.
QCoro::Task<std::optional<std::pair<QJsonObject, HeartbeatAnswer>>>
exchangeKeepingReply(std::shared_ptr<ServiceSession> session, HeartbeatVariant variant)
{
    const TransportResult result =
        co_await postSessionOp(session, buildHeartbeatFields(*session, variant));
    if (!result.isReply())
        co_return std::nullopt;
    try {
        const HeartbeatReplyEffect effect = applyHeartbeatReply(*session, result.reply());
        co_return std::pair{result.reply(), effect.answer};
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

bool sendsResumeEventKey(const ServiceSession &session)
{
    // A key of blanks counts as none, matching the trimmed value that is sent.
    return session.readySent && !session.resumeEventKey.trimmed().isEmpty();
}

void markReopenUnavailable(ServiceSession &session, const QString &seatHealth)
{
    session.viewerState = u"detached"_qs;
    session.seatHealth = seatHealth;
    session.canReopen = false;
}

} // namespace

FormFields buildHeartbeatFields(const ServiceSession &session, HeartbeatVariant variant)
{
    QString viewerState = session.viewerState;
    // Periodic and time check heartbeats report the state the session already holds; the other two
    // override it in the request.
    if (variant == HeartbeatVariant::detached)
        viewerState = u"detached"_qs;
    else if (variant == HeartbeatVariant::reopen)
        viewerState = u"reopening"_qs;
    FormFields fields{{u"op"_qs, u"heartbeat"_qs},
                      {u"session_key"_qs, session.sessionKey.value_or(QString())},
                      {u"video_ready"_qs, session.videoReady ? u"1"_qs : u"0"_qs},
                      {u"visual_guard_schema"_qs, session.videoReady ? u"2"_qs : u"0"_qs},
                      {u"viewer_state"_qs, viewerState},
                      {u"viewer_state_schema"_qs, u"1"_qs}};
    if (variant == HeartbeatVariant::reopen)
        fields.append({u"reopen_check"_qs, u"1"_qs});
    // An explicit time check leaves the resume event key out even when the session has one to
    // send.
    if (variant != HeartbeatVariant::timeCheck && sendsResumeEventKey(session))
        fields.append({u"resume_event_key"_qs, session.resumeEventKey.trimmed()});
    return fields;
}

QCoro::Task<HeartbeatAnswer> sendHeartbeat(std::shared_ptr<ServiceSession> session)
{
    // While this exit is pending nothing is sent; the caller gets the pending state as the reason,
    // with the session not ended.
    if (session->programExit1Pending)
        co_return HeartbeatAnswer{false, QString::fromUtf16(programExitPendingState), {}};
    if (!session->sessionKey)
        co_return quietAnswer;
    const auto effect = co_await exchangeHeartbeat(session, HeartbeatVariant::periodic);
    co_return effect ? effect->answer : quietAnswer;
}

QCoro::Task<HeartbeatAnswer> sendDetachedHeartbeat(std::shared_ptr<ServiceSession> session)
{
    if (!session->sessionKey)
        co_return quietAnswer;
    // Set before the request goes out, so code that runs during the wait already sees a closed
    // screen that cannot be reopened yet.
    session->viewerState = u"detached"_qs;
    session->billing = false;
    session->seatHealth = u"checking"_qs;
    session->canReopen = false;
    const auto effect = co_await exchangeHeartbeat(session, HeartbeatVariant::detached);
    co_return effect ? effect->answer : quietAnswer;
}

QCoro::Task<ReopenCheckAnswer> sendReopenHeartbeat(std::shared_ptr<ServiceSession> session)
{
    if (!session->sessionKey)
        co_return ReopenCheckAnswer{};
    session->viewerState = u"reopening"_qs;
    session->seatHealth = u"checking"_qs;
    session->canReopen = false;
    const auto exchanged = co_await exchangeKeepingReply(session, HeartbeatVariant::reopen);
    // Without a usable reply the "reopening" state set above must not stay behind, so the session
    // returns to detached with a reason in its seat health.
    if (!exchanged) {
        markReopenUnavailable(*session, u"network_unavailable"_qs);
        co_return ReopenCheckAnswer{};
    }
    const auto &[reply, answer] = *exchanged;
    // An ended session gets no launch options, even if the reply carries a payload.
    if (answer.ended)
        co_return ReopenCheckAnswer{answer, std::nullopt};
    const QJsonValue payload = reply.value(u"reopen_payload");
    // canReopen was cleared before the request, so a true value here was set during the exchange.
    if (session->canReopen && payload.isObject()) {
        try {
            co_return ReopenCheckAnswer{answer,
                                        parseSeatLaunchInfo(*session, payload.toObject(), true)};
        } catch (const std::exception &) {
            markReopenUnavailable(*session, u"launch_config_invalid"_qs);
            // The remaining minutes of the reply still hold although its launch data does not
            // parse, so they are passed on.
            co_return ReopenCheckAnswer{HeartbeatAnswer{false, QString(), answer.remainingMinutes},
                                        std::nullopt};
        }
    }
    // The seat cannot be reopened now, so the viewer state falls back from "reopening".
    session->viewerState = u"detached"_qs;
    co_return ReopenCheckAnswer{answer, std::nullopt};
}

std::optional<TimeCheckResult> timeCheckResultOf(const QJsonObject &reply,
                                                 const HeartbeatAnswer &applied)
{
    // Strict comparison: a number 1 or a text "1" does not count here, while `billing` below
    // accepts both.
    if (reply.value(u"ok") != QJsonValue(true) && reply.value(u"gone") != QJsonValue(true))
        return std::nullopt;
    TimeCheckResult result;
    result.ended = applied.ended;
    result.reason = applied.reason;
    result.remainingMinutes = applied.remainingMinutes;
    const QJsonValue seconds = reply.value(u"recognized_sec");
    double value =
        seconds.isDouble() ? seconds.toDouble() : replyText(seconds).trimmed().toDouble();
    // Text such as "nan" or "inf" parses to a double that is not finite. It becomes 0, since
    // clamping does not remove a NaN and converting one to an integer is undefined.
    if (!std::isfinite(value))
        value = 0;
    // Fractions are cut and the range is held: 90.7 gives 90, and -5 gives 0.
    result.recognizedSeconds = qint64(std::clamp(std::trunc(value), 0.0, 2147483648.0));
    result.billing = replyFlag(reply.value(u"billing"));
    return result;
}

QCoro::Task<std::optional<TimeCheckResult>>
sendTimeCheckHeartbeat(std::shared_ptr<ServiceSession> session)
{
    if (!session->sessionKey)
        co_return std::nullopt;
    const auto exchanged = co_await exchangeKeepingReply(session, HeartbeatVariant::timeCheck);
    if (!exchanged)
        co_return std::nullopt;
    co_return timeCheckResultOf(exchanged->first, exchanged->second);
}

bool isSeatAlive(bool probeOk, const QString &seatHealth)
{
    // Case and surrounding blanks are ignored, so " Alive " passes; a failed probe overrules the
    // text.
    return probeOk && seatHealth.trimmed().toLower() == u"alive";
}

} // namespace kavnir
