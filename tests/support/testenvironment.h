#pragma once

#include "taskwait.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <source_location>

namespace kavnir::test {

// The build folder of this configuration, handed to every test by CTest.
QString binaryDir();

// Restores the process-wide timings and clock shift when it leaves scope, so one
// test's shrunk timings never leak into the next.
class ScopedTimings
{
public:
    ScopedTimings() = default;
    ~ScopedTimings();
    ScopedTimings(const ScopedTimings &) = delete;
    ScopedTimings &operator=(const ScopedTimings &) = delete;
};

// Waits for a task and hands back what it threw (null when it completed). Throws like
// waitForTask when the task is still running after the limit.
std::exception_ptr waitForFailure(QCoro::Task<void> task,
                                  std::chrono::milliseconds limit = taskWaitLimit,
                                  std::source_location where = std::source_location::current());

} // namespace kavnir::test
