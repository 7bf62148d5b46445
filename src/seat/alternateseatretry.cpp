/*
 * Keeps a failed session's key on the connection screen while a timer counts 30 steps down, then
 * uses that key for one connect that leaves the failed seat out. The panel's state lives in
 * ConnectionScreenState: a key that is not empty means a panel is open, and the seconds tell
 * whether the retry is allowed yet. The countdown must be started before a retry can do anything.
 */
#include "seat/alternateseatretry.h"

#include "common/anchoredpattern.h"
#include "common/timings.h"
#include "ledger/logsessionevent.h"
#include "seat/connectflow.h"

namespace kavnir {

namespace {

constexpr int countdownSeconds = 30;

// Runs once per timer step. At zero the timer goes but the key stays, so the panel remains open
// and retryWithAlternateSeat begins to accept the press.
void tick(SeatSession &seat, QTimer *timer)
{
    ConnectionScreenState &screen = seat.connectionScreen();
    if (!seat.isMounted() || screen.reassignmentSessionKey.isEmpty()) {
        timer->stop();
        // A timer the screen no longer owns only stops itself, which leaves a newer countdown
        // running.
        if (screen.reassignmentTimer.get() == timer)
            screen.reassignmentTimer.release()->deleteLater();
        return;
    }
    if (screen.reassignmentSeconds >= 1)
        screen.reassignmentSeconds -= 1;
    screen.reassignmentText = reassignmentStatusText(screen.reassignmentSeconds);
    screen.statusText = screen.reassignmentText;
    if (screen.reassignmentSeconds < 1) {
        timer->stop();
        // This runs inside the timer's own timeout signal, so deletion waits for the event loop
        // instead of destroying the sender in the middle of its signal.
        screen.reassignmentTimer.release()->deleteLater();
        logSessionEvent(u"ALLOCATE"_qs, u"다른 좌석 재배정 대기 완료"_qs,
                        u"문제 좌석 제외 재시도 1회 준비됨"_qs, std::nullopt,
                        SessionEventLevel::system);
    }
    seat.rebuild();
}

} // namespace

QString reassignmentStatusText(int secondsLeft)
{
    if (secondsLeft < 1)
        return u"이제 다시 접속을 시도해 보세요."_qs;
    return u"다른 좌석이 배정됩니다.\n약 ("_qs + QString::number(secondsLeft) +
           u")초 후에 접속을 시도해 주세요."_qs;
}

bool startAlternateSeatCountdown(SeatSession &seat, const QString &failedSessionKey)
{
    static const AnchoredPattern keyForm(u"[0-9a-fA-F-]{36}"_qs);
    const QString key = failedSessionKey.trimmed();
    // The form checks length and characters only: 36 hex digits or hyphens, wherever the hyphens
    // stand.
    if (!seat.isMounted() || !keyForm.matches(key))
        return false;
    // An earlier panel is cleared before the new key and seconds are written, so that the clearing
    // cannot undo them.
    seat.forgetReassignmentPanel();
    ConnectionScreenState &screen = seat.connectionScreen();
    screen.reassignmentSessionKey = key.toLower();
    screen.reassignmentSeconds = countdownSeconds;
    screen.connected = false;
    seat.currentSession().connecting = false;
    screen.errorCode = 0;
    screen.errorMessage.clear();
    screen.errorDetail.clear();
    screen.reassignmentText = reassignmentStatusText(countdownSeconds);
    screen.statusText = screen.reassignmentText;
    seat.setViewIndex(LauncherView::Connection);

    screen.reassignmentTimer = std::make_unique<QTimer>();
    QTimer *timer = screen.reassignmentTimer.get();
    // The configured wait is split into 30 equal steps; a wait of 30 s gives one step a second,
    // and a shorter wait makes the shown seconds pass faster.
    timer->setInterval(timings().seatReassignmentWait / countdownSeconds);
    // The seat is the context object, so the connection ends with it and tick is not called with a
    // destroyed seat.
    QObject::connect(timer, &QTimer::timeout, &seat, [&seat, timer] { tick(seat, timer); });
    timer->start();
    seat.rebuild();
    return true;
}

QCoro::Task<> retryWithAlternateSeat(SeatSession *seat)
{
    const ConnectionScreenState &screen = seat->connectionScreen();
    if (!seat->isMounted() || screen.reassignmentSessionKey.isEmpty() ||
        screen.reassignmentSeconds >= 1 || seat->isConnecting())
        co_return;
    ConnectRunOptions options;
    // The key is copied out before the panel is reset, because the connect below still needs it.
    options.retryFailedSessionKey = screen.reassignmentSessionKey;
    resetReassignmentPanel(*seat);
    seat->connectionScreen().statusText =
        u"문제가 확인된 좌석을 제외하고 다른 좌석을 찾고 있습니다."_qs;
    seat->setViewIndex(LauncherView::Lobby);
    seat->rebuild();
    logSessionEvent(u"ALLOCATE"_qs, u"다른 좌석 재배정 요청"_qs,
                    u"직전 OWNER 보호충돌 좌석 제외 · 고객 1회 재시도"_qs, std::nullopt,
                    SessionEventLevel::system);
    co_await runConnectFlow(seat, std::move(options));
}

void resetReassignmentPanel(SeatSession &seat)
{
    seat.forgetReassignmentPanel();
}

} // namespace kavnir
