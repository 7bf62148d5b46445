#pragma once

#include <QDateTime>

#include <chrono>

namespace kavnir {

// Wall-clock reads go through here so tests can move time (midnight file switches,
// offer expiry, server clock offsets) without waiting for it.
QDateTime wallClockNow();
qint64 wallClockMsecsSinceEpoch();

void shiftWallClock(std::chrono::milliseconds delta);
void resetWallClock();

} // namespace kavnir
