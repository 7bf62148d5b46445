/*
 * Translates the code a seat start left behind into what the member gets to see: a four-digit
 * number and a text. Both functions work from the code and change nothing, so they can be called
 * in either order once sendSeatStart has answered. The text function reads the code from the
 * session, while the number function is handed it.
 */
#include "seat/seatstartfailure.h"

#include <QHash>
#include <QStringList>

namespace kavnir {

// Codes are compared whole, and one that matches no group ends as 4105; START_FAIL,
// QUEUE_NOT_CLAIMABLE and SERVER_ERROR all do.
int seatStartFailureCode(const QString &code)
{
    static const QStringList busyOrUnsettled{u"SESSION_BUSY"_qs,
                                             u"ALREADY_CONNECTED"_qs,
                                             u"ACTIVE_SESSION_PRESERVED"_qs,
                                             u"RESUME_AVAILABLE"_qs,
                                             u"PARK_EXPIRED_PENDING_END"_qs,
                                             u"SESSION_MAINTENANCE"_qs,
                                             u"SESSION_ADMISSION_PAUSED"_qs,
                                             u"PREVIOUS_SESSION_CLEANUP"_qs,
                                             u"ALTERNATE_RETRY_WAIT"_qs,
                                             u"ALTERNATE_RETRY_EXPIRED"_qs,
                                             u"ALTERNATE_RETRY_INVALID"_qs};
    static const QStringList accountOrReply{u"NO_TIME"_qs, u"AUTH_FAIL"_qs,
                                            u"BAD_SEAT_RESPONSE"_qs};
    if (code == u"NO_FREE_SEAT")
        return 4103;
    if (busyOrUnsettled.contains(code))
        return 4102;
    if (accountOrReply.contains(code))
        return 4104;
    if (code == u"NET_FAIL")
        return 4101;
    return 4105;
}

QString seatStartErrorText(const ServiceSession &session, const QString &message)
{
    // A code listed here hides the message of the seat start: both ALTERNATE_RETRY_INVALID
    // refusals of sendSeatStart, the malformed key and the key combined with a claim, show the
    // same text. "|" separates the lines.
    static const QHash<QString, QString> texts{
        {u"NO_FREE_SEAT"_qs, u"현재 접속 가능한 좌석이 없습니다.|잠시 후 다시 접속해 주세요."_qs},
        {u"NO_FREE_SEAT_GAME_GROUP_NOT_CONFIGURED"_qs,
         u"죄송합니다. 현재는 고객님 게임에|해당하는 여유pc(좌석)이 없습니다.|고객센터로 문의후 이용해 주세요."_qs},
        {u"ALREADY_CONNECTED"_qs,
         u"이미 사용 중인 원격 PC가 있습니다.|기존 접속을 종료하거나 복구한 뒤 다시 시도해 주세요."_qs},
        {u"ACTIVE_SESSION_PRESERVED"_qs,
         u"사용 중이던 원격 PC와 게임을 안전하게 보존했습니다.|새 좌석을 배정하거나 원격 PC를 재부팅하지 않습니다. 기존 접속 복구 또는 명시적 로그아웃을 진행해 주세요."_qs},
        {u"RESUME_AVAILABLE"_qs,
         u"사용하던 원격 PC가 계속 가동 중입니다.|로그인 화면의 사용하던 원격 PC 재연결을 이용해 주세요."_qs},
        {u"PARK_EXPIRED_PENDING_END"_qs,
         u"원격 PC 보존 시간이 만료되어 안전하게 종료 처리 중입니다.|잠시 후 다시 시도해 주세요."_qs},
        {u"NO_TIME"_qs, u"남은 시간이 없습니다.|충전 후 이용해 주세요."_qs},
        {u"SESSION_MAINTENANCE"_qs, u"접속 원장을 점검 중입니다.|잠시 후 다시 접속해 주세요."_qs},
        {u"SESSION_ADMISSION_PAUSED"_qs,
         u"신규 접속만 잠시 중단되어 있습니다.|기존 이용 중인 접속은 그대로 유지됩니다. 잠시 후 다시 시도해 주세요."_qs},
        {u"AUTH_FAIL"_qs, u"계정 확인에 실패했습니다.|다시 로그인해 주세요."_qs},
        {u"BAD_SEAT_RESPONSE"_qs, u"좌석 정보 확인에 실패했습니다.|잠시 후 다시 접속해 주세요."_qs},
        {u"ALTERNATE_RETRY_WAIT"_qs,
         u"이전 좌석을 안전하게 정리하고 있습니다.|30초 안내가 끝난 뒤 다시 시도해 주세요."_qs},
        {u"ALTERNATE_RETRY_EXPIRED"_qs,
         u"다른 좌석 재배정 정보가 만료되었습니다.|대기실에서 다시 접속해 주세요."_qs},
        {u"ALTERNATE_RETRY_INVALID"_qs,
         u"다른 좌석 재배정 정보가 만료되었습니다.|대기실에서 다시 접속해 주세요."_qs},
        {u"CLIENT_VERSION_OUTDATED"_qs,
         u"업그레이드 버전이 존재합니다.|홈페이지에서 최신 버전 새로 설치후 이용해 주세요."_qs},
        {u"SERVER_ERROR"_qs,
         u"세션 정리 중입니다.|대략 30초~1분 정도 후 다시 접속을 시도해 보시기 바랍니다.|약 3번 정도 접속을 시도해 주시고, 오류가 계속되면 고객센터로 문의해 주세요."_qs},
        {u"NET_FAIL"_qs,
         u"서버 연결이 지연되고 있습니다.|인터넷 상태를 확인한 후 다시 시도해 주세요."_qs},
    };
    const QString &code = session.lastStartCode;
    // Kept out of the table because its text can come from the reply, through the exactSeatMessage
    // that refuseSeat stores together with the code.
    if (code == u"SESSION_BUSY") {
        if (session.exactSeatMessage.isEmpty())
            return u"좌석 정보를 다시 확인하는 중입니다.|잠시 후 다시 접속해 주세요."_qs;
        QString text = session.exactSeatMessage;
        // Double breaks are replaced first, so a blank line between paragraphs becomes one
        // separator: "A\n\nB\nC" gives "A|B|C", where the other order would give "A||B|C".
        return text.replace(u"\n\n"_qs, u"|"_qs).replace(u'\n', u'|');
    }
    // An unlisted code falls back to the given message, including the bracketed code that
    // sendSeatStart put in front of it.
    return texts.value(code, message);
}

} // namespace kavnir
