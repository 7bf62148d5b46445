#include "seat/serverendflow.h"

#include "common/clock.h"
#include "ledger/logsessionevent.h"
#include "seat/serverendreason.h"

#include <QPointer>

namespace kavnir {

namespace {

// Stops everything that still runs for the session and keeps it from being ended or
// watched again.
void markServerEnded(SeatSession &seat)
{
    CurrentSessionState &state = seat.currentSession();
    state.serverEnded = true;
    state.connecting = false;
    // An earlier end that went unconfirmed is settled now: the service says it is over.
    state.failedAttemptEndUnconfirmed = false;
    state.failureLatch = true;
    seat.cancelWatchdogTimers();
    seat.cancelHeartbeatTimer();
    seat.closeControlSocket();
    seat.resetRemainingTimeClock(seat.member().remainingMinutes);
}

void showServerEndedNotice(SeatSession &seat, const ServerEndDescription &end,
                           const QDateTime &endTime)
{
    seat.bringWindowToFront();
    seat.setViewIndex(LauncherView::Connection);
    ConnectionScreenState &screen = seat.connectionScreen();
    screen.remoteClosedNotice = false;
    screen.serverEndedNotice = true;
    screen.serverEndedTime = endTime;
    screen.serverEndedCode = end.ledgerCode;
    screen.serverEndedText = end.text;
    screen.connected = false;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.statusText.clear();
}

} // namespace

QCoro::Task<> handleServerSessionEnd(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                     QString reason)
{
    QPointer<QObject> alive(seat);
    // Whatever the service ended, nobody watches a seat through it any more.
    seat->shell().closeWatchViewer();
    if (seat->currentSession().serverEnded || !isLiveSession(*seat, session))
        co_return;
    markServerEnded(*seat);
    const ServerEndDescription end = describeServerEnd(*session, reason);
    const QDateTime endTime = wallClockNow();
    logSessionEvent(end.ledgerCategory, end.ledgerTitle, end.ledgerDetail, end.ledgerCode,
                    SessionEventLevel::warning);

    co_await seat->supervisor().stopEngineProcess();
    if (!alive)
        co_return;
    seat->clearQueueClaimRecordOf(*session);
    seat->currentSession().lastEndedSessionKey = session->sessionKey;

    if (!seat->supervisor().process() && seat->currentSession().session == session) {
        setLiveSession(seat->currentSession(), nullptr);
        seat->currentSession().launchOptions.reset();
    }
    if (seat->isMounted() && !seat->isExiting() && seat->isLoggedIn())
        showServerEndedNotice(*seat, end, endTime);
    seat->rebuild();
}

} // namespace kavnir
