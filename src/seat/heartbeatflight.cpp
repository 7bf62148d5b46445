/*
 * Keeps the heartbeats sent through one flight from overlapping. The public methods hand the
 * shared State to free coroutines, which skip, wait or join when a heartbeat is running.
 * FlightMark holds the flag for the length of a request and signals `settled` on release; waiters
 * then test the flag again, as another may have taken the flight first. The coroutines own a
 * reference to the State, so a request can outlive the HeartbeatFlight that started it.
 */
#include "seat/heartbeatflight.h"

#include "common/sharedresult.h"
#include "common/signalwait.h"
#include "common/timings.h"

namespace kavnir {

struct HeartbeatFlight::State
{
    bool inFlight = false;
    // The running detached heartbeat that later detached requests join; a heartbeat of another
    // kind sets only inFlight.
    std::optional<SharedResult<HeartbeatAnswer>> detached;
    SharedResultSignal settled;
};

namespace {

using State = HeartbeatFlight::State;

// Marks the flight for as long as it lives; waiters hear of the end on a later turn,
// never from inside the coroutine that is finishing.
class FlightMark
{
public:
    explicit FlightMark(std::shared_ptr<State> state)
        : m_state(std::move(state))
    {
        m_state->inFlight = true;
    }
    ~FlightMark()
    {
        // Cleared before the signal is queued, so a woken waiter can find the flight free. Being
        // in a destructor, this also happens when the request throws.
        m_state->inFlight = false;
        QMetaObject::invokeMethod(&m_state->settled, &SharedResultSignal::finished,
                                  Qt::QueuedConnection);
    }
    FlightMark(const FlightMark &) = delete;
    FlightMark &operator=(const FlightMark &) = delete;

private:
    std::shared_ptr<State> m_state;
};

// Bounded by the transport's own time-out of the heartbeat being waited for.
QCoro::Task<> nextSettle(std::shared_ptr<State> state)
{
    // A time-out returns just like the signal, so a return does not prove that the flight is free;
    // callers must loop on the state.
    co_await waitForAnySignal(&state->settled,
                              timings().sessionOpDefault + timings().sessionOpDefault,
                              &SharedResultSignal::finished);
}

QCoro::Task<> awaitSettled(std::shared_ptr<State> state)
{
    while (state->inFlight)
        co_await nextSettle(state);
}

QCoro::Task<std::optional<HeartbeatAnswer>> sendIfIdleIn(std::shared_ptr<State> state,
                                                         std::shared_ptr<ServiceSession> session)
{
    // There is no wait between this test and the mark, so no other flow on the same thread can
    // start a heartbeat in between.
    if (state->inFlight)
        co_return std::nullopt;
    FlightMark mark(state);
    co_return co_await sendHeartbeat(session);
}

QCoro::Task<std::optional<std::optional<TimeCheckResult>>>
sendTimeCheckIn(std::shared_ptr<State> state, std::shared_ptr<ServiceSession> session)
{
    if (state->inFlight)
        co_return std::nullopt;
    FlightMark mark(state);
    co_return co_await sendTimeCheckHeartbeat(session);
}

QCoro::Task<HeartbeatAnswer> runDetached(std::shared_ptr<State> state,
                                         std::shared_ptr<ServiceSession> session)
{
    FlightMark mark(state);
    const HeartbeatAnswer answer = co_await sendDetachedHeartbeat(session);
    // Dropped while the mark still holds the flight, so a request made after this answer starts a
    // new heartbeat instead of reading the old one.
    state->detached.reset();
    co_return answer;
}

QCoro::Task<HeartbeatAnswer> sendDetachedIn(std::shared_ptr<State> state,
                                            std::shared_ptr<ServiceSession> session)
{
    // Waits out other kinds only. If two detached requests wait for a tick, the first to wake
    // starts the heartbeat and the second leaves the loop because `detached` is set, then joins
    // it.
    while (!state->detached && state->inFlight)
        co_await nextSettle(state);
    if (!state->detached) {
        const SharedResult<HeartbeatAnswer> started =
            SharedResult<HeartbeatAnswer>::start(runDetached(state, session));
        // A heartbeat refused before any request finished at once; keep no stale result.
        if (!started.isFinished())
            state->detached = started;
        co_return co_await started.result();
    }
    // Copied because runDetached resets the shared one before this wait ends.
    const SharedResult<HeartbeatAnswer> pending = *state->detached;
    co_return co_await pending.result();
}

QCoro::Task<ReopenCheckAnswer> sendReopenIn(std::shared_ptr<State> state,
                                            std::shared_ptr<ServiceSession> session)
{
    // A reopen check needs its own reply, so it neither skips nor shares; the mark follows at
    // once, before another waiter can run.
    co_await awaitSettled(state);
    FlightMark mark(state);
    co_return co_await sendReopenHeartbeat(session);
}

} // namespace

HeartbeatFlight::HeartbeatFlight()
    : m_state(std::make_shared<State>())
{}

bool HeartbeatFlight::isInFlight() const
{
    return m_state->inFlight;
}

QCoro::Task<std::optional<HeartbeatAnswer>>
HeartbeatFlight::sendIfIdle(std::shared_ptr<ServiceSession> session) const
{
    return sendIfIdleIn(m_state, std::move(session));
}

QCoro::Task<HeartbeatAnswer>
HeartbeatFlight::sendDetachedOnce(std::shared_ptr<ServiceSession> session) const
{
    return sendDetachedIn(m_state, std::move(session));
}

QCoro::Task<std::optional<std::optional<TimeCheckResult>>>
HeartbeatFlight::sendTimeCheckIfIdle(std::shared_ptr<ServiceSession> session) const
{
    return sendTimeCheckIn(m_state, std::move(session));
}

QCoro::Task<ReopenCheckAnswer>
HeartbeatFlight::sendReopen(std::shared_ptr<ServiceSession> session) const
{
    return sendReopenIn(m_state, std::move(session));
}

QCoro::Task<> HeartbeatFlight::awaitPending() const
{
    return awaitSettled(m_state);
}

} // namespace kavnir
