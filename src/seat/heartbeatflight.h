#pragma once

#include "seat/seatheartbeat.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace kavnir {

// One heartbeat of a session in flight at a time. Kept beside the session by whoever
// holds it (copies share the same flight), so every flow that heartbeats the session
// sees the others: the periodic tick and the checks skip while one is in flight, a
// second detached request shares the one in flight, and a reopen check waits for it.
class HeartbeatFlight
{
public:
    HeartbeatFlight();

    bool isInFlight() const;

    // The periodic tick and the billing checks: none (skipped) while one is in flight.
    QCoro::Task<std::optional<HeartbeatAnswer>>
    sendIfIdle(std::shared_ptr<ServiceSession> session) const;

    // The detached heartbeat in flight, or a new one once any other has settled.
    QCoro::Task<HeartbeatAnswer> sendDetachedOnce(std::shared_ptr<ServiceSession> session) const;

    // Outer none: skipped because one is in flight; inner none: the check failed.
    QCoro::Task<std::optional<std::optional<TimeCheckResult>>>
    sendTimeCheckIfIdle(std::shared_ptr<ServiceSession> session) const;

    // Waits for the heartbeat in flight to settle, then checks for a reopen.
    QCoro::Task<ReopenCheckAnswer> sendReopen(std::shared_ptr<ServiceSession> session) const;

    // Returns once no heartbeat of the session is in flight.
    QCoro::Task<> awaitPending() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace kavnir
