#pragma once

#include <cstdint>

namespace kavnir::platform {

// Ties a child program's life to the launcher's: when the launcher ends, however it ends
// (a crash, a kill from the task manager), the child ends with it, so no connector is
// left streaming a seat that nobody bills or watches.
class ChildLifetime
{
public:
    virtual ~ChildLifetime() = default;
    // Runs inside the new child before its program starts, where only async-signal-safe
    // calls are allowed. Used where a child is made by fork and exec; elsewhere unused.
    virtual void bindInChild() noexcept = 0;
    // Runs in the launcher once the child is running. False when the tie could not be made.
    virtual bool bindStarted(std::int64_t processId) = 0;
};

} // namespace kavnir::platform
