#include "platform/posix/posixchildlifetime.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace kavnir::platform {

PosixChildLifetime::PosixChildLifetime()
    : m_launcher(::getpid())
{}

void PosixChildLifetime::bindInChild() noexcept
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        ::_exit(127);
    // The launcher may have died between the fork and the line above; then no signal
    // would ever come.
    if (::getppid() != m_launcher)
        ::_exit(127);
}

bool PosixChildLifetime::bindStarted(std::int64_t)
{
    return true;
}

} // namespace kavnir::platform
