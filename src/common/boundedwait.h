#pragma once

#include "common/sharedresultsignal.h"
#include "common/signalwait.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace kavnir {

// Waits for a task at most `limit`: its value, or none when the limit passed first. The
// task itself runs on detached and its late value is dropped; what it threw is rethrown
// when it ended in time.
template<typename T>
QCoro::Task<std::optional<T>> awaitWithin(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    struct Call
    {
        std::optional<T> value;
        std::exception_ptr error;
        SharedResultSignal done;
    };
    auto call = std::make_shared<Call>();
    auto run = [](std::shared_ptr<Call> call, QCoro::Task<T> task) -> QCoro::Task<> {
        try {
            call->value = co_await std::move(task);
        } catch (...) {
            call->error = std::current_exception();
        }
        Q_EMIT call->done.finished();
    };
    run(call, std::move(task));
    if (!call->value && !call->error)
        co_await waitForAnySignal(&call->done, limit, &SharedResultSignal::finished);
    if (call->error)
        std::rethrow_exception(call->error);
    co_return call->value;
}

} // namespace kavnir
