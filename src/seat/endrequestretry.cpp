/*
 * Repeats an end action until it is confirmed, the member declines or the window is gone. Each
 * round runs the action, waits out the guard time, brings the window forward and asks whether to
 * try again. The in-progress flag stays set across all rounds, the question included, which keeps
 * a second run out. Because the shell can disappear during any wait, its lifetime is checked after
 * each one before the port is used again.
 */
#include "seat/endrequestretry.h"

#include "common/launchererror.h"
#include "common/sleep.h"
#include "common/timings.h"
#include "ledger/logsessionevent.h"

#include <QElapsedTimer>

namespace kavnir {

namespace {

const QString endCategory = u"SESSION_END"_qs;

bool screenExists(const EndRetryPort &port)
{
    // The lifetime comes first, since the port's functions may not be called once it is gone.
    return port.lifetime && port.screenExists();
}

// Ends the run without confirmation, leaving the flag clear when the shell is still
// there to hold it.
bool giveUp(const EndRetryPort &port)
{
    if (port.lifetime) {
        port.setEndInProgress(false);
        port.refresh();
    }
    return false;
}

// Turns an exception into an unconfirmed end, so a throwing action leads to the same retry
// question as one that returns false.
QCoro::Task<bool> runAction(std::function<QCoro::Task<bool>()> action, QString label)
{
    QString failure;
    try {
        QCoro::Task<bool> running = action();
        co_return co_await std::move(running);
    } catch (const std::exception &error) {
        failure = failureTypeName(error);
    } catch (...) {
        failure = u"Exception"_qs;
    }
    logSessionEvent(endCategory, u"종료 요청 처리 예외"_qs, label + u" · "_qs + failure,
                    std::nullopt, SessionEventLevel::error);
    co_return false;
}

} // namespace

EndRetryQuestion endRetryQuestion()
{
    return {u"종료 신호가 제대로 전달되지 않았습니다.\n지금 다시 종료를 시도할까요?"_qs, QString(),
            u"접속 종료 재시도"_qs, u"예, 다시 종료 시도"_qs};
}

QCoro::Task<bool> runEndRequestWithRetry(EndRetryPort port,
                                         std::function<QCoro::Task<bool>()> action, QString label,
                                         bool minimiseFirst)
{
    // Returns without touching the flag, which belongs to the run already under way.
    if (!port.lifetime || port.endInProgress())
        co_return false;
    port.setEndInProgress(true);
    port.refresh();

    // The number of rounds has no limit; the count serves only the log.
    for (int attempts = 1;; ++attempts) {
        if (!screenExists(port))
            co_return giveUp(port);
        QElapsedTimer stopwatch;
        stopwatch.start();
        if (minimiseFirst)
            port.minimiseWindow();
        const bool confirmed = co_await runAction(action, label);
        if (!port.lifetime)
            co_return false;
        if (confirmed) {
            // Cleared before the refresh, so that a refresh reading the flag sees the end as
            // finished.
            port.setEndInProgress(false);
            port.refresh();
            co_return true;
        }

        const auto waited = std::chrono::milliseconds(stopwatch.elapsed());
        // The time the action took counts towards the guard. With a guard of 8 s, a failure after
        // 3 s waits 5 s more, and one after 10 s asks at once.
        if (waited < timings().endRetryGuard)
            co_await sleepAtLeast(timings().endRetryGuard - waited);
        if (!screenExists(port))
            co_return giveUp(port);
        port.bringWindowToFront();
        port.refresh();
        // Checked again because the two port calls above may themselves have changed the window.
        if (!screenExists(port))
            co_return giveUp(port);
        logSessionEvent(endCategory, u"종료 신호 미확인 · 재시도 확인"_qs,
                        label + u" · "_qs + QString::number(attempts) +
                            u"회 시도 · 8초 중복 입력 방지"_qs,
                        std::nullopt, SessionEventLevel::warning);

        QCoro::Task<bool> asking = port.askRetry(endRetryQuestion());
        const bool retry = co_await std::move(asking);
        if (!port.lifetime)
            co_return false;
        if (!retry) {
            // The exit record changes only the wording of this log entry; the run gives up either
            // way.
            logSessionEvent(endCategory, u"고객이 종료 재시도를 보류함"_qs,
                            label + (port.exitRecordExists()
                                         ? u" · 종료① 의도 유지 · 로컬 사용 중단 상태에서 자동 "
                                           u"재전달"_qs
                                         : u" · 원격 세션과 통신 추적 유지"_qs),
                            std::nullopt, SessionEventLevel::warning);
            co_return giveUp(port);
        }
        logSessionEvent(endCategory, u"고객이 종료 재시도를 선택함"_qs,
                        label + u" · 기존 종료 요청키로 재시도"_qs, std::nullopt,
                        SessionEventLevel::system);
    }
}

} // namespace kavnir
