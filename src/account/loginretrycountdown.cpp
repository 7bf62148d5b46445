/*
 * Counts seconds down on a repeating timer, signalling only when the number changes: start(3)
 * gives 3, 2, 1, 0 and then stops.
 */
#include "account/loginretrycountdown.h"

#include "common/timings.h"

namespace kavnir {

LoginRetryCountdown::LoginRetryCountdown(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &LoginRetryCountdown::tick);
}

void LoginRetryCountdown::start(int seconds)
{
    m_timer.stop();
    setSeconds(seconds);
    m_timer.start(timings().countdownTick);
}

void LoginRetryCountdown::cancel()
{
    m_timer.stop();
    setSeconds(0);
}

void LoginRetryCountdown::tick()
{
    const int left = m_seconds - 1;
    // A countdown started at 0 or below also ends here, on its first tick.
    if (left <= 0) {
        m_timer.stop();
        setSeconds(0);
        return;
    }
    setSeconds(left);
}

void LoginRetryCountdown::setSeconds(int seconds)
{
    if (seconds == m_seconds)
        return;
    m_seconds = seconds;
    Q_EMIT secondsChanged();
}

} // namespace kavnir
