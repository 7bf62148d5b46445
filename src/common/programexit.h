#pragma once

#include <functional>

namespace kavnir {

// The one way out of the program. Every exit asks here; the launcher installs its
// shutdown step, which lets go of what must go while the event loop still runs and then
// leaves the loop with `code`. Where nothing is installed (a test, a tool) the event loop
// is left at once.
void requestProgramExit(int code);

// Routes requestProgramExit to `handler` while it lives, and back to what was there
// before afterwards.
class ScopedProgramExitHandler
{
public:
    explicit ScopedProgramExitHandler(std::function<void(int code)> handler);
    ~ScopedProgramExitHandler();
    ScopedProgramExitHandler(const ScopedProgramExitHandler &) = delete;
    ScopedProgramExitHandler &operator=(const ScopedProgramExitHandler &) = delete;

private:
    std::function<void(int code)> m_previous;
};

} // namespace kavnir
