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

// Whether the system accepted an elevated start that nobody waits for; `resultCode` is the
// system's own answer, kept for the record.
struct ElevatedStart
{
    bool accepted = false;
    long long resultCode = 0;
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
    // Starts `program` visible with elevation and returns at once. `parameters` is one
    // command line; double quotes group a value that holds blanks.
    virtual ElevatedStart start(const std::string &program, const std::string &parameters,
                                const std::string &workingFolder) = 0;
};

} // namespace kavnir::platform
