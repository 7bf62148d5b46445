#pragma once

#include <chrono>

namespace kavnir {

using std::chrono::milliseconds;
using namespace std::chrono_literals;

// Every duration the launcher waits for lives here, with its production value, so
// tests can shrink them instead of sitting through real heartbeats and watchdogs.
struct Timings
{
    // Shell
    milliseconds toastDefault = 2200ms;
    milliseconds noMinutesMessage = 3600ms;
    // How long past its own time a timed message that nobody drew may keep its waiter.
    milliseconds timedMessageShowGrace = 5000ms;
    milliseconds timeSyncWait = 20000ms;
    milliseconds timeSyncToast = 5200ms;
    milliseconds sessionLogCopiedToast = 1600ms;
    // Toasts by what they tell: each stays long enough for its kind of text to be read.
    // A press on reopen that came too soon after the last one.
    milliseconds reopenTooSoonToast = 1600ms;
    // A plain answer: the billed time, the reassigned shop, no live session.
    milliseconds answerToast = 3000ms;
    // Something changed under the member's press, or a reservation was set aside.
    milliseconds changedStateToast = 3200ms;
    milliseconds parkStateUnknownToast = 3500ms;
    // Why a press was held back, or where it led instead.
    milliseconds heldBackToast = 3600ms;
    // A failure the member may simply try again.
    milliseconds failureToast = 4200ms;
    milliseconds engineStopFailureToast = 4500ms;
    // A recovery the member has to go through before anything new starts.
    milliseconds recoveryFirstToast = 4800ms;
    milliseconds otherComputerUnsettledToast = 5600ms;
    // An end or a record left unsettled: the longest texts, read with care.
    milliseconds unsettledEndToast = 6500ms;

    // Login
    milliseconds loginMinimum = 1500ms;
    milliseconds loginRequestTimeout = 15000ms;
    milliseconds countdownTick = 1000ms;
    milliseconds loginRefusalMessage = 3500ms;
    milliseconds loginFailureMessage = 3000ms;
    milliseconds signUpDoneToast = 5000ms;
    // Sign-up and time credit. The account request and the charge requests have no limit
    // of their own; without one a silent server would hold their pages for good.
    milliseconds registrationGames = 8000ms;
    milliseconds registrationSubmit = 15000ms;
    milliseconds registrationMessageClear = 5000ms;
    milliseconds registrationDoneMessage = 1800ms;
    milliseconds chargeRequest = 15000ms;
    milliseconds chargeNeedsLoginMessage = 2000ms;
    milliseconds chargeFormMessage = 1800ms;
    milliseconds chargeAccountMessage = 2200ms;

    // Version check and self-update. The installer body has no limit of its own; the idle
    // and total limits keep a stalled or endless download from holding the launcher.
    milliseconds versionFetch = 5000ms;
    milliseconds installerHeaders = 12000ms;
    milliseconds installerIdle = 30000ms;
    milliseconds installerTotal = 1800000ms;
    milliseconds installerHandOff = 500ms;
    milliseconds manualDownloadExit = 600ms;

    // Engine
    milliseconds markerPoll = 150ms;
    milliseconds watchdogTick = 250ms;
    milliseconds watchdogStartupCheck = 15000ms;
    milliseconds watchdogConnectLimit = 45000ms;
    milliseconds watchdogResumeLimit = 20000ms;
    milliseconds watchdogReopenLimit = 15000ms;
    milliseconds errorFileSettle = 500ms;
    milliseconds engineStartWait = 10000ms;
    milliseconds engineStopWait = 3000ms;
    // The viewer's answer to a command file, the pause between looks for it, and the
    // viewer's own end after it acknowledged a graceful exit.
    milliseconds viewerCommandWait = 8000ms;
    milliseconds viewerCommandPoll = 50ms;
    milliseconds viewerGracefulExitWait = 4000ms;
    // A second reopen of the same session within this time is only told to wait.
    milliseconds reopenRepeatGuard = 3000ms;

    // Seat session
    milliseconds heartbeatInterval = 15000ms;
    milliseconds billedTimeRefresh = 20000ms;
    milliseconds billedTimeRefreshSpan = 600000ms;
    milliseconds billingCheckInterval = 3000ms;
    milliseconds seatReassignmentWait = 30000ms;
    // One second of the wait queue's poll delay, which the service gives in seconds.
    milliseconds waitQueuePollSecond = 1000ms;
    milliseconds controlSocketConnect = 8000ms;
    milliseconds controlSocketPing = 25000ms;
    // One second of the control socket's reconnect waits (1, 2, 5, 10, 15 of them).
    milliseconds controlSocketReconnectSecond = 1000ms;
    // The member's end action waits at least this long before asking to retry.
    milliseconds endRetryGuard = 8000ms;

    // Service transports: the time-outs and pauses of the session operations. The
    // transport itself takes the time-out its sender passes.
    milliseconds sessionOpDefault = 12000ms;
    milliseconds waitQueueOp = 12000ms;
    milliseconds endStatusProbe = 6000ms;
    milliseconds endOp = 5000ms;
    milliseconds endRetryPause = 350ms;
    milliseconds socketAccessOp = 8000ms;
    milliseconds controlAckOp = 4000ms;
    milliseconds controlAckRetryPause = 250ms;
    milliseconds endReservationOp = 8000ms;
    milliseconds endReservationRetryPause = 300ms;
    milliseconds failureReportOp = 6000ms;
    milliseconds connectionErrorOp = 4000ms;
    milliseconds homeInquiryOp = 8000ms;
    milliseconds handoffVerifyOp = 10000ms;
    milliseconds handoffStatusOp = 10000ms;
    milliseconds handoffReleaseAckOp = 8000ms;
    milliseconds parkPrepareRetryPause = 5000ms;
    milliseconds watchRevokeOp = 5000ms;
    milliseconds startBusyPauseFirst = 700ms;
    milliseconds startBusyPauseSecond = 1200ms;
    milliseconds startTransportPauseFirst = 350ms;
    milliseconds startTransportPauseSecond = 800ms;

    // Continuity
    milliseconds exitIntentResendFast = 5000ms;
    milliseconds exitIntentResendFastSpan = 600000ms;
    milliseconds exitIntentResendSlow = 30000ms;
    milliseconds handoffReleaseWaitLimit = 90000ms;
    milliseconds handoffReleasePoll = 2000ms;
    // The release wait sleeps in slices this short, so a cancel is answered at once.
    milliseconds handoffReleaseCancelCheck = 100ms;
    // How long a new hand-over request counts as live until the service gives its own end.
    milliseconds handoffRequestLifetime = 300000ms;
    // Hand-over toasts by what they tell.
    // The member kept the seat on the other computer.
    milliseconds handoffDeclinedToast = 4200ms;
    // The hand-over could not start, or take its next step, safely.
    milliseconds handoffHeldBackToast = 5200ms;
    milliseconds handoffWrongCodeToast = 3200ms;
    // The hand-over stopped short; the seat stays where it was.
    milliseconds handoffStoppedToast = 4800ms;
    // This computer let its seat go on, on the other one.
    milliseconds handoffReleasedToast = 5000ms;

    // Seat spectating: one frame's exchange with the seat computer.
    milliseconds watchGrantProvider = 15000ms;
    milliseconds watchConnect = 5000ms;
    milliseconds watchHeadersOrdinary = 8000ms;
    milliseconds watchHeadersDetail = 10000ms;
    milliseconds watchBodyOrdinary = 8000ms;
    milliseconds watchBodyDetail = 10000ms;
    milliseconds watchSmallBody = 2000ms;
    milliseconds watchCaptureSkew = 45000ms;
    milliseconds watchExpiresSoon = 20000ms;
    milliseconds watchDeliveryRetry = 2000ms;
    milliseconds watchRevokeWait = 3000ms;

    // Seat spectating: the viewport's pacing.
    milliseconds watchPollFloor = 250ms;
    milliseconds watchPendingRetry = 2000ms;
    milliseconds watchPendingLimit = 25000ms;
    milliseconds watchRateLimitRetry = 3000ms;
    milliseconds watchBackoffFirst = 2000ms;
    milliseconds watchBackoffSecond = 4000ms;
    milliseconds watchBackoffThird = 8000ms;
    milliseconds watchBackoffLast = 15000ms;
    milliseconds watchDetailInterval = 3000ms;
    milliseconds watchDetailSpan = 15000ms;
    milliseconds watchDetailCooldown = 60000ms;
    // One second of the member's chosen interval; tests shrink it to pace polls faster.
    milliseconds watchIntervalSecond = 1000ms;

    // Support page
    milliseconds remoteSupportKillPause = 180ms;
    milliseconds remoteSupportToast = 2000ms;
    milliseconds remoteSupportKillFailedToast = 2500ms;
    milliseconds homepageCopiedBar = 2000ms;

    // Admin test console
    milliseconds adminPinLookup = 12000ms;
    milliseconds adminBarMessage = 4000ms;
};

// The one table the running launcher reads. Tests replace values through it and
// restore the defaults with resetTimings().
Timings &timings();
void resetTimings();

} // namespace kavnir
