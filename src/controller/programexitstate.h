#pragma once

#include <QTimer>

#include <memory>

namespace kavnir {

// The re-sent program-exit-1 record. A resend whose generation is no longer current
// is dropped.
struct ProgramExitState
{
    std::unique_ptr<QTimer> resendTimer;
    quint64 resendGeneration = 0;
    bool recordFound = false;
    bool checkRunning = true;
    bool confirmationRunning = false;
};

} // namespace kavnir
