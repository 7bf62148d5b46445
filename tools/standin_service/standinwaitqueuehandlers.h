#pragma once

#include "standinstate.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavnir::standin {

class StandinService;

// The operations of `api_wait_queue.php`: `probe`, `status` and `cancel` (replayed by
// its cancel key).
void installWaitQueueHandlers(StandinService &service);

// A start refused for want of a seat: the member joins the queue (or keeps the place
// held) and the refusal carries the reservation.
QJsonObject noFreeSeatRefusal(StandinService &service, const StandinMember &member);

// A start that claims the offer `offerToken`: a refusal carrying the reservation when
// it is not the member's live offer; none when the claim holds, and the offer's seat
// is then free for the member's new session.
std::optional<QJsonObject> refuseQueueClaim(StandinService &service, const StandinMember &member,
                                            const QString &offerToken);

} // namespace kavnir::standin
