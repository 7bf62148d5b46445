/*
 * Turns an end decided by the service into the member's text and the ledger's fields.
 * describeServerEnd builds the text first and repeats it inside the ledger detail, so notice and
 * ledger carry the same sentence, while the ledger code comes separately from the same result and
 * detail codes. The last two functions word the case where the end is known but local recovery
 * information is still there. Nothing here keeps state.
 */
#include "seat/serverendreason.h"

#include "common/timings.h"

namespace kavnir {

QString endReasonText(std::optional<int> resultCode, const QString &reason,
                      const QString &detailCode)
{
    // An absent result code becomes -1, which matches no case and so gets the default text, just
    // as an unlisted code such as 42 does.
    switch (resultCode.value_or(-1)) {
    case 3:
        return u"PC방 좌석 컴퓨터가 종료되어 접속을 마쳤습니다."_qs;
    case 4:
        return u"PC방 좌석 오류가 확인되어 접속을 안전 종료했습니다."_qs;
    case 5:
        return u"고객 접속 프로그램의 연결이 종료되었습니다."_qs;
    case 6:
        return u"통신 두절이 확인되어 접속을 안전 종료했습니다."_qs;
    case 7:
        return u"접속이 완료되기 전에 세션이 종료되었습니다."_qs;
    case 8:
        return u"이용 시간이 모두 소진되어 접속을 종료합니다."_qs;
    case 9:
        // Maintenance ends carry the operator's own words for the member.
        if (detailCode == u"ADMIN_FORCE_MAINTENANCE" && !reason.trimmed().isEmpty())
            return reason.trimmed();
        return u"관리자에 의해 접속이 종료되었습니다."_qs;
    default:
        if (reason.isEmpty())
            return u"원격 접속이 종료되었습니다."_qs;
        return u"원격 접속이 종료되었습니다. ("_qs + reason + u')';
    }
}

int serverEndLedgerCode(std::optional<int> resultCode, const QString &detailCode)
{
    // Both bounds are included: 0 gives 5500 and 3 gives 5503. A negative or three-digit result
    // code is treated like an absent one, and the detail code decides.
    if (resultCode && *resultCode >= 0 && *resultCode <= 99)
        return 5500 + *resultCode;
    return detailCode == u"SESSION_GONE" ? 5598 : 5599;
}

ServerEndDescription describeServerEnd(const ServiceSession &session, const QString &reason)
{
    ServerEndDescription description;
    description.text = endReasonText(session.resultCode, reason, session.detailCode);
    description.ledgerCode = serverEndLedgerCode(session.resultCode, session.detailCode);
    description.ledgerCategory = u"SERVER_END"_qs;
    description.ledgerTitle = u"서버의 확정 종료 신호 수신"_qs;
    description.ledgerDetail = description.text + u" · detail="_qs + session.detailCode;
    return description;
}

QString withParkedCleanUpPending(const QString &text)
{
    return text + u"\n로컬 복구 정보 정리가 필요하며 정리 전에는 새 접속이 차단됩니다."_qs;
}

ServerEndCleanUpToast serverEndCleanUpToast()
{
    return {u"서버의 접속 종료는 확인했지만\n이 PC의 복구 정보를 정리하지 못했습니다.\n"
            u"새 접속을 시작하지 않았으니 잠시 후 다시 시도해 주세요."_qs,
            timings().unsettledEndToast};
}

} // namespace kavnir
