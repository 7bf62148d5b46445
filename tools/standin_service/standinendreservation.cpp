/*
 * Lets a member book a time at which the seat session ends, and cancel that booking.
 * changeReservation() is the common entry for both operations: it finds the live session,
 * recognises retries, and hands the rest to setReservation() or cancelReservation(). The booking
 * lives in the session itself, as a number, a reported time and a due time. No timer runs here, so
 * a due booking ends the session when endAtReservedTime() is next called.
 */
#include "standinendreservation.h"

#include "standinservice.h"

#include <QDateTime>

namespace kavnir::standin {

namespace {

QJsonObject withReservation(StandinState &state, const StandinSeatSession &session)
{
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("end_reservation"), endReservationObject(state, session)}};
}

StandinSeatSession *liveSession(StandinService &service, const StandinRequest &request,
                                const StandinMember &member)
{
    StandinSeatSession *session =
        service.state().seatSession(field(request, QStringLiteral("session_key")));
    // An ended session counts as absent here, so its booking can no longer be changed.
    if (!session || session->userId != member.userId || session->ended)
        return nullptr;
    return session;
}

QJsonObject setReservation(StandinService &service, const StandinRequest &request,
                           StandinSeatSession &session, const QString &requestKey)
{
    bool ok = false;
    const int minutes = field(request, QStringLiteral("after_minutes")).toInt(&ok);
    // The upper limit is 72 * 60 = 4320 minutes. Missing or non-numeric text leaves ok false and
    // is refused in the same way, as is a request without a key.
    if (!ok || minutes < 1 || minutes > 72 * 60 || requestKey.isEmpty())
        return StandinService::refusal(QStringLiteral("BAD_RESERVATION_TIME"),
                                       QStringLiteral("종료 예약은 1분~72시간 사이여야 합니다."));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The key is kept only after the checks pass, so a refused request may be corrected and sent
    // again under the same key.
    session.reservationRequestKeys.append(requestKey);
    session.reservationActive = true;
    // A new booking replaces the current one under a new number, and a cancel naming the old
    // number is then refused.
    session.reservationNo += 1;
    session.reservationAtMs = now + qint64(minutes) * 60000;
    const double minutesPerSecond = service.state().minutesPerSecond();
    session.reservationDueMs = now + qint64(double(minutes) / minutesPerSecond * 1000.0);
    ++session.reservationSets;
    return withReservation(service.state(), session);
}

QJsonObject cancelReservation(StandinService &service, const StandinRequest &request,
                              StandinSeatSession &session, const QString &requestKey)
{
    // The number has to match the current booking, so a late cancel meant for an earlier one
    // cannot remove its successor.
    if (!session.reservationActive ||
        field(request, QStringLiteral("reservation_no")) != QString::number(session.reservationNo))
        return StandinService::refusal(QStringLiteral("RESERVATION_NOT_FOUND"),
                                       QStringLiteral("해제할 종료 예약이 없습니다."));
    session.reservationRequestKeys.append(requestKey);
    session.reservationActive = false;
    ++session.reservationCancels;
    return withReservation(service.state(), session);
}

using ReservationChange = QJsonObject (*)(StandinService &, const StandinRequest &,
                                          StandinSeatSession &, const QString &requestKey);

// A change of the member's live session's reservation; a request key already applied is
// a retry, which gets the reservation as it stands and changes nothing.
template<ReservationChange change>
QJsonObject changeReservation(StandinService &service, const StandinRequest &request,
                              StandinMember &member)
{
    StandinSeatSession *session = liveSession(service, request, member);
    if (!session)
        return StandinService::refusal(QStringLiteral("SESSION_GONE"),
                                       QStringLiteral("현재 사용 중인 원격 세션이 없습니다."));
    const QString requestKey = field(request, QStringLiteral("request_key"));
    // Set and cancel share this list of keys. A repeated cancel therefore gets `active: false`
    // instead of RESERVATION_NOT_FOUND, and a repeated set does not push the time back. An empty
    // key is never taken for a retry.
    if (!requestKey.isEmpty() && session->reservationRequestKeys.contains(requestKey))
        return withReservation(service.state(), *session);
    return change(service, request, *session, requestKey);
}

} // namespace

QJsonObject endReservationObject(StandinState &state, const StandinSeatSession &session)
{
    if (!session.reservationActive)
        return QJsonObject{{QStringLiteral("active"), false}};
    // value() yields a default seat when the index is out of range, where at() would require a
    // valid one.
    const StandinSeat seat = state.seats().value(session.seatIndex);
    return QJsonObject{{QStringLiteral("active"), true},
                       {QStringLiteral("reservation_no"), session.reservationNo},
                       {QStringLiteral("scheduled_at_epoch_ms"), session.reservationAtMs},
                       {QStringLiteral("cancelable"), true},
                       {QStringLiteral("status"), QStringLiteral("scheduled")},
                       {QStringLiteral("shop_code"), seat.shopCode},
                       {QStringLiteral("pc_ip"), seat.address}};
}

void endAtReservedTime(StandinState &state, StandinSeatSession &session)
{
    if (!session.reservationActive || session.ended ||
        QDateTime::currentMSecsSinceEpoch() < session.reservationDueMs)
        return;
    // Cleared before the end, so the ended session no longer shows an active booking.
    session.reservationActive = false;
    state.endSeatSession(session, QStringLiteral("예약된 시각에 원격 PC가 종료되었습니다."), 0,
                         QStringLiteral("END_RESERVATION"));
}

void installEndReservationHandlers(StandinService &service)
{
    // The template argument picks the change, so each instance is a plain function with the
    // signature a session handler needs.
    service.setSessionHandler(QStringLiteral("end_reservation_set"),
                              changeReservation<setReservation>);
    service.setSessionHandler(QStringLiteral("end_reservation_cancel"),
                              changeReservation<cancelReservation>);
}

} // namespace kavnir::standin
