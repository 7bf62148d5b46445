#include "common/clock.h"

#include <atomic>

namespace kavnir {

namespace {
// Atomic because the time resynchronisation worker and the ledger writer read it off
// the UI thread.
std::atomic<qint64> g_shiftMs{0};
} // namespace

QDateTime wallClockNow()
{
    return QDateTime::fromMSecsSinceEpoch(wallClockMsecsSinceEpoch());
}

qint64 wallClockMsecsSinceEpoch()
{
    return QDateTime::currentMSecsSinceEpoch() + g_shiftMs.load(std::memory_order_relaxed);
}

void shiftWallClock(std::chrono::milliseconds delta)
{
    g_shiftMs.fetch_add(delta.count(), std::memory_order_relaxed);
}

void resetWallClock()
{
    g_shiftMs.store(0, std::memory_order_relaxed);
}

bool isStampWithin(qint64 stampMs, qint64 nowMs, qint64 windowMs)
{
    return stampMs >= nowMs - windowMs && stampMs <= nowMs + windowMs;
}

} // namespace kavnir
