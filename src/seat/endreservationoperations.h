#pragma once

#include "service/endreservation.h"
#include "service/formfields.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <memory>
#include <optional>

namespace kavnir {

// Asks the service to end the session `minutes` from now; answers the reservation it
// stored. Throws EndReservationError for a refusal, a missing answer or no session, and
// ServiceFormatError for a malformed reservation.
QCoro::Task<EndReservation> sendEndReservationSet(std::shared_ptr<ServiceSession> session,
                                                  int minutes);

// Cancels the session's reservation; the reply's state replaces it. Nothing without a
// session key or a reservation.
QCoro::Task<> sendEndReservationCancel(std::shared_ptr<ServiceSession> session);

// Two attempts with the same fields (so the same request key); the first reply of any
// content is answered.
QCoro::Task<QJsonObject> sendEndReservationOp(std::shared_ptr<ServiceSession> session,
                                              FormFields fields);

} // namespace kavnir
