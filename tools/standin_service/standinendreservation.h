#pragma once

#include <QJsonObject>

namespace kavnir::standin {

class StandinService;
class StandinState;
struct StandinSeatSession;

// `end_reservation_set` (1 minute to 72 hours ahead, replayed by request key) and
// `end_reservation_cancel`.
void installEndReservationHandlers(StandinService &service);

// The session's `end_reservation` object as every reply carries it.
QJsonObject endReservationObject(StandinState &state, const StandinSeatSession &session);

// Ends the session once its reserved time has come.
void endAtReservedTime(StandinState &state, StandinSeatSession &session);

} // namespace kavnir::standin
