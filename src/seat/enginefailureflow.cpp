/*
 * Carries an engine failure from its first report to what the member sees. handleEngineFailure
 * latches the attempt, makes one plan from the event, reports it, then reads the attempt again and
 * either keeps the session with the engine stopped or ends it on the service. Both the port and
 * the shared session can change during a wait, so the coroutines test a QPointer guard before
 * using the port again and take fresh attempt snapshots where the choice depends on them.
 */
#include "seat/enginefailureflow.h"

#include "common/timings.h"
#include "engine/failurereports.h"
#include "engine/failuretexts.h"
#include "engine/supportcodetaxonomy.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "seat/sessionendrequest.h"
#include "system/playsound.h"

#include <QObject>
#include <QPointer>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

bool videoReadyOf(const ServiceSession &session)
{
    // A pending program exit overrides videoReady: with both set, the picture counts as
    // unconfirmed and the session is ended rather than kept.
    return !session.programExit1Pending && session.videoReady;
}

bool hasSessionKey(const ServiceSession &session)
{
    return session.sessionKey && !session.sessionKey->isEmpty();
}

// An empty answer makes handleEngineFailure skip the failure report; the connection error report
// is sent for other codes too.
QString failureReportTypeFor(int eventCode)
{
    if (eventCode == 4001) {
        return u"black_screen"_qs;
    }
    return eventCode == 4002 ? u"display_capture"_qs : QString();
}

// The picture was confirmed before the failure: the engine goes, the seat stays, and
// the member can reopen the remote screen.
QCoro::Task<> keepSessionAfterFailure(EngineFailurePort *port,
                                      std::shared_ptr<ServiceSession> session,
                                      EngineFailurePlan plan, bool resumedPark)
{
    // The port is a raw pointer and cannot tell that its owner is gone; the guard, taken before
    // the first wait, can.
    QPointer<QObject> alive(port->lifetimeObject());
    port->startDetachedRefresh(session);
    QString shown = plan.message;
    shown.replace(u'\n', u' ');
    const int count = port->raiseRemoteClosedNotice(plan.legacyCode, shown);
    logSessionEvent(
        u"REMOTE_CLOSE"_qs, u"재연결 화면 닫힘/실패 ("_qs + QString::number(count) + u"회)"_qs,
        u"사용 세션은 유지됨 · "_qs + shown, plan.supportCode, SessionEventLevel::warning);
    // Marked in progress only for a session resumed from a park; the flag is cleared after the
    // stop in either case.
    port->setEngineStopInProgress(resumedPark);
    co_await port->stopEngine();
    if (!alive) {
        co_return;
    }
    // Released only once the stop has returned, so a failure reported while the engine goes down
    // is ignored by handleEngineFailure. It comes before the window test because the latch must be
    // released even when nothing can be shown.
    port->clearFailureLatch();
    port->setEngineStopInProgress(false);
    if (!port->isMounted() || port->isExiting()) {
        co_return;
    }
    port->bringWindowToFront();
    QCoro::Task<> alert = playSound(u"e444"_qs);
    co_await std::move(alert);
    // The window may have closed or an exit begun while the sound played, so the earlier test no
    // longer holds.
    if (!alive || !port->isMounted() || port->isExiting()) {
        co_return;
    }
    port->showKeptSessionView(u"원격 화면 재연결에 실패했지만 사용 세션은 유지 중입니다."_qs);
}

void noteUnconfirmedEnd(EngineFailurePort *port, const std::shared_ptr<ServiceSession> &session,
                        const EngineFailurePlan &plan, int gameMode)
{
    const EngineFailureAttempt after = port->attempt(session);
    // The failed session may be watched again only if it is still the live one or none is;
    // otherwise it would push out a session that took its place during the end request.
    if (!after.liveSessionExists || after.isCurrentSession) {
        port->keepWatchingUnconfirmedEnd(session);
    }
    logSessionEvent(
        u"SESSION_END"_qs, u"접속 실패 세션 종료 미확인 · 추적 유지"_qs,
        plan.endKind + u" · "_qs + plan.endDetail,
        supportCodeForLegacyCode(plan.legacyCode, plan.endKind + u' ' + plan.endDetail, gameMode),
        SessionEventLevel::error);
    if (port->isMounted()) {
        port->bringWindowToFront();
        port->showToast(failedEndUnconfirmedText(), timings().unsettledEndToast);
    }
}

// Ends the failed session through its one end request; true when the service
// confirmed it.
QCoro::Task<bool> endFailedSession(EngineFailurePort *port, std::shared_ptr<ServiceSession> session,
                                   EngineFailurePlan plan, int gameMode)
{
    QPointer<QObject> alive(port->lifetimeObject());
    // Heartbeat and control socket belong to the live session, so they are left running when that
    // is another one.
    if (port->attempt(session).isCurrentSession) {
        port->stopWatchingSession(session);
    }
    const bool confirmed =
        co_await sendExitIntentEnd(session, plan.endDetail, plan.endKind, plan.legacyCode);
    // With the port gone the service's answer is still returned; the caller tests its own guard
    // before using it.
    if (!alive) {
        co_return confirmed;
    }
    if (!confirmed) {
        noteUnconfirmedEnd(port, session, plan, gameMode);
        co_return false;
    }
    // Read again because another session may have become live during the request; stopping the
    // engine then would hit that one. The ended session is forgotten in both cases.
    const EngineFailureAttempt after = port->attempt(session);
    if (!after.liveSessionExists || after.isCurrentSession) {
        co_await port->stopEngine();
        if (!alive) {
            co_return true;
        }
    }
    port->forgetEndedSession(session);
    co_return true;
}

void showEndedFailure(EngineFailurePort *port, const std::shared_ptr<ServiceSession> &session,
                      const EngineFailurePlan &plan, bool confirmed, const QString &eventMessage)
{
    // Moving to another seat needs a confirmed end. An owner conflict whose end stayed unconfirmed
    // is shown as an ordinary failure, with the warning about the unconfirmed end added to its
    // message.
    if (confirmed && plan.seatSwitch) {
        logSessionEvent(u"ALLOCATE"_qs, u"좌석 소유확인 실패 · 다른 좌석 전환"_qs,
                        u"실패 좌석 종료 확정 · 30초 후 다른 좌석 재시도 안내"_qs, plan.supportCode,
                        SessionEventLevel::warning);
        port->startAlternateSeatCountdown(session->sessionKey.value_or(QString()));
    } else {
        QString message = plan.message;
        if (!confirmed) {
            message += u"\n\n"_qs + failedEndUnconfirmedText();
        }
        port->showConnectFailure(plan.legacyCode, message, eventMessage);
    }
    if (port->isMounted() && !port->isExiting()) {
        port->bringWindowToFront();
    }
}

} // namespace

// Launch options are required besides the picture, since without them the remote screen could not
// be reopened and keeping the seat would leave the member stuck.
bool failureKeepsSession(const ServiceSession &session, const EngineFailureAttempt &attempt)
{
    return videoReadyOf(session) && attempt.hasLaunchOptions;
}

EngineFailurePlan planEngineFailure(const EngineEvent &event, const ServiceSession &session,
                                    const EngineFailureAttempt &attempt)
{
    EngineFailurePlan plan;
    // Numbers below 400 become 4499 before the remap: 12 goes in as 4499, 4001 goes in as itself.
    plan.legacyCode = remapOwnerConflictCode(event.code < 400 ? 4499 : event.code, event.message);
    plan.description = event.source + u" · "_qs + event.message;
    plan.supportCode =
        supportCodeForLegacyCode(plan.legacyCode, plan.description, attempt.gameMode);
    // The key is required because the countdown to another seat names the failed session by it;
    // without one the plain failure is shown.
    plan.seatSwitch = isOwnerConflictSwitch(plan.legacyCode, event.message) &&
                      !videoReadyOf(session) && !attempt.firstFrameSeen && hasSessionKey(session);
    plan.message =
        connectFailureMessage(plan.legacyCode, event.message,
                              FailureMessageContext{attempt.gameMode, attempt.watchdogLimitSeconds,
                                                    session.serverClockOffset});
    // Uses the event's own number, not the remapped one, so the owner-conflict remap cannot change
    // the end kind or the report type.
    const bool seatFault = event.code == 4001 || event.code == 4002;
    plan.endKind = seatFault ? u"seat_fault"_qs : u"launch_failed"_qs;
    plan.endDetail = event.source + u": "_qs + event.message;
    plan.failureReportType = failureReportTypeFor(event.code);
    return plan;
}

QCoro::Task<> handleEngineFailure(EngineFailurePort *port, std::shared_ptr<ServiceSession> session,
                                  EngineEvent event)
{
    QPointer<QObject> alive(port->lifetimeObject());
    const EngineFailureAttempt before = port->attempt(session);
    // Stale and repeated failures stop here: one of a replaced session, one after the server ended
    // it, and a second one while the first is being handled.
    if (!before.isCurrentSession || before.serverEnded || before.failureLatch) {
        co_return;
    }
    // Latched before the first wait, so the connector's exit that follows counts as
    // expected.
    port->beginFailureHandling();
    // Planned once before any wait, so the ledger, both reports, the end request and the message
    // agree even if the session changes meanwhile.
    const EngineFailurePlan plan = planEngineFailure(event, *session, before);
    logSessionEvent(u"ENGINE_ERROR"_qs, engineFailureShortLabel(plan.legacyCode), plan.description,
                    plan.supportCode, SessionEventLevel::error);

    QCoro::Task<bool> report = reportConnectionError(session, plan.description, u"ENGINE_ERROR"_qs,
                                                     exportSessionLog(), plan.legacyCode);
    co_await std::move(report);
    if (!alive) {
        co_return;
    }
    if (!plan.failureReportType.isEmpty()) {
        co_await sendFailureReport(session, plan.endDetail, plan.failureReportType,
                                   plan.legacyCode);
        if (!alive) {
            co_return;
        }
    }

    // The service ended the session meanwhile, or another session took its place: the
    // flow that did so owns what is left.
    const EngineFailureAttempt now = port->attempt(session);
    if (!now.isCurrentSession || now.serverEnded) {
        co_return;
    }
    // Decided from the fresh snapshot, not the plan: a picture confirmed while the reports were
    // being sent still keeps the seat.
    if (failureKeepsSession(*session, now)) {
        co_await keepSessionAfterFailure(port, session, plan, now.resumedPark);
        co_return;
    }
    const bool confirmed = co_await endFailedSession(port, session, plan, now.gameMode);
    if (!alive) {
        co_return;
    }
    showEndedFailure(port, session, plan, confirmed, event.message);
}

} // namespace kavnir
