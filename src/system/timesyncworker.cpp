/*
 * Runs syncWindowsTime() on a thread of its own and keeps the outcome for whoever started it.
 */
#include "system/timesyncworker.h"

#include "system/windowstimesync.h"

namespace kavnir {

TimeSyncWorker::TimeSyncWorker(platform::Services services, std::chrono::milliseconds wait)
    : m_services(services)
    , m_wait(wait)
    , m_result(WindowsTimeSyncResult::stillRunning)
{}

WindowsTimeSyncResult TimeSyncWorker::result() const
{
    // No lock guards this value; syncOnWorker() joins the thread before it reads it.
    return m_result;
}

void TimeSyncWorker::run()
{
    m_result = syncWindowsTime(m_services, m_wait);
}

} // namespace kavnir
