#pragma once

#include <QString>

#include <optional>

namespace kavnir {

// A recovery record that names its owner: the member and the dealer it was made for.
struct OwnedRecord
{
    QString userId;
    QString dealerCode;
};

// What other flows leave unsettled that must be settled before a new seat is asked for.
// Each flag belongs to the flow that sets it (program-exit record, hand-over, claim
// record, wait queue, parked ticket); the connect flow only reads them.
struct ConnectBlockers
{
    bool exitRecordPendingOrChecking = false;
    bool handoverCheckRunning = false;
    bool handoverRecordUnreadable = false;
    std::optional<OwnedRecord> handoverRecord;
    bool otherComputerUnsettled = false;
    bool claimRecordUnreadable = false;
    std::optional<OwnedRecord> claimRecord;
    // The claim record names the session this computer tracks: the service answered
    // the claim with that session, which now only has to be ended.
    bool claimRecordOfLiveSession = false;
    bool waitQueueEntryHeld = false;
    bool parkedTicketHeld = false;
    bool recoveryCleanUpOutstanding = false;
};

} // namespace kavnir
