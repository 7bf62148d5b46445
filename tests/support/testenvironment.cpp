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

std::exception_ptr waitForFailure(QCoro::Task<void> task)
{
    auto failure = std::make_shared<std::exception_ptr>();
    auto captured = captureFailure(std::move(task), failure);
    QCoro::waitFor(captured);
    return *failure;
}

ScopedTimings::~ScopedTimings()
{
    resetTimings();
    resetWallClock();
}

} // namespace kavnir::test
