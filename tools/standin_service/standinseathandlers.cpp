/*
 * Answers the start, ready and heartbeat operations of a seat session, and scrambles the PIN that
 * a start reply carries. A start goes through its refusals and the replay check before it takes a
 * seat from the shared StandinState, then keeps its reply in the new session. Ready and heartbeat
 * find that session by its key, change its state and build their reply from the result.
 * installSeatHandlers has to run before the service can answer these operations.
 */
#include "standinseathandlers.h"

#include "buildsettings.h"
#include "standincontrolhandlers.h"
#include "standinendhandler.h"
#include "standinendreservation.h"
#include "standinservice.h"
#include "standinwaitqueuehandlers.h"

#include <QUuid>

namespace kavnir::standin {

namespace {

QString refusalText(const QString &code)
{
    if (code == u"NO_FREE_SEAT")
        return QStringLiteral("현재 접속 가능한 좌석이 없습니다.");
    if (code == u"NO_TIME")
        return QStringLiteral("남은 시간이 없습니다.");
    if (code == u"SESSION_BUSY")
        return QStringLiteral("좌석 정보를 확인하는 중입니다.");
    return QStringLiteral("좌석 요청을 처리할 수 없습니다.");
}

// Building the reply also issues a new socket ticket. The session must already be stored in the
// state, because the ticket is issued by session key and comes back empty for an unknown one.
QJsonObject startReply(StandinService &service, const StandinSeatSession &session,
                       const StandinSeat &seat, const StandinRequest &request)
{
    // The other ports are fixed offsets from the base port. A base of 38989 gives 38984 for HTTPS,
    // 38989 for HTTP, 39010 for RTSP, and 38998, 38999 and 39000 for video, control and audio over
    // UDP.
    const int base = seat.basePort;
    return QJsonObject{
        {QStringLiteral("ok"), true},
        {QStringLiteral("msg"), QStringLiteral("좌석 배정 완료")},
        {QStringLiteral("session_key"), session.sessionKey},
        {QStringLiteral("pc_ip"), seat.address},
        {QStringLiteral("pincode"), scrambleForClient(seat.pin)},
        {QStringLiteral("sunshine_port_confirmed"), true},
        {QStringLiteral("sunshine_port"), base},
        {QStringLiteral("sunshine_tcp_https_port"), base - 5},
        {QStringLiteral("sunshine_tcp_http_port"), base},
        {QStringLiteral("sunshine_tcp_rtsp_port"), base + 21},
        {QStringLiteral("sunshine_udp_video_port"), base + 9},
        {QStringLiteral("sunshine_udp_control_port"), base + 10},
        {QStringLiteral("sunshine_udp_audio_port"), base + 11},
        {QStringLiteral("socket_url"), service.socketUrl()},
        {QStringLiteral("socket_ticket"), service.state().issueSocketTicket(session.sessionKey)},
        {QStringLiteral("shop_code"), seat.shopCode},
        {QStringLiteral("shop_name"), seat.shopName},
        {QStringLiteral("pc_no"), seat.seatNumber},
        {QStringLiteral("reassigned"), false},
        {QStringLiteral("paid_park_schema"), 1},
        {QStringLiteral("game_mode"), request.value(QStringLiteral("selected_game_mode"))
                                          .value_or(QStringLiteral("11"))
                                          .toInt()},
        {QStringLiteral("stream_engine"), QStringLiteral("gd")},
        {QStringLiteral("viewer_state"), QStringLiteral("connecting")},
        {QStringLiteral("client_owner_generation"), 1},
    };
}

QJsonObject start(StandinService &service, const StandinRequest &request, StandinMember &member)
{
    StandinState &state = service.state();
    // A queued refusal is used up before the replay check, so it also hits a repeated start whose
    // key is already known.
    if (const auto code = state.takeRefusal(QStringLiteral("start")))
        return StandinService::refusal(*code, refusalText(*code));
    const QString startKey = field(request, QStringLiteral("start_request_key"));
    // A repeated start gets the stored reply unchanged, with the same session key and socket
    // ticket, and takes no second seat. This comes before the time check, so a member whose
    // minutes have since run out still gets the replay.
    if (const StandinSeatSession *earlier = state.seatSessionByStartKey(startKey))
        return earlier->startReply;
    if (member.remainingMinutes <= 0) {
        return StandinService::refusal(QStringLiteral("NO_TIME"),
                                       refusalText(QStringLiteral("NO_TIME")));
    }
    if (const auto offerToken = request.value(QStringLiteral("queue_offer_token"))) {
        if (const auto refused = refuseQueueClaim(service, member, *offerToken))
            return *refused;
    }
    qsizetype avoidSeat = -1;
    if (const auto failedKey = request.value(QStringLiteral("retry_failed_session_key"))) {
        const StandinSeatSession *failed = state.seatSession(*failedKey);
        if (!failed || failed->userId != member.userId)
            return StandinService::refusal(
                QStringLiteral("ALTERNATE_RETRY_INVALID"),
                QStringLiteral(
                    "다른 좌석 재배정 정보가 만료되었습니다.|대기실에서 다시 접속해 주세요."));
        if (!failed->ended)
            return StandinService::refusal(
                QStringLiteral("ALTERNATE_RETRY_WAIT"),
                QStringLiteral("이전 좌석을 안전하게 정리하고 있습니다.|30초 안내가 끝난 뒤 다시 "
                               "시도해 주세요."));
        // Ending the failed session made its seat free again, so without this the search could
        // pick it first.
        avoidSeat = failed->seatIndex;
    }
    StandinSeatSession *session = state.startSeatSession(member, startKey, avoidSeat);
    if (!session)
        return noFreeSeatRefusal(service, member);
    // The copy kept here serves both the replay by start key and the reopen payload of a
    // heartbeat.
    session->startReply =
        startReply(service, *session, state.seats().at(session->seatIndex), request);
    return session->startReply;
}

// The session the request names, when it belongs to the requesting member.
StandinSeatSession *namedSession(StandinService &service, const StandinRequest &request,
                                 const StandinMember &member)
{
    // Null stands for an unknown key as well as for a session of another member, so ready and
    // heartbeat answer both with sessionGone.
    StandinSeatSession *session =
        service.state().seatSession(field(request, QStringLiteral("session_key")));
    return session && session->userId == member.userId ? session : nullptr;
}

QJsonObject sessionStatus(StandinState &state, const StandinSeatSession &session,
                          const StandinRequest &request)
{
    // Moved and gone are tested before ended: markGone also ends the session, which would
    // otherwise get an ok reply with an end reason.
    if (session.moved)
        return StandinService::ownerChanged();
    if (session.gone)
        return StandinService::sessionGone();
    QJsonObject reply{{QStringLiteral("ok"), true},
                      {QStringLiteral("billing"), state.isBilling(session)},
                      {QStringLiteral("remain_min"), state.remainingMinutes(session)},
                      {QStringLiteral("recognized_sec"), state.billedSeconds(session)},
                      {QStringLiteral("seat_health"),
                       session.ended ? QStringLiteral("ended") : session.seatHealth},
                      {QStringLiteral("paid_park_schema"), 1}};
    reply.insert(QStringLiteral("end_reservation"), endReservationObject(state, session));
    // An ended session still answers ok, with its reason and optional codes. It returns before the
    // viewer fields, so can_reopen is absent.
    if (session.ended) {
        reply.insert(QStringLiteral("ended"), true);
        reply.insert(QStringLiteral("reason"), session.endReason);
        if (session.resultCode)
            reply.insert(QStringLiteral("result_code"), *session.resultCode);
        if (!session.detailCode.isEmpty())
            reply.insert(QStringLiteral("detail_code"), session.detailCode);
        return reply;
    }
    const QString viewerState =
        request.value(QStringLiteral("viewer_state")).value_or(QStringLiteral("connecting"));
    reply.insert(QStringLiteral("viewer_state"), viewerState);
    // Reopening is offered while the seat is alive and the client does not already report
    // streaming. A request without viewer_state counts as connecting.
    reply.insert(QStringLiteral("can_reopen"),
                 viewerState != u"streaming" && session.seatHealth == u"alive");
    return reply;
}

QJsonObject ready(StandinService &service, const StandinRequest &request, StandinMember &member)
{
    StandinSeatSession *session = namedSession(service, request, member);
    if (!session)
        return StandinService::sessionGone();
    if (!session->ended)
        service.state().markReady(*session);
    return sessionStatus(service.state(), *session, request);
}

QJsonObject heartbeat(StandinService &service, const StandinRequest &request, StandinMember &member)
{
    StandinSeatSession *session = namedSession(service, request, member);
    if (!session)
        return StandinService::sessionGone();
    // The heartbeat is counted before the status is built, so one that uses up the last minute
    // already reports the end in its own reply.
    service.state().recordHeartbeat(*session);
    endAtReservedTime(service.state(), *session);
    QJsonObject reply = sessionStatus(service.state(), *session, request);
    if (request.value(QStringLiteral("reopen_check")) == QStringLiteral("1") && !session->ended &&
        reply.value(QStringLiteral("ok")).toBool()) {
        session->reopenChecks += 1;
        if (session->reopenRefused)
            reply.insert(QStringLiteral("can_reopen"), false);
        // The same seat's launch information again, for a new connector on the same seat.
        if (reply.value(QStringLiteral("can_reopen")).toBool())
            reply.insert(QStringLiteral("reopen_payload"), session->startReply);
    }
    return reply;
}

// A service without the hand-over desk has no seat another computer could take over.
QJsonObject nothingToTakeOver(StandinService &, const StandinRequest &, StandinMember &)
{
    return StandinService::refusal(QStringLiteral("NO_TRANSFERABLE_SESSION"),
                                   QStringLiteral("이어할 수 있는 원격 PC가 없습니다."));
}

} // namespace

// XORs the Latin-1 bytes with the repeating key and encodes them as URL-safe Base64 without
// padding, so a four-character PIN becomes six characters. XOR is its own inverse: the decoded
// bytes and the same key give the plain value back.
QString scrambleForClient(const QString &plain)
{
    QByteArray bytes = plain.toLatin1();
    const QByteArray key(build::serverScrambleKey);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

void installSeatHandlers(StandinService &service)
{
    // Handlers are stored by op, and a later one under the same op replaces the earlier. A part
    // that wraps an existing handler through sessionHandler must therefore be installed after the
    // part that sets it.
    service.setSessionHandler(QStringLiteral("start"), start);
    service.setSessionHandler(QStringLiteral("ready"), ready);
    service.setSessionHandler(QStringLiteral("heartbeat"), heartbeat);
    service.setSessionHandler(QStringLiteral("handoff_probe"), nothingToTakeOver);
    installEndHandler(service);
    installControlHandlers(service);
    installEndReservationHandlers(service);
}

} // namespace kavnir::standin
