#include "seat/heartbeattick.h"

#include "common/timings.h"
#include "ledger/logsessionevent.h"
#include "seat/billingstart.h"
#include "seat/seatheartbeat.h"

#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

namespace kavnir {

namespace {

using namespace std::chrono_literals;

const QString successAccent = u"#C7FF3D"_qs;
const QString warningAccent = u"#FFB84D"_qs;

QString timeCheckText(const TimeCheckResult &result, bool elapsedMode, qint64 remainingMinutes)
{
    if (elapsedMode) {
        return u"서버 확인 · 접속후 경과시간|"_qs +
               formatBilledTime(result.billing, result.recognizedSeconds);
    }
    return u"서버 확인 · 실제 남은시간|"_qs + QString::number(remainingMinutes) + u"분"_qs;
}

} // namespace

void startHeartbeatTimer(SessionHost *host)
{
    const std::shared_ptr<ServiceSession> &session = host->currentSession().session;
    if (session && session->programExit1Pending) {
        return;
    }
    cancelHeartbeatTimer(*host);
    HeartbeatState &heartbeat = host->heartbeat();
    heartbeat.timer = std::make_unique<QTimer>();
    QTimer *timer = heartbeat.timer.get();
    QObject::connect(timer, &QTimer::timeout, timer, [host] { heartbeatTick(host); });
    timer->start(timings().heartbeatInterval);
}

void cancelHeartbeatTimer(SessionHost &host)
{
    HeartbeatState &heartbeat = host.heartbeat();
    if (heartbeat.timer) {
        heartbeat.timer->stop();
        heartbeat.timer->disconnect();
        heartbeat.timer.release()->deleteLater();
    }
}

QCoro::Task<> heartbeatTick(SessionHost *host)
{
    QPointer<QObject> alive(host->lifetimeObject());
    HeartbeatState &heartbeat = host->heartbeat();
    const std::shared_ptr<ServiceSession> session = host->currentSession().session;
    if (heartbeat.inFlight || host->currentSession().serverEnded || !session) {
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
    if (answer.remainingMinutes || host->connectionScreen().remoteClosedNotice) {
        storeRemainingMinutes(*host, answer.remainingMinutes);
        host->rebuild();
    }
    if (answer.ended) {
        co_await host->handleServerSessionEnd(session, answer.reason);
        co_return;
    }
    logBillingStartOnce(*session, !host->currentSession().serverEnded);
    if (host->isResumedPark(*session) && !session->parkCleared) {
        co_await host->finishParkedResume(session);
    }
}

bool startBilledTimeClock(SessionHost &host)
{
    BilledTimeState &clock = host.billedTime();
    if (clock.stopwatch.isValid()) {
        return false;
    }
    if (clock.refreshTimer) {
        clock.refreshTimer->stop();
        clock.refreshTimer.reset();
    }
    clock.minutesAtClockStart = int(std::max<qint64>(host.member().remainingMinutes, 0));
    clock.stopwatch.start();
    clock.refreshTimer = std::make_unique<QTimer>();
    QTimer *timer = clock.refreshTimer.get();
    SessionHost *hostPointer = &host;
    QObject::connect(timer, &QTimer::timeout, timer, [hostPointer, timer] {
        BilledTimeState &state = hostPointer->billedTime();
        if (!state.stopwatch.isValid()) {
            return;
        }
        hostPointer->rebuild();
        // After the refresh span the shown time still follows the stopwatch on every
        // other redraw; only this timer stops.
        if (state.stopwatch.elapsed() >= timings().billedTimeRefreshSpan.count()) {
            timer->stop();
        }
    });
    timer->start(timings().billedTimeRefresh);
    host.rebuild();
    return true;
}

BilledClockReading billedClockReading(const BilledTimeState &clock)
{
    BilledClockReading reading;
    reading.running = clock.stopwatch.isValid();
    reading.elapsedMicroseconds = reading.running ? clock.stopwatch.nsecsElapsed() / 1000 : 0;
    reading.minutesAtLastStart = clock.minutesAtClockStart;
    reading.minutesAtLastReset = clock.minutesAtLastReset;
    return reading;
}

QCoro::Task<> runServerTimeCheck(SessionHost *host, bool elapsedMode)
{
    QPointer<QObject> alive(host->lifetimeObject());
    BilledTimeState &clock = host->billedTime();
    HeartbeatState &heartbeat = host->heartbeat();
    if (clock.timeCheckInFlight || heartbeat.inFlight) {
        co_return;
    }
    const std::shared_ptr<ServiceSession> session = host->currentSession().session;
    if (!session || host->currentSession().serverEnded) {
        host->showAccentToast(u"현재 사용 중인 원격 세션이 없습니다."_qs, 3000ms, QString());
        co_return;
    }
    clock.timeCheckInFlight = true;
    heartbeat.inFlight = true;
    host->rebuild();
    auto clearFlags = qScopeGuard([alive, host] {
        if (alive) {
            host->billedTime().timeCheckInFlight = false;
            host->heartbeat().inFlight = false;
            host->rebuild();
        }
    });
    const std::optional<TimeCheckResult> result = co_await sendTimeCheckHeartbeat(session);
    if (!alive || !host->isMounted() || !isLiveSession(*host, session)) {
        co_return;
    }
    if (!result) {
        host->showAccentToast(
            u"서버에서 실제 시간을 확인하지 못했습니다.|잠시 후 다시 눌러 주세요."_qs, 3000ms,
            warningAccent);
        co_return;
    }
    storeRemainingMinutes(*host, result->remainingMinutes);
    if (result->ended) {
        co_await host->handleServerSessionEnd(session, result->reason);
        co_return;
    }
    logBillingStartOnce(*session, !host->currentSession().serverEnded);
    const qint64 minutes = host->member().remainingMinutes;
    logSessionEvent(u"TIME_CHECK"_qs,
                    elapsedMode ? u"실제 경과시간 확인"_qs : u"실제 남은시간 확인"_qs,
                    u"인정 "_qs + QString::number(result->recognizedSeconds) +
                        u"초 · 남은시간 "_qs + QString::number(minutes) + u"분"_qs,
                    std::nullopt, SessionEventLevel::system);
    host->showAccentToast(timeCheckText(*result, elapsedMode, minutes), 3000ms, successAccent);
}

} // namespace kavnir
