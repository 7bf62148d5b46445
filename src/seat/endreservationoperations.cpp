/*
 * Sets and cancels the timed end of a session at the service. Both operations build their fields,
 * send them through one shared retry loop and apply the reply to the session. A failure to set
 * reaches the caller as an EndReservationError, while a cancel with nothing to cancel simply
 * returns.
 */
#include "seat/endreservationoperations.h"

#include "common/randomkeys.h"
#include "common/sleep.h"
#include "seat/endreservationerror.h"
#include "seat/endreservationreply.h"
#include "service/servicetransport.h"
#include "service/sessionoperations.h"

namespace kavnir {

QCoro::Task<QJsonObject> sendEndReservationOp(std::shared_ptr<ServiceSession> session,
                                              FormFields fields)
{
    // The op field selects the attempts, pauses and timeout, so it must name an operation that has
    // a policy.
    const SessionOperationPolicy policy =
        *sessionOperationPolicy(formValue(fields, u"op"_qs).value_or(QString()));
    for (int attempt = 1; attempt <= policy.attempts; ++attempt) {
        if (attempt > 1)
            co_await sleepAtLeast(policy.pauses.value(attempt - 2));
        const TransportResult result = co_await postSessionOp(session, fields, policy.timeout);
        // Any reply ends the loop, a refusal included; judging it is left to the caller. With
        // three attempts, the error below is thrown only after the third goes unanswered.
        if (result.isReply())
            co_return result.reply();
    }
    throw EndReservationError(u"NET_FAIL"_qs, u"종료 예약 서버 연결이 지연되고 있습니다."_qs);
}

QCoro::Task<EndReservation> sendEndReservationSet(std::shared_ptr<ServiceSession> session,
                                                  int minutes)
{
    if (!session->sessionKey)
        throw EndReservationError(u"SESSION_GONE"_qs, u"현재 사용 중인 원격 세션이 없습니다."_qs);
    // The request key is made once, before the loop, so each retry repeats the same key, while a
    // new call gets a new one.
    const FormFields fields{{u"op"_qs, u"end_reservation_set"_qs},
                            {u"session_key"_qs, *session->sessionKey},
                            {u"after_minutes"_qs, QString::number(minutes)},
                            {u"request_key"_qs, newEventKey()}};
    const QJsonObject reply = co_await sendEndReservationOp(session, fields);
    const std::optional<EndReservation> reservation = applyEndReservationReply(*session, reply);
    // A reply that yields no reservation is an error here, because the caller needs the
    // reservation itself.
    if (!reservation) {
        throw EndReservationError(u"BAD_RESERVATION_RESPONSE"_qs,
                                  u"서버가 예약 종료시각을 돌려주지 않았습니다."_qs);
    }
    co_return *reservation;
}

QCoro::Task<> sendEndReservationCancel(std::shared_ptr<ServiceSession> session)
{
    // Without a key or a known reservation there is no number to send, so no request goes out.
    if (!session->sessionKey || !session->endReservation)
        co_return;
    const FormFields fields{
        {u"op"_qs, u"end_reservation_cancel"_qs},
        {u"session_key"_qs, *session->sessionKey},
        {u"reservation_no"_qs, QString::number(session->endReservation->reservationNo)},
        {u"request_key"_qs, newEventKey()}};
    const QJsonObject reply = co_await sendEndReservationOp(session, fields);
    // The returned value is not needed; the call is made for its effect on the session.
    applyEndReservationReply(*session, reply);
}

} // namespace kavnir
