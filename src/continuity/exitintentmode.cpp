#include "continuity/exitintentmode.h"

#include "common/clock.h"
#include "common/isodatetime.h"
#include "common/launchererror.h"
#include "common/randomkeys.h"

#include <QStringList>

namespace kavnir {

bool isExitIntentKind(const QString &kind)
{
    // Every end that closes the program: an end left unanswered by a crash must not leave
    // a seat billing.
    return kind == u"normal" || kind == u"parked_lobby_end" || kind == u"window_close" ||
           kind == u"server_ended_exit";
}

bool isEndKind(const QString &kind)
{
    static const QStringList others{u"connect_cancel"_qs,
                                    u"launch_failed"_qs,
                                    u"queue_claim_payload_invalid"_qs,
                                    u"failed_attempt_retry"_qs,
                                    u"billing_start_unconfirmed"_qs,
                                    u"seat_fault"_qs,
                                    u"resume_cancel"_qs};
    return isExitIntentKind(kind) || others.contains(kind);
}

void enterExitIntentMode(ServiceSession &session, const QString &detail, int exitCode,
                         const QString &kind)
{
    // The first marking wins: its key is the one the service may already have seen.
    if (session.programExit1Pending)
        return;
    // So does an end that already went out unconfirmed: the service may have recorded it
    // under its key, kind, code and detail, and the intent re-sends exactly that end.
    if (!session.exitEventKey) {
        if (!isExitIntentKind(kind))
            throw InvalidArgumentError(u"kind"_qs, u"프로그램 종료① 종류 오류"_qs);
        session.exitEventKey = newEventKey();
        session.exitKind = kind;
        session.exitCode = exitCode;
        session.exitDetail = detail;
    }
    session.programExit1Pending = true;
    session.exitIntentTime = formatExitIntentTime(wallClockNow());

    session.videoReady = false;
    session.billing = false;
    session.billingSeen = false;
    session.billingJustStarted = false;
    session.canReopen = false;
    session.viewerState = u"detached"_qs;
}

QString formatExitIntentTime(const QDateTime &time)
{
    return formatIsoUtcMillis(time);
}

std::optional<QDateTime> parseExitIntentTime(const QString &text)
{
    return parseIsoDateTime(text.trimmed());
}

QString describeEndAttempts(const ServiceSession &session)
{
    if (session.lastEndCode.isEmpty() && session.lastEndPhase.isEmpty())
        return {};
    const QString phase = session.lastEndPhase.isEmpty() ? u"unknown"_qs : session.lastEndPhase;
    const QString code = session.lastEndCode.isEmpty() ? u"UNKNOWN"_qs : session.lastEndCode;
    return u"type="_qs + phase + u" · code="_qs + code + u" · attempts="_qs +
           QString::number(session.lastEndAttempt) + u" · elapsed="_qs +
           QString::number(session.lastEndElapsedMs) + u"ms"_qs;
}

} // namespace kavnir
