/*
 * Divides five periodic timings in place in the table that timings() returns, so code that has
 * already read one keeps the old value.
 */
#include "benchtimings.h"

#include "common/timings.h"

#include <algorithm>
#include <cmath>

namespace kavnir::bench {

namespace {

void shrink(std::chrono::milliseconds &timing, double factor)
{
    timing = std::max(std::chrono::milliseconds(1),
                      std::chrono::milliseconds(std::llround(double(timing.count()) / factor)));
}

} // namespace

void shrinkSessionTimings(double factor)
{
    // The negated test also refuses NaN, besides 0 and factors that would lengthen the timings.
    if (!(factor > 1))
        return;
    Timings &table = timings();
    for (std::chrono::milliseconds *timing :
         {&table.heartbeatInterval, &table.billedTimeRefresh, &table.billedTimeRefreshSpan,
          &table.controlSocketPing, &table.markerPoll}) {
        shrink(*timing, factor);
    }
}

} // namespace kavnir::bench
