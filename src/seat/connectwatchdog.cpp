/*
 * Arms two timers for a launch attempt, a repeating tick and a one-shot limit, and turns a missed
 * deadline into a failure event for the seat's failure handling. Both timers live in the seat's
 * connection screen state, so starting a watch first cancels the previous one. Their callbacks
 * recheck that the attempt is still current and connecting before they act.
 */
#include "seat/connectwatchdog.h"

#include "common/clock.h"
#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "ledger/logsessionevent.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kavnir {

namespace {

void fireWatchdog(SeatSession *seat, std::shared_ptr<ServiceSession> session, int code,
                  const QString &message, const QString &source)
{
    // The failure handling stops the watchdog too; stopping it first keeps a tick from
    // firing the same failure again while that handling waits.
    cancelWatchdogTimers(*seat);
    runDetached(
        seat->handleEngineFailure(std::move(session), EngineEvent{EngineRuntimeEventType::failure,
                                                                  code, message, source}),
        lcSeat, "watchdog failure handling");
}

void watchdogTick(SeatSession *seat, const std::shared_ptr<ServiceSession> &session, int attempt,
                  int limitSeconds)
{
    ConnectionScreenState &screen = seat->connectionScreen();
    CurrentSessionState &state = seat->currentSession();
    if (!seat->isMounted() || screen.attempt != attempt || !state.connecting) {
        return;
    }
    const QDateTime now = wallClockNow();
    // Whole seconds only: 1999 ms still counts as 1, so the screen is not rebuilt for every tick
    // within a second.
    const int elapsed = int(screen.watchdogStartTime.msecsTo(now) / 1000);
    if (elapsed != screen.elapsedSeconds) {
        // The wall clock can be set back or run past the limit: with a limit of 45, -3 becomes 0
        // and 47 becomes 45. The inner max keeps the upper bound from falling below 0, which
        // std::clamp does not allow.
        screen.elapsedSeconds = std::clamp(elapsed, 0, std::max(limitSeconds, 0));
        seat->rebuild();
    }
    // Counted from the engine's launch, not from the start of the watch, so time spent before the
    // launch does not use it up. Once the engine has reported ready, only the overall limit
    // applies.
    if (state.engineLaunchTime && !state.processReadySeen &&
        state.engineLaunchTime->msecsTo(now) >= timings().watchdogStartupCheck.count()) {
        fireWatchdog(seat, session, 4004, u"원격 엔진 실행 후 시작 확인 신호가 생성되지 않음"_qs,
                     u"startup_watchdog"_qs);
    }
}

} // namespace

void startConnectWatchdog(SeatSession *seat, std::shared_ptr<ServiceSession> session, int attempt,
                          std::chrono::milliseconds limit)
{
    cancelWatchdogTimers(*seat);
    ConnectionScreenState &screen = seat->connectionScreen();
    // Used for display and clamping; the deadline below runs on the full value. A limit of 45500
    // ms shows 45 seconds and expires at 45.5.
    const int limitSeconds = int(limit.count() / 1000);
    screen.progressLimitSeconds = limitSeconds;
    screen.watchdogStartTime = wallClockNow();
    logSessionEvent(u"WATCHDOG"_qs, u"접속 감시 타이머 시작"_qs,
                    u"제한 "_qs + QString::number(limitSeconds) + u"초 · 시도 "_qs +
                        QString::number(attempt),
                    std::nullopt, SessionEventLevel::system);

    screen.watchdogTickTimer = std::make_unique<QTimer>();
    QTimer *tick = screen.watchdogTickTimer.get();
    QObject::connect(tick, &QTimer::timeout, tick, [seat, session, attempt, limitSeconds] {
        watchdogTick(seat, session, attempt, limitSeconds);
    });
    tick->start(timings().watchdogTick);

    screen.watchdogLimitTimer = std::make_unique<QTimer>();
    QTimer *deadline = screen.watchdogLimitTimer.get();
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, deadline, [seat, session, attempt] {
        const CurrentSessionState &state = seat->currentSession();
        // An expiry that arrives after the attempt ended or the seat took another session must not
        // fail what runs now.
        if (seat->connectionScreen().attempt != attempt || !state.connecting ||
            state.session != session) {
            return;
        }
        fireWatchdog(seat, session, 4003, u"제한시간 안에 정상 영상 확인 신호 없음"_qs,
                     u"connect_watchdog"_qs);
    });
    deadline->start(limit);
}

void cancelWatchdogTimers(SeatSession &seat)
{
    ConnectionScreenState &screen = seat.connectionScreen();
    // A timer may be cancelling itself from its own timeout: let it finish first.
    for (std::unique_ptr<QTimer> *timer : {&screen.watchdogTickTimer, &screen.watchdogLimitTimer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->disconnect();
            // Releasing leaves the pointer null, so a repeated cancel skips it and a new timer can
            // be stored while the old one waits for deletion.
            timer->release()->deleteLater();
        }
    }
}

} // namespace kavnir
