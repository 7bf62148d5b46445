#pragma once

namespace kavnir::standin {

class StandinService;

// The spectating operation of `api_session.php`: `watch_revoke` answers ok for the
// member's own session and changes nothing else; the session and its billing go on.
void installWatchHandlers(StandinService &service);

} // namespace kavnir::standin
