#pragma once

#include <QCoro/QCoroTask>

#include <chrono>

namespace kavnir {

// Suspends for at least the given time. Qt's default coarse timers may fire up to 5%
// early, which would cut a minimum wait or a pacing interval short.
QCoro::Task<> sleepAtLeast(std::chrono::milliseconds duration);

} // namespace kavnir
