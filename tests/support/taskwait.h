#pragma once

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <type_traits>

namespace kavnir::test {

// Long enough for any flow a test drives over loopback, short of CTest's own time-out.
inline constexpr std::chrono::milliseconds taskWaitLimit = std::chrono::seconds(20);

// Runs a task to its end in a nested event loop and hands back its value, or rethrows
// what it threw (QCoro::waitFor never returns from a task that throws). Gives up with
// std::runtime_error after the limit so a stuck flow fails its test instead of hanging;
// the log names the line that waited, since QtTest only says an exception escaped.
template<typename T>
T waitForTask(QCoro::Task<T> task, std::chrono::milliseconds limit = taskWaitLimit,
              std::source_location where = std::source_location::current())
{
    struct State
    {
        std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
        std::exception_ptr error;
        bool done = false;
        QEventLoop loop;
    };
    auto state = std::make_shared<State>();
    auto runner = [](QCoro::Task<T> task, std::shared_ptr<State> state) -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
            } else {
                state->value.emplace(co_await task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        state->loop.quit();
    };
    runner(std::move(task), state);
    if (!state->done) {
        QTimer::singleShot(limit, &state->loop, [loop = &state->loop] { loop->quit(); });
        state->loop.exec();
    }
    if (!state->done) {
        qCritical("task awaited at %s:%u did not finish within %lld ms", where.file_name(),
                  unsigned(where.line()), static_cast<long long>(limit.count()));
        throw std::runtime_error("task did not finish in time");
    }
    if (state->error) {
        std::rethrow_exception(state->error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*state->value);
    }
}

} // namespace kavnir::test
