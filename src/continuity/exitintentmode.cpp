#include "continuity/exitintentmode.h"

#include "common/clock.h"
#include "common/isodatetime.h"
#include "common/launchererror.h"
#include "common/randomkeys.h"

namespace kavnir {

bool isExitIntentKind(const QString &kind)
{
    return kind == u"normal" || kind == u"parked_lobby_end";
}

void enterExitIntentMode(ServiceSession &session, const QString &detail, int exitCode,
                         const QString &kind)
{
    // The first marking wins: its key is the one the service may already have seen.
    if (session.programExit1Pending)
        return;
    if (!isExitIntentKind(kind))
        throw InvalidArgumentError(u"kind"_qs, u"프로그램 종료① 종류 오류"_qs);
    session.programExit1Pending = true;
    session.exitIntentTime = formatExitIntentTime(wallClockNow());
    session.exitEventKey = newEventKey();
    session.exitKind = kind;
    session.exitCode = exitCode;
    session.exitDetail = detail;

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
