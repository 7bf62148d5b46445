/*
 * Turns the service's end-reservation JSON into an EndReservation and checks the times a member
 * may choose. applyEndReservationReply refuses a reply whose `ok` is not true, hands the rest to
 * parseEndReservation and touches the session only after parsing succeeded, so a throw leaves the
 * earlier reservation in place. computeScheduledEnd takes its total limit from isReservableTotal,
 * so both accept the same 1 to 4320 minutes.
 */
#include "seat/endreservationreply.h"

#include "common/isodatetime.h"
#include "common/jsonfields.h"
#include "seat/endreservationerror.h"
#include "seat/seatlaunchinfo.h"
#include "service/serviceformaterror.h"

namespace kavnir {

namespace {

// A present-day time sent in seconds, about 1.7 billion, falls below this floor and is refused
// instead of being read as a day in January 1970.
constexpr qint64 smallestEpochMs = 100000000000;
constexpr int longestMinutes = 72 * 60;

} // namespace

std::optional<EndReservation> parseEndReservation(const QJsonValue &value)
{
    if (!value.isObject())
        throw ServiceFormatError(u"종료 예약 응답 형식 오류"_qs);
    const QJsonObject object = value.toObject();
    // Only the JSON value true counts as active: a missing field, 1 or "true" gives none, and the
    // other fields are then not checked.
    if (object.value(u"active") != QJsonValue(true))
        return std::nullopt;
    const std::optional<int> number = jsonInteger<int>(object.value(u"reservation_no"));
    const std::optional<qint64> epochMs =
        jsonInteger<qint64>(object.value(u"scheduled_at_epoch_ms"));
    if (!number || *number < 1 || !epochMs || *epochMs < smallestEpochMs ||
        !isWritableIsoTime(QDateTime::fromMSecsSinceEpoch(*epochMs, Qt::UTC)))
        throw ServiceFormatError(u"종료 예약 시각 응답 오류"_qs);
    EndReservation reservation;
    reservation.reservationNo = *number;
    reservation.scheduledAt = QDateTime::fromMSecsSinceEpoch(*epochMs).toLocalTime();
    reservation.cancelable = object.value(u"cancelable") == QJsonValue(true);
    reservation.shopCode = replyText(object.value(u"shop_code"));
    reservation.seatAddress = replyText(object.value(u"pc_ip"));
    return reservation;
}

std::optional<EndReservation> applyEndReservationReply(ServiceSession &session,
                                                       const QJsonObject &reply)
{
    if (reply.value(u"ok") != QJsonValue(true)) {
        const QString code = replyText(reply.value(u"code"));
        const QString message = replyText(reply.value(u"msg"));
        throw EndReservationError(code.isEmpty() ? u"END_RESERVATION_FAILED"_qs : code,
                                  message.isEmpty() ? u"종료 예약을 처리하지 못했습니다."_qs
                                                    : message);
    }
    std::optional<EndReservation> reservation =
        parseEndReservation(reply.value(u"end_reservation"));
    // Stored even when none, so an inactive answer removes the reservation the session held.
    session.endReservation = reservation;
    return reservation;
}

QDateTime computeScheduledEnd(const QDateTime &now, int hours, int minutes)
{
    // Each part is checked before the sum: 0 h 90 min fails here, while 72 h 30 min passes and
    // fails below with 4350 minutes.
    if (hours < 0 || hours > 72 || minutes < 0 || minutes > 59)
        throw InvalidArgumentError(u"hours, minutes"_qs, u"종료 예약 시간 범위 오류"_qs);
    if (!isReservableTotal(hours, minutes))
        throw InvalidArgumentError(u"hours, minutes"_qs,
                                   u"종료 예약은 1분~72시간 사이여야 합니다."_qs);
    // For 1 h 30 min this adds 90 * 60 = 5400 seconds; the seconds of `now` are kept, not rounded
    // to a full minute.
    return now.addSecs(qint64(hours * 60 + minutes) * 60);
}

bool isReservableTotal(int hours, int minutes)
{
    const int total = hours * 60 + minutes;
    return total >= 1 && total <= longestMinutes;
}

} // namespace kavnir
