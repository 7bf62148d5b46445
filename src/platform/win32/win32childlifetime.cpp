/*
 * Ties started children to the launcher's life by putting them in one shared job object, which is
 * made when the first child is bound.
 */
#include "platform/win32/win32childlifetime.h"

#include <windows.h>

namespace kavnir::platform {

bool Win32ChildLifetime::bindStarted(std::int64_t processId)
{
    // Held across job(), so two threads can't each create a job.
    std::lock_guard lock(m_mutex);
    HANDLE jobHandle = job();
    if (!jobHandle || processId <= 0)
        return false;
    HANDLE process =
        ::OpenProcess(PROCESS_SET_QUOTA | PROCESS_TERMINATE, FALSE, static_cast<DWORD>(processId));
    if (!process)
        return false;
    // Membership outlasts this handle, so closing it at once doesn't release the child.
    const bool assigned = ::AssignProcessToJobObject(jobHandle, process) != 0;
    ::CloseHandle(process);
    return assigned;
}

// Made on first use and never closed: its closing at the launcher's end is the point.
void *Win32ChildLifetime::job()
{
    if (m_job)
        return m_job;
    HANDLE created = ::CreateJobObjectW(nullptr, nullptr);
    if (!created)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(created, JobObjectExtendedLimitInformation, &limits,
                                   sizeof limits)) {
        ::CloseHandle(created);
        return nullptr;
    }
    // Stored only after the limit is set; after a failure the next call starts afresh.
    m_job = created;
    return m_job;
}

} // namespace kavnir::platform
