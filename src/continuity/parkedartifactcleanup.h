#pragma once

#include "continuity/continuitystate.h"

#include <QString>

#include <functional>
#include <optional>

namespace kavnir {

// After the service confirmed the end of `endedSessionKey`, removes this computer's
// parked ticket of that session. True when no parked recovery information of it is
// left; false keeps new connections blocked. An unreadable ticket file and a ticket
// of another session are left alone. `refresh` redraws the screens.
bool cleanUpParkedArtifactAfterEnd(ContinuityState &state,
                                   const std::optional<QString> &endedSessionKey,
                                   const std::function<void()> &refresh);

} // namespace kavnir
