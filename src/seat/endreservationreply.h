#pragma once

#include "service/endreservation.h"
#include "service/servicesession.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

namespace kavnir {

// The service's `end_reservation` object: none when it is not active. Throws
// ServiceFormatError for a value that is not an object or an active reservation
// without a usable number or time.
std::optional<EndReservation> parseEndReservation(const QJsonValue &value);

// An end-reservation operation's reply: for `ok` the reservation it reports (none when
// inactive) is stored on the session and answered; a refusal throws EndReservationError
// with the service's code and message, a malformed reservation ServiceFormatError.
std::optional<EndReservation> applyEndReservationReply(ServiceSession &session,
                                                       const QJsonObject &reply);

// `now` plus the chosen hours and minutes. Throws InvalidArgumentError for hours outside
// 0..72 or minutes outside 0..59, and for a total outside 1 minute to 72 hours.
QDateTime computeScheduledEnd(const QDateTime &now, int hours, int minutes);

// The total the dialog may confirm: 1 minute to 72 hours.
bool isReservableTotal(int hours, int minutes);

} // namespace kavnir
