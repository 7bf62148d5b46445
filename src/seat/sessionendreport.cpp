/*
 * Builds the texts for the start of an end and for one that failed or stayed unconfirmed.
 */
#include "seat/sessionendreport.h"

#include "common/timings.h"
#include "continuity/exitintentmode.h"

namespace kavnir {

SessionEndFailureReport buildSessionEndFailureReport(const QString &title, const QString &message)
{
    QString oneLine = message;
    // The pair goes first so that it leaves one space: `a\r\nb` becomes `a b`, where replacing
    // each character alone would leave two.
    oneLine.replace(u"\r\n"_qs, u" "_qs).replace(u'\n', u' ').replace(u'\r', u' ');
    return {u"SESSION_END"_qs, title, oneLine, message, timings().unsettledEndToast};
}

QString sessionEndStartDetail(const QString &endKind, const QString &detail)
{
    const QString trimmed = detail.trimmed();
    // A detail made only of blanks counts as none.
    return endKind + u" · "_qs + (trimmed.isEmpty() ? u"상세 사유 없음"_qs : trimmed);
}

QString unconfirmedEndDetail(const ServiceSession &session)
{
    QString detail = u"원격 엔진·heartbeat·WSS 유지 후 종료 재시도 대기"_qs;
    const QString attempts = describeEndAttempts(session);
    if (!attempts.isEmpty())
        detail += u" · "_qs + attempts;
    return detail;
}

} // namespace kavnir
