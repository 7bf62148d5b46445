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
    // A resume answer that comes after this belongs to a seat that is over.
    seat.dropResumeInFlight();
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
                           const QDateTime &endTime, bool parkedCleanUpFailed)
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
    if (parkedCleanUpFailed) {
        const ServerEndCleanUpToast toast = serverEndCleanUpToast();
        // The toast breaks its lines at "|".
        QString lines = toast.text;
        seat.showToast(lines.replace(u'\n', u'|'), toast.duration);
    }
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
    ServerEndDescription end = describeServerEnd(*session, reason);
    const QDateTime endTime = wallClockNow();
    logSessionEvent(end.ledgerCategory, end.ledgerTitle, end.ledgerDetail, end.ledgerCode,
                    SessionEventLevel::warning);

    co_await seat->supervisor().stopEngineProcess();
    if (!alive)
        co_return;
    seat->clearQueueClaimRecordOf(*session);
    clearResumeMarkers(*session);
    seat->currentSession().lastEndedSessionKey = session->sessionKey;
    // A seat kept by a park, or resumed from one, is over too: its ticket goes with it.
    const bool parkedCleanUpFailed = !seat->cleanUpParkedTicketAfterEnd(session->sessionKey);
    if (parkedCleanUpFailed)
        end.text = withParkedCleanUpPending(end.text);

    if (!seat->supervisor().process() && seat->currentSession().session == session) {
        setLiveSession(seat->currentSession(), nullptr);
        seat->currentSession().launchOptions.reset();
    }
    if (seat->isMounted() && !seat->isExiting() && seat->isLoggedIn())
        showServerEndedNotice(*seat, end, endTime, parkedCleanUpFailed);
    seat->rebuild();
}

} // namespace kavnir
