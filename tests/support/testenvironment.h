#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <exception>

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

// Waits for a task like QCoro::waitFor, which never returns when the task throws, and
// hands back what it threw (null when it completed).
std::exception_ptr waitForFailure(QCoro::Task<void> task);

} // namespace kavnir::test
