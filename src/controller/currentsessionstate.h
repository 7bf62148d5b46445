#pragma once

#include <QString>

#include <optional>

namespace kavnir {

// The live conversation with the service. Until the session object itself lands, the
// two facts the controller's own helpers need about it stand here.
struct CurrentSessionState
{
    bool hasSession = false;
    bool programExit1Pending = false;
    bool connecting = false;
    bool serverEnded = false;
    std::optional<QString> lastEndedSessionKey;
    bool failedAttemptEndUnconfirmed = false;
};

} // namespace kavnir
