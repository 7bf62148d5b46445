/*
 * Tells the service that the picture is ready, polls until billing starts and judges the last
 * check, all without touching the screen. The functions share the ServiceSession: sendReadySignal
 * marks it and applies the reply to it, and the later checks read its billing flags.
 * waitForBillingStart knows nothing but its three callbacks, so the caller decides what counts as
 * started, what a step does and when to give up.
 */
#include "seat/billingstart.h"
#include "common/sleep.h"

#include "common/timings.h"
#include "ledger/logsessionevent.h"
#include "service/servicetransport.h"

#include <QCoro/QCoroTimer>

namespace kavnir {

namespace {

constexpr int billingChecks = 5;

} // namespace

FormFields buildReadyFields(const ServiceSession &session)
{
    FormFields fields{{u"op"_qs, u"ready"_qs},
                      {u"session_key"_qs, session.sessionKey.value_or(QString())},
                      {u"video_ready"_qs, u"1"_qs},
                      {u"visual_guard_schema"_qs, u"2"_qs},
                      {u"viewer_state"_qs, session.viewerState},
                      {u"viewer_state_schema"_qs, u"1"_qs},
                      {u"event_key"_qs, session.readyEventKey}};
    // sendReadySignal sets readySent when a resume key exists, so the key goes out with a resumed
    // session. A key of blanks alone sets the flag too but is left out here, as it trims to
    // nothing.
    if (session.readySent && !session.resumeEventKey.trimmed().isEmpty())
        fields.append({u"resume_event_key"_qs, session.resumeEventKey.trimmed()});
    return fields;
}

QCoro::Task<HeartbeatAnswer> sendReadySignal(std::shared_ptr<ServiceSession> session)
{
    // While program exit 1 is pending no ready signal is sent; the caller gets a "not ended"
    // answer that carries the pending state.
    if (session->programExit1Pending)
        co_return HeartbeatAnswer{false, QString::fromUtf16(programExitPendingState), {}};
    if (!session->sessionKey)
        co_return HeartbeatAnswer{};
    // The session is marked before the request because buildReadyFields reads these values. A
    // failed request does not take the marks back.
    session->videoReady = true;
    session->viewerState = u"streaming"_qs;
    session->canReopen = false;
    if (!session->resumeEventKey.isEmpty())
        session->readySent = true;
    const TransportResult result = co_await postSessionOp(session, buildReadyFields(*session));
    if (!result.isReply())
        co_return HeartbeatAnswer{};
    try {
        co_return applyHeartbeatReply(*session, result.reply()).answer;
    } catch (const std::exception &) {
        // A reply that cannot be applied counts like a lost one: not ended, so the caller keeps
        // waiting for billing.
        co_return HeartbeatAnswer{};
    }
}

QCoro::Task<BillingWaitResult> waitForBillingStart(std::function<bool()> check,
                                                   std::function<QCoro::Task<>()> heartbeatStep,
                                                   std::function<bool()> stillValid)
{
    BillingWaitResult result;
    if (check()) {
        result.started = true;
        co_return result;
    }
    for (int i = 0; i < billingChecks; ++i) {
        // Validity is tested on both sides of the sleep: before it for what the last step changed,
        // after it for what happened meanwhile. If billing shows after the third step, the result
        // is started with heartbeatSteps 3.
        if (!stillValid())
            co_return result;
        co_await sleepAtLeast(timings().billingCheckInterval);
        if (!stillValid())
            co_return result;
        ++result.heartbeatSteps;
        co_await heartbeatStep();
        if (check()) {
            result.started = true;
            co_return result;
        }
    }
    result.started = check();
    co_return result;
}

bool billingCountsAsStarted(const ServiceSession &session)
{
    return session.billing && !session.programExit1Pending;
}

BillingVerdict billingVerdictAfterLastCheck(const HeartbeatAnswer &lastCheck,
                                            const ServiceSession &session)
{
    // An ended answer wins even when the session is marked as billing, so the clock is not started
    // for a session that is over.
    if (lastCheck.ended)
        return BillingVerdict::serverEnded;
    if (billingCountsAsStarted(session))
        return BillingVerdict::started;
    return BillingVerdict::unconfirmed;
}

bool takeBillingJustStarted(ServiceSession &session)
{
    const bool justStarted = session.billingJustStarted;
    session.billingJustStarted = false;
    return justStarted;
}

bool logBillingStartOnce(ServiceSession &session, bool liveAndNotEnded)
{
    // The flag is taken only when the session is live. Otherwise the || stops first and the flag
    // stays set for a later call.
    if (!liveAndNotEnded || !takeBillingJustStarted(session))
        return false;
    logSessionEvent(u"BILLING"_qs, u"서버 과금 시작 확인"_qs,
                    u"과금 시작 신호 확인 · 음향 비활성화"_qs, std::nullopt,
                    SessionEventLevel::success);
    return true;
}

} // namespace kavnir
