#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace kavnir::standin {

class StandinService;
class StandinState;

// The `end` operation: ends the named session once, whatever number of times it is
// re-sent, and remembers which event key ended it and how many ends arrived. A
// program-exit end must carry its intent fields.
void installEndHandler(StandinService &service);

// What billing did for one session, as tests read it afterwards.
struct StandinBillingRecord
{
    bool started = false;
    bool ended = false;
    QString endedByEventKey; // empty when the service ended it itself
    QString endKind;
    bool endedByProgramExit = false;
    QString intentAt;
    int endRequests = 0;
};

std::optional<StandinBillingRecord> billingRecord(StandinState &state, const QString &sessionKey);

// The service ends a session on its own (a seat fault, an operator, time used up);
// later heartbeat and ready replies report it with these codes and reason.
void endSessionServerSide(StandinState &state, const QString &sessionKey,
                          std::optional<int> resultCode, const QString &detailCode,
                          const QString &reason);

// The next `times` ends are refused with `code` and end nothing.
void failNextEnds(StandinService &service, int times, const QString &code = u"END_FAILED"_qs);

// The next `times` ends are answered only after `delay` (a hang when the delay is
// longer than the client waits). The end itself still takes effect on arrival, as a
// reply lost on the way back would.
void delayNextEnds(StandinService &service, std::chrono::milliseconds delay, int times = -1);

} // namespace kavnir::standin
