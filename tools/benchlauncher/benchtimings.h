#pragma once

namespace kavnir::bench {

// Makes the launcher live through a connected session `factor` times faster: every
// periodic timing of the session (heartbeat, billed-time refresh and how long it runs,
// the control socket's ping, the marker-file poll) is divided by it, at least 1 ms.
// Limits and time-outs keep their values, so a slow answer is still waited for.
void shrinkSessionTimings(double factor);

} // namespace kavnir::bench
