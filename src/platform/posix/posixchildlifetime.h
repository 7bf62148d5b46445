#pragma once

#include "platform/childlifetime.h"

#include <sys/types.h>

namespace kavnir::platform {

// The kernel sends the child SIGKILL when the thread that started it ends. The launcher
// starts its children from its main thread, which lives as long as the launcher.
class PosixChildLifetime : public ChildLifetime
{
public:
    PosixChildLifetime();
    void bindInChild() noexcept override;
    bool bindStarted(std::int64_t processId) override;

private:
    pid_t m_launcher;
};

} // namespace kavnir::platform
