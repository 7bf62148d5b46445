/*
 * Suspends a coroutine by re-arming one timer until a separate clock agrees that the time has
 * passed.
 */
#include "common/sleep.h"

#include <QElapsedTimer>
#include <QTimer>

#include <QCoro/QCoroTimer>

namespace kavnir {

QCoro::Task<> sleepAtLeast(std::chrono::milliseconds duration)
{
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    // A timer may fire early: waking at 99 of 100 ms starts it again for 1 ms.
    for (auto remaining = duration; remaining > std::chrono::milliseconds::zero();
         remaining = duration - std::chrono::milliseconds(clock.elapsed())) {
        timer.start(remaining);
        co_await qCoro(timer).waitForTimeout();
    }
}

} // namespace kavnir
