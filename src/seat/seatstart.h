#pragma once

#include "engine/connectorlaunchoptions.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

// The wait-queue offer a seat start claims: its token, and whether the entry is still
// in an offered state (offered or offered-unknown).
struct SeatStartClaim
{
    QString offerToken;
    bool claimable = false;
};

struct SeatStartAnswer
{
    bool ok = false;
    QString message;
    std::optional<ConnectorLaunchOptions> launchOptions;
    // A refused reply that carries wait-queue fields (`queue_schema` or `queue`), for
    // the wait queue to read its entry from.
    std::optional<QJsonObject> queueReply;
};

// Asks the service for a seat (or claims an offer, or asks for another seat than a
// failed one) with up to three attempts under the session's one start request key.
// Never throws: every problem is an answer with ok false and the code in the
// session's last start code.
QCoro::Task<SeatStartAnswer> sendSeatStart(std::shared_ptr<ServiceSession> session,
                                           std::optional<SeatStartClaim> claim,
                                           QString retryFailedSessionKey);

// What a seat start resets on the session before its first attempt.
void resetSeatStartFields(ServiceSession &session);

} // namespace kavnir
