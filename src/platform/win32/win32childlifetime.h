#pragma once

#include "platform/childlifetime.h"

#include <mutex>

namespace kavnir::platform {

// Every child joins one job object that kills its members when its last handle closes.
// The launcher holds that handle until it ends, so the system closes it, and so ends the
// children, however the launcher ends.
class Win32ChildLifetime : public ChildLifetime
{
public:
    void bindInChild() noexcept override {}
    bool bindStarted(std::int64_t processId) override;

private:
    void *job();

    std::mutex m_mutex;
    void *m_job = nullptr;
};

} // namespace kavnir::platform
