#pragma once

#include <QSet>
#include <QString>

namespace kavnir {

// What the program-exit intent tells the rest of the launcher.
struct ExitIntentState
{
    // A program-exit record exists, an intent is still unconfirmed in memory, or the
    // stored record could not be settled.
    bool recordPending = false;
    // The start-up resend of a stored record has not finished.
    bool checkRunning = true;
    // The event keys whose overdue entry the ledger already has, so that each
    // intent's entry is written once even while several intents are re-sent.
    QSet<QString> overdueLoggedEventKeys;

    // No new seat is requested and no parked session resumed while this holds.
    bool blocksNewSeats() const { return recordPending || checkRunning; }
};

} // namespace kavnir
