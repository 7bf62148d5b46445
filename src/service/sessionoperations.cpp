/*
 * Answers questions about a session operation from its name: how long and how often to send it,
 * whether its body carries the password, and whether it passes the exit gate. Nothing is sent
 * here; a sender looks up the policy and drives the attempts itself. Durations are read from
 * timings() at each call and copied into the returned policy. Names are compared exactly, case
 * included.
 */
#include "service/sessionoperations.h"

#include "common/timings.h"

namespace kavnir {

std::optional<SessionOperationPolicy> sessionOperationPolicy(const QString &op)
{
    const Timings &t = timings();
    const auto once = [](milliseconds timeout) {
        return SessionOperationPolicy{timeout, 1, {}, {}};
    };
    if (op == u"start") {
        // Three attempts leave two gaps, so each list has two entries: the first pause comes
        // before attempt 2, the second before attempt 3.
        return SessionOperationPolicy{t.sessionOpDefault,
                                      3,
                                      {t.startTransportPauseFirst, t.startTransportPauseSecond},
                                      {t.startBusyPauseFirst, t.startBusyPauseSecond}};
    }
    if (op == u"end")
        return SessionOperationPolicy{t.endOp, 2, {t.endRetryPause}, {}};
    if (op == u"control_ack")
        return SessionOperationPolicy{t.controlAckOp, 2, {t.controlAckRetryPause}, {}};
    if (op == u"end_reservation_set" || op == u"end_reservation_cancel") {
        return SessionOperationPolicy{t.endReservationOp, 2, {t.endReservationRetryPause}, {}};
    }
    if (op == u"park_prepare") {
        // The one pause is listed twice because three attempts need two entries; raising the
        // attempts means adding a pause as well.
        return SessionOperationPolicy{
            t.sessionOpDefault, 3, {t.parkPrepareRetryPause, t.parkPrepareRetryPause}, {}};
    }
    if (op == u"ready" || op == u"heartbeat" || op == u"handoff_probe" || op == u"handoff_begin" ||
        op == u"resume_probe" || op == u"resume" || op == u"park_commit") {
        return once(t.sessionOpDefault);
    }
    if (op == u"socket_access")
        return once(t.socketAccessOp);
    if (op == u"failure_report")
        return once(t.failureReportOp);
    if (op == u"connection_error" || op == u"connection_error_login")
        return once(t.connectionErrorOp);
    if (op == u"home_inquiry_login")
        return once(t.homeInquiryOp);
    if (op == u"handoff_verify")
        return once(t.handoffVerifyOp);
    if (op == u"handoff_status")
        return once(t.handoffStatusOp);
    if (op == u"handoff_release_ack")
        return once(t.handoffReleaseAckOp);
    if (op == u"watch_revoke")
        return once(t.watchRevokeOp);
    // An unknown or empty name ends here, so the caller must test the result before using it. A
    // new operation needs its own branch above, and an entry in the password list if its body
    // carries one.
    return std::nullopt;
}

SessionOperationPolicy endStatusProbePolicy()
{
    // The lookup above would give `heartbeat` the default time-out, so the sender of the probe has
    // to ask for this policy explicitly.
    return SessionOperationPolicy{timings().endStatusProbe, 1, {}, {}};
}

bool sessionOperationCarriesPassword(const QString &op)
{
    // Built at the first call and then reused.
    static const QStringList withPassword{
        u"start"_qs,          u"connection_error_login"_qs, u"home_inquiry_login"_qs,
        u"handoff_probe"_qs,  u"handoff_begin"_qs,          u"handoff_verify"_qs,
        u"handoff_status"_qs, u"resume_probe"_qs,           u"resume"_qs};
    return withPassword.contains(op);
}

bool sessionOperationPassesExitGate(const std::optional<QString> &op)
{
    // An absent name does not pass, and testing `op` first keeps the dereferences valid.
    return op && (*op == u"end" || *op == u"control_ack" || *op == u"watch_revoke");
}

} // namespace kavnir
