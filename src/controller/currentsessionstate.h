#pragma once

#include <QString>

#include <memory>
#include <optional>

namespace kavnir {

struct ServiceSession;

// The live conversation with the service.
struct CurrentSessionState
{
    // None until a connect starts one.
    std::shared_ptr<ServiceSession> session;
    bool hasSession = false;
    bool programExit1Pending = false;
    bool connecting = false;
    bool serverEnded = false;
    std::optional<QString> lastEndedSessionKey;
    bool failedAttemptEndUnconfirmed = false;
};

} // namespace kavnir
