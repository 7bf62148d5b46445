#include "common/detachedtask.h"

namespace kavnir {

namespace {

QCoro::Task<> logFailureOf(QCoro::Task<> task, LoggingCategory category, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qCWarning(category) << what << "failed:" << error.what();
    } catch (...) {
        qCWarning(category) << what << "failed";
    }
}

} // namespace

void runDetached(QCoro::Task<> task, LoggingCategory category, const char *what)
{
    // The frame frees itself once the task is done.
    [[maybe_unused]] QCoro::Task<> owner = logFailureOf(std::move(task), category, what);
}

} // namespace kavnir
