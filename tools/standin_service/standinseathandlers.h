#pragma once

#include <QString>

namespace kavnir::standin {

class StandinService;

// The seat operations of `api_session.php`: `start` (a free seat from the fixture, or
// the wait queue when there is none; claims of queue offers; replayed by
// start_request_key), `ready`, `heartbeat` (which also answers the status probe after an
// unconfirmed end) and the `end` of installEndHandler.
void installSeatHandlers(StandinService &service);

// The service's scramble of a value it sends to the client (the PIN).
QString scrambleForClient(const QString &plain);

} // namespace kavnir::standin
