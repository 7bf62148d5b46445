/*
 * Holds the one process-wide table; resetting assigns into it, so references already handed out
 * stay valid.
 */
#include "common/timings.h"

namespace kavnir {

namespace {
Timings g_timings;
}

Timings &timings()
{
    return g_timings;
}

void resetTimings()
{
    g_timings = Timings{};
}

} // namespace kavnir
