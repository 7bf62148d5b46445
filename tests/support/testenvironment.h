#pragma once

#include <QString>

namespace kavnir::test {

// The build folder of this configuration, handed to every test by CTest.
QString binaryDir();

// Restores the process-wide timings and clock shift when it leaves scope, so one
// test's shrunk timings never leak into the next.
class ScopedTimings
{
public:
    ScopedTimings() = default;
    ~ScopedTimings();
    ScopedTimings(const ScopedTimings &) = delete;
    ScopedTimings &operator=(const ScopedTimings &) = delete;
};

} // namespace kavnir::test
