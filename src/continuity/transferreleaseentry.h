#pragma once

#include "common/sharedresult.h"
#include "service/servicesession.h"

#include <QString>

namespace kavnir {

// What the release of this computer's stream came to.
struct TransferReleaseOutcome
{
    bool streamClosed = false;
    // Set later too, when a repeat of the command gets its acknowledgement confirmed.
    bool acknowledged = false;
};

// The fields of a pushed `transfer_release` that the release acts on; the control
// socket has checked them already (target session, id shapes, generation >= 0).
struct TransferReleaseCommand
{
    QString commandId; // lower case
    QString handoffId; // lower case
    qint64 ownerGeneration = 0;
};

// One `transfer_release` handled, remembered under its command id for the
// controller's lifetime, so a repeat of it waits for or re-reads the same outcome.
struct TransferReleaseEntry
{
    QString sessionKey; // lower case
    QString handoffId;
    qint64 ownerGeneration = 0;
    SharedResult<TransferReleaseOutcome> outcome;
    bool everAcknowledged = false;
};

// A repeat of a remembered command id is the same command only when it names the same
// seat session, handoff and owner generation.
bool matchesTransferRecord(const TransferReleaseEntry &entry, const ServiceSession &session,
                           const TransferReleaseCommand &command);

} // namespace kavnir
