#pragma once

#include "seat/seatsession.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavnir {

// The last reopen, so that a second press right after it does not send the same seat
// another request.
struct ReopenMemory
{
    QString sessionKey; // empty for a session without a key
    std::optional<std::chrono::steady_clock::time_point> at;
};

// What the reopen needs from beside the seat session.
struct ReopenContext
{
    std::shared_ptr<ReopenMemory> memory;
    // The spectating page is closing itself; the reopen waits for its own call.
    std::function<bool()> spectatingLeaving;
    // The seat is being handed to another computer: its stream is closing or the
    // service is being told so.
    std::function<bool()> releasing;
    // The member's text for a seat health.
    std::function<QString(const QString &)> describeSeatHealth;
    // An end of the session is on its way: no viewer is started for a seat being ended.
    std::function<bool()> endInProgress;
};

enum class ReopenStart
{
    ignore,         // the spectating page is being closed, or the session is being ended
    releasing,      // the seat is being handed to another computer
    alreadyRunning, // a connect runs, or a connector that is not a viewer kept in place
    noSession,      // nothing to reopen
    tooSoon,        // the same session was reopened moments ago
    proceed,
};

struct ReopenStartInputs
{
    bool spectatingLeaving = false;
    bool endInProgress = false;
    bool releasing = false;
    bool connecting = false;
    bool connectorRunning = false;
    bool gfeViewerInPlace = false;
    bool hasSession = false;
    bool launchOptionsKnown = false;
    bool serverEnded = false;
    QString sessionKey;
    ReopenMemory last;
    std::chrono::steady_clock::time_point now;
    std::chrono::milliseconds repeatGuard{3000};
};

ReopenStart decideReopenStart(const ReopenStartInputs &inputs);

// After the remote window closed: re-checks the seat with the service, then shows a
// viewer kept in place again or starts the connector once more for the same seat, under
// a short watchdog. Leaves the notice up with a toast when the seat cannot be reopened.
QCoro::Task<> reopenRemoteScreen(SeatSession *seat, ReopenContext context);

} // namespace kavnir
