#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

// How the sender of one session operation calls the transport: its time-out, how
// many attempts it makes and the pauses between them. Durations come from the
// timings table, so tests can shrink them.
struct SessionOperationPolicy
{
    std::chrono::milliseconds timeout;
    int attempts = 1;
    // Pause before attempt 2, 3, ...; for `start` these follow a transport failure.
    QList<std::chrono::milliseconds> pauses;
    // Only `start`: the pauses after a SESSION_BUSY reply.
    QList<std::chrono::milliseconds> busyPauses;
};

// How a session operation is sent, or none for an operation this launcher never sends.
std::optional<SessionOperationPolicy> sessionOperationPolicy(const QString &op);

// The `heartbeat` sent as a status probe after an unconfirmed end.
SessionOperationPolicy endStatusProbePolicy();

// Operations whose body carries the member's password.
bool sessionOperationCarriesPassword(const QString &op);

// Operations that still go out once the member chose program exit 1.
bool sessionOperationPassesExitGate(const std::optional<QString> &op);

} // namespace kavnir
