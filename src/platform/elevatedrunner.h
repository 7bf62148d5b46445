#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace kavnir::platform {

struct ElevatedRun
{
    enum class Outcome
    {
        // Refused or missing: nothing ran (the member may have declined elevation).
        notStarted,
        exited,
        timedOut,
        // The wait or the exit-code read failed.
        unknown,
    };
    Outcome outcome = Outcome::notStarted;
    std::uint32_t exitCode = 0;
};

class ElevatedRunner
{
public:
    virtual ~ElevatedRunner() = default;
    // Starts `program` hidden with elevation and waits for it up to `wait`. A program that
    // outlives the wait keeps running.
    virtual ElevatedRun runAndWait(const std::string &program, const std::string &parameters,
                                   const std::string &workingFolder,
                                   std::chrono::milliseconds wait) = 0;
};

} // namespace kavnir::platform
