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

// True when `stampMs`, a time another party wrote and so any 64-bit number, lies within
// `windowMs` either side of `nowMs`. Only this computer's clock is moved by the window,
// so no stamp can overflow the arithmetic.
bool isStampWithin(qint64 stampMs, qint64 nowMs, qint64 windowMs);

} // namespace kavnir
