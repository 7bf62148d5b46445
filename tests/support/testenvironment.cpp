#include "testenvironment.h"

#include "common/clock.h"
#include "common/timings.h"

#include <QCoreApplication>

namespace kavnir::test {

QString binaryDir()
{
    const QString fromEnv = qEnvironmentVariable("KAVNIR_TEST_BINARY_DIR");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

namespace {
QCoro::Task<void> captureFailure(QCoro::Task<void> task,
                                 std::shared_ptr<std::exception_ptr> failure)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
}
} // namespace

std::exception_ptr waitForFailure(QCoro::Task<void> task, std::chrono::milliseconds limit,
                                  std::source_location where)
{
    auto failure = std::make_shared<std::exception_ptr>();
    waitForTask(captureFailure(std::move(task), failure), limit, where);
    return *failure;
}

ScopedTimings::~ScopedTimings()
{
    resetTimings();
    resetWallClock();
}

} // namespace kavnir::test
