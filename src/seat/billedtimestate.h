/*
 * Groups the values behind the billed-time clock; the struct owns the refresh timer, which is
 * destroyed with it.
 */
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <memory>

namespace kavnir {

struct BilledTimeState
{
    int minutesAtLastReset = 0;
    int minutesAtClockStart = 0;
    QElapsedTimer stopwatch;
    std::unique_ptr<QTimer> refreshTimer;
    bool timeCheckInFlight = false;
};

} // namespace kavnir
