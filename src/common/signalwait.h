#pragma once

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace kavnir {

// Waits until one of the sender's signals comes or the limit passes, whichever is
// first, and resumes exactly once. QCoro's own timed signal waits deliver a signal
// that arrives just after the time-out to a wait that has already ended; here only a
// local one-shot timer is awaited, and it goes away with the wait. A limit of zero or
// less does not wait at all.
template<typename Sender, typename... Signals>
QCoro::Task<> waitForAnySignal(Sender *sender, std::chrono::milliseconds limit,
                               Signals... signalsToWake)
{
    if (limit <= std::chrono::milliseconds::zero()) {
        co_return;
    }
    QTimer wake;
    wake.setSingleShot(true);
    const auto hurry = [&wake] {
        if (wake.isActive()) {
            wake.start(0);
        }
    };
    (QObject::connect(sender, signalsToWake, &wake, hurry), ...);
    wake.start(limit);
    co_await qCoro(wake).waitForTimeout();
}

} // namespace kavnir
