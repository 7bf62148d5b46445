#pragma once

#include <QCoro/QCoroTask>
#include <QLoggingCategory>

namespace kavnir {

using LoggingCategory = const QLoggingCategory &(*)();

// Lets `task` run on with nobody awaiting it. Its owner is this call: a failure it throws
// is logged under `category` with `what`, never lost.
void runDetached(QCoro::Task<> task, LoggingCategory category, const char *what);

namespace detail {
template<typename T>
QCoro::Task<> dropResult(QCoro::Task<T> task)
{
    co_await std::move(task);
}
} // namespace detail

// The same for a task whose result nobody needs.
template<typename T>
void runDetached(QCoro::Task<T> task, LoggingCategory category, const char *what)
{
    QCoro::Task<> dropping = detail::dropResult(std::move(task));
    runDetached(std::move(dropping), category, what);
}

} // namespace kavnir
