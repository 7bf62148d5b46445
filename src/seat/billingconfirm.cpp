#include "seat/billingconfirm.h"

#include "engine/connectwatchdog.h"
#include "engine/enginesupervisor.h"
#include "ledger/logsessionevent.h"
#include "seat/billingstart.h"
#include "seat/connectflow.h"
#include "seat/heartbeattick.h"

#include <QPointer>
#include <QScopeGuard>

namespace kavnir {

namespace {

bool stillLive(SessionHost &host, const QPointer<QObject> &alive,
               const std::shared_ptr<ServiceSession> &session)
{
    return alive && host.isMounted() && isLiveSession(host, session) &&
           !host.currentSession().serverEnded;
}

void showPictureConfirmed(SessionHost &host)
{
    ConnectionScreenState &screen = host.connectionScreen();
    screen.progressStep = 4;
    screen.statusText = u"정상 영상과 실제 화면 출력이 확인되었습니다."_qs;
    screen.connected = true;
    screen.remoteClosedNotice = false;
    screen.remoteClosedTime = {};
    screen.remoteClosedCode = 0;
    screen.remoteClosedText.clear();
    screen.errorCode = 0;
    screen.errorMessage.clear();
    host.setViewIndex(2);
    host.rebuild();
}

QCoro::Task<> billingStarted(SessionHost *host, std::shared_ptr<ServiceSession> session)
{
    startBilledTimeClock(*host);
    if (host->isResumedPark(*session) && !session->parkCleared) {
        co_await host->finishParkedResume(session);
    }
}

QCoro::Task<> endUnconfirmedBilling(SessionHost *host, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(host->lifetimeObject());
    CurrentSessionState &state = host->currentSession();
    state.failureLatch = true;
    co_await host->supervisor().stopEngineProcess();
    if (!alive) {
        co_return;
    }
    state.failureLatch = false;
    host->connectionScreen().remoteClosedNotice = true;
    const bool confirmed = co_await endFailedConnectSession(
        host, session, u"실제 영상은 확인됐지만 서버 과금 시작 교집합을 확인하지 못함"_qs,
        u"billing_start_unconfirmed"_qs, 4310, state.launchOptions);
    if (!alive || !host->isMounted()) {
        co_return;
    }
    QString text = host->connectFailureMessage(4310, QString());
    if (!confirmed) {
        text += u"\n\n"_qs + unconfirmedEndText();
    }
    showConnectFailure(*host, 4310, text);
}

} // namespace

QCoro::Task<> billingCheckHeartbeat(SessionHost *host, std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(host->lifetimeObject());
    HeartbeatState &heartbeat = host->heartbeat();
    if (heartbeat.inFlight) {
        co_return;
    }
    heartbeat.inFlight = true;
    auto clearFlight = qScopeGuard([alive, host] {
        if (alive) {
            host->heartbeat().inFlight = false;
        }
    });
    const HeartbeatAnswer answer = co_await sendHeartbeat(session);
    if (!alive || !host->isMounted() || !isLiveSession(*host, session)) {
        co_return;
    }
    storeRemainingMinutes(*host, answer.remainingMinutes);
    if (answer.ended) {
        co_await host->handleServerSessionEnd(session, answer.reason);
        co_return;
    }
    logBillingStartOnce(*session, !host->currentSession().serverEnded);
}

QCoro::Task<> confirmVisualAndStartBilling(SessionHost *host,
                                           std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(host->lifetimeObject());
    CurrentSessionState &state = host->currentSession();
    if (!isLiveSession(*host, session) || state.serverEnded || state.failureLatch) {
        co_return;
    }
    cancelWatchdogTimers(*host);
    state.connecting = false;
    logSessionEvent(u"VIDEO"_qs, u"영상 출력 정상 확인"_qs,
                    u"실제 화면 출력 확인 · 서버에 과금 시작 신호 전송"_qs, std::nullopt,
                    SessionEventLevel::success);
    showPictureConfirmed(*host);

    const HeartbeatAnswer ready = co_await sendReadySignal(session);
    if (!alive || !host->isMounted() || !isLiveSession(*host, session)) {
        co_return;
    }
    storeRemainingMinutes(*host, ready.remainingMinutes);
    if (ready.ended) {
        co_await host->handleServerSessionEnd(session, ready.reason);
        co_return;
    }
    logBillingStartOnce(*session, !state.serverEnded);
    bool started = billingCountsAsStarted(*session);
    if (!started) {
        host->connectionScreen().statusText =
            u"영상은 확인됐으며 서버 이용시간 시작을 확인하고 있습니다."_qs;
        host->rebuild();
        // The task is made in a statement of its own: GCC 12 destroys the temporaries of a
        // co_await full-expression twice, which here would drop session references.
        QCoro::Task<BillingWaitResult> waiting =
            waitForBillingStart([session] { return billingCountsAsStarted(*session); },
                                [host, session] { return billingCheckHeartbeat(host, session); },
                                [alive, host, session] {
                                    return stillLive(*host, alive, session) && !host->isExiting();
                                });
        const BillingWaitResult waited = co_await std::move(waiting);
        started = waited.started;
    }
    if (!stillLive(*host, alive, session)) {
        co_return;
    }
    if (started) {
        co_await billingStarted(host, session);
        co_return;
    }

    logSessionEvent(u"BILLING"_qs, u"서버 과금 시작 미확인 · 자동 종료"_qs,
                    u"VISUAL_OK 뒤 15초 동안 과금 승인 없음"_qs,
                    host->supportCodeForLegacyCode(4310, u"BILLING_START_UNCONFIRMED"_qs),
                    SessionEventLevel::error);
    const HeartbeatAnswer last = co_await host->heartbeat().flight.sendDetachedOnce(session);
    if (!stillLive(*host, alive, session)) {
        co_return;
    }
    storeRemainingMinutes(*host, last.remainingMinutes);
    const BillingVerdict verdict = billingVerdictAfterLastCheck(last, *session);
    if (verdict == BillingVerdict::serverEnded) {
        co_await host->handleServerSessionEnd(session, last.reason);
    } else if (verdict == BillingVerdict::started) {
        logBillingStartOnce(*session, true);
        co_await billingStarted(host, session);
    } else {
        co_await endUnconfirmedBilling(host, session);
    }
}

} // namespace kavnir
