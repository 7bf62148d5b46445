/*
 * Watches one connection attempt with two timers kept in the host's connection screen state. A
 * repeating tick updates the elapsed seconds and reports an engine that was launched but never
 * showed a ready sign; a single-shot deadline ends an attempt that is still connecting at the
 * limit. Both carry the attempt number they were started for, so a late timeout of an earlier
 * attempt does nothing. Starting cancels the previous pair first, and either failure cancels both
 * before it reaches the host.
 */
#include "engine/connectwatchdog.h"

#include "common/clock.h"
#include "common/timings.h"
#include "ledger/logsessionevent.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace kavnir {

namespace {

void fireWatchdog(SessionHost *host, std::shared_ptr<ServiceSession> session, int code,
                  const QString &message, const QString &source)
{
    // The failure handling stops the watchdog too; stopping it first keeps a tick from
    // firing the same failure again while that handling waits.
    cancelWatchdogTimers(*host);
    // The session was taken by value, so this call owns its own reference even though the timers
    // whose closures held it are already cancelled.
    host->handleEngineFailure(std::move(session),
                              EngineEvent{EngineRuntimeEventType::failure, code, message, source});
}

void watchdogTick(SessionHost *host, const std::shared_ptr<ServiceSession> &session, int attempt,
                  int limitSeconds)
{
    ConnectionScreenState &screen = host->connectionScreen();
    CurrentSessionState &state = host->currentSession();
    if (!host->isMounted() || screen.attempt != attempt || !state.connecting) {
        return;
    }
    const QDateTime now = wallClockNow();
    const int elapsed = int(screen.watchdogStartTime.msecsTo(now) / 1000);
    if (elapsed != screen.elapsedSeconds) {
        // Whole seconds only: 12999 ms counts as 12. A wall clock set back gives a negative value,
        // shown as 0, and the inner max keeps the upper bound from falling below the lower one,
        // which std::clamp requires.
        screen.elapsedSeconds = std::clamp(elapsed, 0, std::max(limitSeconds, 0));
        host->rebuild();
    }
    // Applies only between the engine launch and its ready sign; before the launch time is set,
    // only the overall deadline counts.
    if (state.engineLaunchTime && !state.processReadySeen &&
        state.engineLaunchTime->msecsTo(now) >= timings().watchdogStartupCheck.count()) {
        fireWatchdog(host, session, 4004, u"원격 엔진 실행 후 시작 확인 신호가 생성되지 않음"_qs,
                     u"startup_watchdog"_qs);
    }
}

} // namespace

void startConnectWatchdog(SessionHost *host, std::shared_ptr<ServiceSession> session, int attempt,
                          std::chrono::milliseconds limit)
{
    cancelWatchdogTimers(*host);
    ConnectionScreenState &screen = host->connectionScreen();
    // Truncated for display and logging only: a limit of 45500 ms shows 45 seconds, while the
    // deadline timer below runs the full 45500 ms.
    const int limitSeconds = int(limit.count() / 1000);
    screen.progressLimitSeconds = limitSeconds;
    screen.watchdogStartTime = wallClockNow();
    logSessionEvent(u"WATCHDOG"_qs, u"접속 감시 타이머 시작"_qs,
                    u"제한 "_qs + QString::number(limitSeconds) + u"초 · 시도 "_qs +
                        QString::number(attempt),
                    std::nullopt, SessionEventLevel::system);

    screen.watchdogTickTimer = std::make_unique<QTimer>();
    QTimer *tick = screen.watchdogTickTimer.get();
    // The timer is also the context object, so the connection ends with it. The host is captured
    // as a raw pointer and must outlive the timer.
    QObject::connect(tick, &QTimer::timeout, tick, [host, session, attempt, limitSeconds] {
        watchdogTick(host, session, attempt, limitSeconds);
    });
    tick->start(timings().watchdogTick);

    screen.watchdogLimitTimer = std::make_unique<QTimer>();
    QTimer *deadline = screen.watchdogLimitTimer.get();
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, deadline, [host, session, attempt] {
        const CurrentSessionState &state = host->currentSession();
        if (host->connectionScreen().attempt != attempt || !state.connecting ||
            state.session != session) {
            return;
        }
        fireWatchdog(host, session, 4003, u"제한시간 안에 정상 영상 확인 신호 없음"_qs,
                     u"connect_watchdog"_qs);
    });
    deadline->start(limit);
}

void cancelWatchdogTimers(SessionHost &host)
{
    ConnectionScreenState &screen = host.connectionScreen();
    // A timer may be cancelling itself from its own timeout: let it finish first.
    for (std::unique_ptr<QTimer> *timer : {&screen.watchdogTickTimer, &screen.watchdogLimitTimer}) {
        if (*timer) {
            (*timer)->stop();
            (*timer)->disconnect();
            // Releasing empties the slot at once, so a second cancel finds nothing to do.
            timer->release()->deleteLater();
        }
    }
}

} // namespace kavnir
