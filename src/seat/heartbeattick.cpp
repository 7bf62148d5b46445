/*
 * Sends heartbeats and time checks for the live session and turns their answers into stored
 * minutes, redraws, a session end or the finish of a resumed park. Both kinds of request go
 * through the seat's one flight, so a time check is skipped while a heartbeat is out. The
 * coroutines hold a raw seat pointer beside a QPointer and test the latter after an await, before
 * the seat is touched again. They also hold the session they started with, so an answer for a
 * session that is no longer live is dropped. The billed-time clock is separate: a stopwatch
 * measures and a timer only redraws.
 */
#include "seat/heartbeattick.h"

#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/timings.h"
#include "ledger/logsessionevent.h"
#include "seat/billingstart.h"
#include "seat/seatheartbeat.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace kavnir {

namespace {

const QString successAccent = u"#C7FF3D"_qs;
const QString warningAccent = u"#FFB84D"_qs;

QString timeCheckText(const TimeCheckResult &result, bool elapsedMode, qint64 remainingMinutes)
{
    // The elapsed text comes from the seconds the service recognised and ignores
    // `remainingMinutes`; the other text uses only the minutes, so 42 ends in "42분".
    if (elapsedMode) {
        return u"서버 확인 · 접속후 경과시간|"_qs +
               formatBilledTime(result.billing, result.recognizedSeconds);
    }
    return u"서버 확인 · 실제 남은시간|"_qs + QString::number(remainingMinutes) + u"분"_qs;
}

} // namespace

void startHeartbeatTimer(SeatSession *seat)
{
    const std::shared_ptr<ServiceSession> &session = seat->currentSession().session;
    if (session && session->programExit1Pending) {
        return;
    }
    // Drops any earlier timer first, so a second start replaces the interval instead of adding
    // another one.
    cancelHeartbeatTimer(*seat);
    HeartbeatState &heartbeat = seat->heartbeat();
    heartbeat.timer = std::make_unique<QTimer>();
    QTimer *timer = heartbeat.timer.get();
    // The timer is also the connection's context, so the callback with its raw seat pointer goes
    // when the timer does.
    QObject::connect(timer, &QTimer::timeout, timer,
                     [seat] { runDetached(heartbeatTick(seat), lcSeat, "heartbeat"); });
    timer->start(timings().heartbeatInterval);
}

void cancelHeartbeatTimer(SeatSession &seat)
{
    HeartbeatState &heartbeat = seat.heartbeat();
    if (heartbeat.timer) {
        heartbeat.timer->stop();
        heartbeat.timer->disconnect();
        // Ownership passes to the event loop instead of deleting here: a tick runs inside this
        // timer's own timeout until it first suspends, and a cancel from there would otherwise
        // destroy the sender in mid-signal.
        heartbeat.timer.release()->deleteLater();
    }
}

QCoro::Task<> heartbeatTick(SeatSession *seat)
{
    QPointer<QObject> alive(seat);
    // A copy, not a reference: it keeps this session alive over the awaits even if the seat
    // switches to another.
    const std::shared_ptr<ServiceSession> session = seat->currentSession().session;
    if (seat->currentSession().serverEnded || !session) {
        co_return;
    }
    QCoro::Task<std::optional<HeartbeatAnswer>> sending = heartbeatIfIdle(seat, session);
    const std::optional<HeartbeatAnswer> sent = co_await std::move(sending);
    if (!sent || !alive) {
        co_return;
    }
    const HeartbeatAnswer &answer = *sent;
    // While the remote-closed notice is up, the store runs for a reply without minutes too and is
    // then passed an empty optional.
    if (answer.remainingMinutes || seat->connectionScreen().remoteClosedNotice) {
        storeRemainingMinutes(*seat, answer.remainingMinutes);
        seat->rebuild();
    }
    // The minutes are stored before this, so an ending reply still updates them; the billing log
    // and the park's finish are skipped.
    if (answer.ended) {
        co_await seat->handleServerSessionEnd(session, answer.reason);
        co_return;
    }
    logBillingStartOnce(*session, !seat->currentSession().serverEnded);
    if (seat->isResumedPark(*session)) {
        co_await seat->finishParkedResume(session);
    }
}

QCoro::Task<std::optional<HeartbeatAnswer>> heartbeatIfIdle(SeatSession *seat,
                                                            std::shared_ptr<ServiceSession> session)
{
    QPointer<QObject> alive(seat);
    QCoro::Task<std::optional<HeartbeatAnswer>> sending =
        seat->heartbeat().flight.sendIfIdle(session);
    // A QCoro task runs eagerly up to its first suspension, so this redraw comes after the send
    // has begun.
    seat->rebuild();
    std::optional<HeartbeatAnswer> sent = co_await std::move(sending);
    if (!alive) {
        co_return std::nullopt;
    }
    seat->rebuild();
    if (!sent || !seat->isMounted() || !isLiveSession(*seat, session)) {
        co_return std::nullopt;
    }
    co_return sent;
}

bool startBilledTimeClock(SeatSession &seat)
{
    BilledTimeState &clock = seat.billedTime();
    if (clock.stopwatch.isValid()) {
        return false;
    }
    // A timer can be left from an earlier run whose stopwatch was invalidated; its callback then
    // only returns and never stops it.
    if (clock.refreshTimer) {
        clock.refreshTimer->stop();
        clock.refreshTimer.reset();
    }
    // A negative balance counts as zero: -3 starts the clock at 0, 42 at 42.
    clock.minutesAtClockStart = int(std::max<qint64>(seat.member().remainingMinutes, 0));
    clock.stopwatch.start();
    clock.refreshTimer = std::make_unique<QTimer>();
    QTimer *timer = clock.refreshTimer.get();
    SeatSession *seatPointer = &seat;
    QObject::connect(timer, &QTimer::timeout, timer, [seatPointer, timer] {
        BilledTimeState &state = seatPointer->billedTime();
        if (!state.stopwatch.isValid()) {
            return;
        }
        // Drawn before the span check, so the tick that stops the timer still updates the screen.
        seatPointer->rebuild();
        // After the refresh span the shown time still follows the stopwatch on every
        // other redraw; only this timer stops.
        if (state.stopwatch.elapsed() >= timings().billedTimeRefreshSpan.count()) {
            timer->stop();
        }
    });
    timer->start(timings().billedTimeRefresh);
    seat.rebuild();
    return true;
}

BilledClockReading billedClockReading(const BilledTimeState &clock)
{
    BilledClockReading reading;
    reading.running = clock.stopwatch.isValid();
    // Reading an invalid stopwatch is undefined, hence the zero. Nanoseconds become microseconds:
    // 1,500,000 gives 1500.
    reading.elapsedMicroseconds = reading.running ? clock.stopwatch.nsecsElapsed() / 1000 : 0;
    reading.minutesAtLastStart = clock.minutesAtClockStart;
    reading.minutesAtLastReset = clock.minutesAtLastReset;
    return reading;
}

QCoro::Task<> runServerTimeCheck(SeatSession *seat, bool elapsedMode)
{
    QPointer<QObject> alive(seat);
    BilledTimeState &clock = seat->billedTime();
    if (clock.timeCheckInFlight || seat->heartbeat().flight.isInFlight()) {
        co_return;
    }
    const std::shared_ptr<ServiceSession> session = seat->currentSession().session;
    if (!session || seat->currentSession().serverEnded) {
        seat->showToast(u"현재 사용 중인 원격 세션이 없습니다."_qs, timings().answerToast,
                        QString());
        co_return;
    }
    clock.timeCheckInFlight = true;
    // Clears the flag on every way out, an exception included; a flag left set would block all
    // later checks.
    auto clearFlag = qScopeGuard([alive, seat] {
        if (alive) {
            seat->billedTime().timeCheckInFlight = false;
            seat->rebuild();
        }
    });
    QCoro::Task<std::optional<std::optional<TimeCheckResult>>> checking =
        seat->heartbeat().flight.sendTimeCheckIfIdle(session);
    seat->rebuild();
    const std::optional<std::optional<TimeCheckResult>> checked = co_await std::move(checking);
    // An empty outer optional ends silently; an empty inner one is the failed check that the
    // member is told about below.
    if (!checked || !alive || !seat->isMounted() || !isLiveSession(*seat, session)) {
        co_return;
    }
    const std::optional<TimeCheckResult> &result = *checked;
    if (!result) {
        seat->showToast(u"서버에서 실제 시간을 확인하지 못했습니다.|잠시 후 다시 눌러 주세요."_qs,
                        timings().answerToast, warningAccent);
        co_return;
    }
    storeRemainingMinutes(*seat, result->remainingMinutes);
    if (result->ended) {
        co_await seat->handleServerSessionEnd(session, result->reason);
        co_return;
    }
    logBillingStartOnce(*session, !seat->currentSession().serverEnded);
    // Read back after the store, so the ledger and the toast show the value the seat now holds.
    const qint64 minutes = seat->member().remainingMinutes;
    logSessionEvent(u"TIME_CHECK"_qs,
                    elapsedMode ? u"실제 경과시간 확인"_qs : u"실제 남은시간 확인"_qs,
                    u"인정 "_qs + QString::number(result->recognizedSeconds) +
                        u"초 · 남은시간 "_qs + QString::number(minutes) + u"분"_qs,
                    std::nullopt, SessionEventLevel::system);
    seat->showToast(timeCheckText(*result, elapsedMode, minutes), timings().answerToast,
                    successAccent);
}

} // namespace kavnir
