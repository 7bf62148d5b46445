#pragma once

#include <QString>

namespace kavnir {

// What the billed-time clock reads at one instant. The seat session owns the stopwatch;
// views only ever see this snapshot.
struct BilledClockReading
{
    bool running = false;
    qint64 elapsedMicroseconds = 0;
    int minutesAtLastStart = 0;
    int minutesAtLastReset = 0;
};

// The server's answer to a time check, as the member reads it in the toast.
QString formatBilledTime(bool billingStarted, qint64 recognisedSeconds);

} // namespace kavnir
