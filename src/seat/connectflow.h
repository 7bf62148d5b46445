#pragma once

#include "engine/connectorlaunchoptions.h"
#include "seat/seatsession.h"
#include "seat/waitqueue.h"
#include "seat/waitqueueentry.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace kavnir {

struct ConnectRunOptions
{
    // The session_key of a failed seat the service must avoid.
    QString retryFailedSessionKey;
    // An offered wait-queue entry to claim instead of asking for any free seat, and the
    // queue that holds it.
    std::optional<WaitQueueEntry> claimEntry;
    QPointer<WaitQueue> queue;
};

// Why a connect press is refused before anything changes: the message and how it is
// shown. `retryFailedEnd` instead sends the run to the retry of a failed attempt's end.
struct ConnectGuardOutcome
{
    enum class Kind
    {
        proceed,
        toast,
        timedMessage,
        retryFailedEnd,
    };
    Kind kind = Kind::proceed;
    QString text;
    std::chrono::milliseconds duration{0};
};

struct ConnectGuardInputs
{
    ConnectBlockers blockers;
    QString memberId;
    int gameMode = 11;
    QList<int> allowedGameModes;
    qint64 remainingMinutes = 0;
    bool liveSession = false;
    bool failedAttemptEndUnconfirmed = false;
    bool connecting = false;
    bool connectorRunning = false;
    // The run claims a wait-queue offer; `claimStale`: that offer is no longer the
    // current offered entry, or a queue operation runs.
    bool claim = false;
    bool claimStale = false;
};

// The guards of a connect press in their order; the first that refuses wins. With
// `afterFailedEndRetry` the run has just confirmed a failed attempt's end and goes on
// from the parked-ticket guard.
ConnectGuardOutcome checkConnectGuards(const ConnectGuardInputs &inputs,
                                       bool afterFailedEndRetry = false);

// The lobby's remote-connect button (and the alternate-seat retry with the failed key).
// Started and left to run; it checks its guard after every wait.
QCoro::Task<> runConnectFlow(SeatSession *seat, ConnectRunOptions options = {});

// The text a failure's support code is classified from, on the screen as in the ledger:
// what the engine or the service said, else the customer message.
QString failureClassificationText(const QString &message, const QString &detail);

// The failure state of the connection screen; nothing when the screen is gone.
void showConnectFailure(SeatSession &seat, int code, const QString &message,
                        const QString &detail = {});

// Ends the server session of a failed attempt; true when the service confirmed it.
// Unconfirmed, the session stays live and watched (heartbeat, control socket).
QCoro::Task<bool> endFailedConnectSession(SeatSession *seat,
                                          std::shared_ptr<ServiceSession> session, QString detail,
                                          QString endKind, int code,
                                          std::optional<ConnectorLaunchOptions> launchOptions);

} // namespace kavnir
