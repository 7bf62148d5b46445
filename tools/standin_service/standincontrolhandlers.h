#pragma once

namespace kavnir::standin {

class StandinService;

// `socket_access` (a fresh ticket for a live session), `control_ack` and
// `handoff_release_ack`, each recorded on the session it names.
void installControlHandlers(StandinService &service);

} // namespace kavnir::standin
