#pragma once

#include <QDateTime>

#include <chrono>

namespace kavnir {

// When the next resend of a program-exit end goes out, and whether the intent has
// waited so long for the service that someone must look at it.
struct ExitIntentRetryDelay
{
    std::chrono::milliseconds delay;
    bool overdue = false;
};

// Quick resends while the intent is young, slow ones once it is overdue (the spans
// come from the timings table).
ExitIntentRetryDelay exitIntentRetryDelay(const QDateTime &intentTime, const QDateTime &now);

} // namespace kavnir
