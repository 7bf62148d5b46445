#pragma once

// The service side of starting billing once the picture is confirmed. The controller's
// confirmVisualAndStartBilling(session) is assembled from these, in this order:
//   cancelWatchdogTimers; clear the connecting flag; VIDEO ledger entry and the
//   picture-confirmed progress;
//   sendReadySignal -> guard (screen, live session) -> remaining minutes ->
//     ended: handleServerSessionEnd;
//   logBillingStartOnce; billingCountsAsStarted, else the waiting status text and
//   waitForBillingStart(check, heartbeat step, still valid) with
//     check       = billingCountsAsStarted(session),
//     heartbeat   = the billing check: HeartbeatFlight::sendIfIdle under the
//                   controller's heartbeat-in-flight flag, then remaining minutes,
//                   handleServerSessionEnd or logBillingStartOnce,
//     still valid = screen exists, session live, not server-ended, not exiting;
//   guard; started: startBilledTimeClock (and finishParkedResume for a resumed park);
//   not started: BILLING ledger entry, HeartbeatFlight::sendDetachedOnce as the last
//     status check, guard, remaining minutes, then billingVerdictAfterLastCheck:
//     serverEnded -> handleServerSessionEnd; started -> as started above;
//     unconfirmed -> failure latch, stopEngineProcess, remote-screen-closed flag,
//     endFailedConnectSession(..., "billing_start_unconfirmed", 4310, options) and
//     showConnectFailure(4310, ...).

#include "seat/heartbeatreply.h"
#include "service/formfields.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace kavnir {

// Sends `ready` and applies its reply; any failure answers "not ended".
QCoro::Task<HeartbeatAnswer> sendReadySignal(std::shared_ptr<ServiceSession> session);

// The fields of `ready` after the session has been marked ready.
FormFields buildReadyFields(const ServiceSession &session);

struct BillingWaitResult
{
    bool started = false;
    int heartbeatSteps = 0; // status checks made
};

// Up to five status checks, a billing-check interval apart, until `check` holds.
// Stops early (not started) once `stillValid` fails.
QCoro::Task<BillingWaitResult> waitForBillingStart(std::function<bool()> check,
                                                   std::function<QCoro::Task<>()> heartbeatStep,
                                                   std::function<bool()> stillValid);

// Billing counts only while no program exit 1 is pending.
bool billingCountsAsStarted(const ServiceSession &session);

enum class BillingVerdict
{
    started,     // start the billed-time clock; the seat stays
    serverEnded, // the service ended the session: its own end handling
    unconfirmed, // end the seat with 4310
};

// After the waits ran out: what the last detached status check says. A check that
// reports billing means the seat bills, so it must not be ended as unconfirmed.
BillingVerdict billingVerdictAfterLastCheck(const HeartbeatAnswer &lastCheck,
                                            const ServiceSession &session);

// Answers the just-started flag and clears it.
bool takeBillingJustStarted(ServiceSession &session);

// Writes the one BILLING entry of a session's billing start, only for the live session
// while the service has not ended it. Answers whether it wrote it.
bool logBillingStartOnce(ServiceSession &session, bool liveAndNotEnded);

} // namespace kavnir
