#pragma once

#include <QString>

#include <optional>

namespace kavnir {

// Where a wait-queue reservation stands on the service. The last six end it.
enum class WaitQueueStatus
{
    waiting,
    processing,
    notifying,
    offered,
    offeredUnknown,
    claimed,
    cancelled,
    expired,
    invalid,
    seatLost,
    cancelledSystemOff
};

// The text the service uses ("offered_unknown", "seat_lost", ...).
QString queueStatusWireText(WaitQueueStatus status);

// Exactly one of the wire texts, letter case included; none for anything else.
std::optional<WaitQueueStatus> queueStatusFromWireText(const QString &text);

// The value's own name ("offeredUnknown"), as the lobby's panel tells statuses apart.
QString queueStatusName(WaitQueueStatus status);

bool isTerminalQueueStatus(WaitQueueStatus status);

// An offered entry holds a seat for the member until its offer expiry; both offered
// statuses are handled alike.
bool isOfferedQueueStatus(WaitQueueStatus status);

} // namespace kavnir
