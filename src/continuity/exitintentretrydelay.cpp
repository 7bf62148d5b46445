/*
 * Picks the resend delay from an intent's age; an age exactly equal to the fast span already
 * counts as overdue.
 */
#include "continuity/exitintentretrydelay.h"

#include "common/timings.h"

namespace kavnir {

ExitIntentRetryDelay exitIntentRetryDelay(const QDateTime &intentTime, const QDateTime &now)
{
    const bool overdue = intentTime.msecsTo(now) >= timings().exitIntentResendFastSpan.count();
    return {overdue ? timings().exitIntentResendSlow : timings().exitIntentResendFast, overdue};
}

} // namespace kavnir
