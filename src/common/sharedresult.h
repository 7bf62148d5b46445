#pragma once

#include "common/sharedresultsignal.h"

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

namespace kavnir {

// One operation in flight whose outcome every caller shares: the first caller starts
// it, later callers wait for the same value (or the same failure) instead of starting
// a second one. Copies refer to the same operation.
template<typename T>
class SharedResult
{
public:
    static SharedResult start(QCoro::Task<T> task)
    {
        SharedResult result;
        result.m_state = std::make_shared<State>();
        run(result.m_state, std::move(task));
        return result;
    }

    static SharedResult ready(T value)
    {
        SharedResult result;
        result.m_state = std::make_shared<State>();
        result.m_state->value = std::move(value);
        result.m_state->done = true;
        return result;
    }

    bool isFinished() const { return m_state && m_state->done; }

    QCoro::Task<T> result() const { return waitFor(m_state); }

private:
    struct State
    {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
        SharedResultSignal signal;
    };

    // Runs detached; the state outlives it through the shared pointer.
    static QCoro::Task<> run(std::shared_ptr<State> state, QCoro::Task<T> task)
    {
        try {
            state->value = co_await std::move(task);
        } catch (...) {
            state->error = std::current_exception();
        }
        state->done = true;
        Q_EMIT state->signal.finished();
    }

    static QCoro::Task<T> waitFor(std::shared_ptr<State> state)
    {
        if (!state->done)
            co_await qCoro(&state->signal, &SharedResultSignal::finished);
        if (state->error)
            std::rethrow_exception(state->error);
        // Each waiter gets its own copy: QCoro's promise moves from a non-const lvalue that
        // is co_returned, which would leave the next waiter an emptied value.
        T value = *state->value;
        co_return value;
    }

    std::shared_ptr<State> m_state;
};

} // namespace kavnir
