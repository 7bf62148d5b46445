/*
 * Asks the service for a seat and turns whatever comes back into one SeatStartAnswer.
 * sendSeatStart checks the claim and the retry key, resets the session's per-start fields, builds
 * the form once and posts it until a reply settles the matter or the attempts run out. An accepted
 * reply is parsed into launch options, a refused one keeps its code and any queue fields, and an
 * unusable one becomes BAD_SEAT_RESPONSE or NET_FAIL. The outcome also lands on the shared
 * ServiceSession, so its last start code and diagnostics belong to the answer.
 */
#include "seat/seatstart.h"
#include "common/anchoredpattern.h"
#include "common/jsonfields.h"
#include "common/sleep.h"

#include "common/launchererror.h"
#include "seat/seatlaunchinfo.h"
#include "service/serviceformaterror.h"
#include "service/servicetransport.h"
#include "service/sessionoperations.h"

#include <QCoro/QCoroTimer>

namespace kavnir {

namespace {

const QString alternateRetryInvalid = u"ALTERNATE_RETRY_INVALID"_qs;

bool isSelectableGameMode(int mode)
{
    return mode == 10 || mode == 11 || mode == 12 || mode == 13 || mode == 21 || mode == 22;
}

bool hasOwnerDeviceId(const QString &deviceId)
{
    // The id needs 32 to 128 of these characters; one of 31, or one with a dot in it, counts as
    // having no device id.
    static const AnchoredPattern form(u"[A-Za-z0-9_-]{32,128}"_qs);
    return form.matches(deviceId);
}

FormFields startFields(const ServiceSession &session, const std::optional<SeatStartClaim> &claim,
                       const QString &retryKey)
{
    // A mode outside the selectable set goes out as 11 while the session keeps its own value:
    // gameMode 14 is sent as "11".
    FormFields fields{{u"op"_qs, u"start"_qs},
                      {u"start_request_key"_qs, session.startRequestKey},
                      {u"selected_game_mode"_qs, isSelectableGameMode(session.gameMode)
                                                     ? QString::number(session.gameMode)
                                                     : u"11"_qs},
                      {u"wait_queue_schema"_qs, u"1"_qs}};
    // The schema and the token go together or not at all; the check is on the device id, so a
    // malformed id keeps the owner token out of the form too.
    if (hasOwnerDeviceId(session.deviceId)) {
        fields.append({u"client_owner_schema"_qs, u"1"_qs});
        fields.append({u"client_owner_token"_qs, session.ownerToken});
    }
    if (claim)
        fields.append({u"queue_offer_token"_qs, claim->offerToken});
    if (!retryKey.isEmpty())
        fields.append({u"retry_failed_session_key"_qs, retryKey});
    return fields;
}

QString transportFailureTypeName(TransportFailureKind kind)
{
    switch (kind) {
    case TransportFailureKind::programExitPending:
        return u"StateError"_qs;
    case TransportFailureKind::timeout:
        return u"TimeoutError"_qs;
    case TransportFailureKind::httpStatus:
        return u"HttpStatusError"_qs;
    case TransportFailureKind::format:
        return u"FormatError"_qs;
    case TransportFailureKind::network:
        return u"NetworkError"_qs;
    }
    return u"Exception"_qs;
}

QString replyCode(const QJsonObject &reply)
{
    return replyText(reply.value(u"code"));
}

SeatStartAnswer refused(const QString &code, const QString &message)
{
    // The code becomes part of the message, as in "[START_FAIL] ...", and seatStartErrorText shows
    // that whole string for codes it has no text for.
    return SeatStartAnswer{false, u"["_qs + code + u"] "_qs + message, std::nullopt, std::nullopt};
}

SeatStartAnswer badSeatResponse(ServiceSession &session)
{
    session.startDiagnostics = u"phase=parse;exception=FormatException"_qs;
    session.lastStartCode = u"BAD_SEAT_RESPONSE"_qs;
    return refused(
        session.lastStartCode,
        u"서버가 올바른 좌석 정보를 전달하지 않았습니다.|잠시 후 다시 시도해 주세요."_qs);
}

SeatStartAnswer netFail(ServiceSession &session, const QString &typeName,
                        const std::optional<QJsonObject> &reply)
{
    // Replaces the diagnostics written in the attempt loop: after a timeout,
    // "phase=transport;attempt=3;exception=TimeoutError" becomes
    // "phase=parse;exception=TimeoutError;server_code=", with an empty server code because no
    // reply came.
    session.startDiagnostics = u"phase=parse;exception="_qs + typeName + u";server_code="_qs +
                               (reply ? replyCode(*reply) : QString());
    session.lastStartCode = u"NET_FAIL"_qs;
    return refused(
        session.lastStartCode,
        u"서버 연결이 지연되고 있습니다.|인터넷 상태를 확인한 후 다시 시도해 주세요."_qs);
}

SeatStartAnswer acceptSeat(ServiceSession &session, const QJsonObject &reply)
{
    ConnectorLaunchOptions options = parseSeatLaunchInfo(session, reply);
    const QJsonValue generation = reply.value(u"client_owner_generation");
    // A missing or non-numeric generation, or one below 1, leaves ownerGeneration as it was, and
    // the seat is still accepted.
    if (generation.isDouble()) {
        // A generation no counter here can hold makes the seat reply unusable.
        const std::optional<qint64> whole = jsonWholePart<qint64>(generation);
        if (!whole)
            throw ServiceFormatError(u"서버 좌석 소유 세대 형식 오류"_qs);
        if (*whole >= 1)
            session.ownerGeneration = *whole;
    }
    session.viewerState = normalizeViewerState(replyText(reply.value(u"viewer_state")));
    session.lastStartCode.clear();
    session.exactSeatMessage.clear();
    return SeatStartAnswer{true, u"세션 시작"_qs, std::move(options), std::nullopt};
}

SeatStartAnswer refuseSeat(ServiceSession &session, const QJsonObject &reply)
{
    const QString code = replyCode(reply);
    session.lastStartCode = code.isEmpty() ? u"START_FAIL"_qs : code;
    session.exactSeatMessage = replyText(reply.value(u"exact_seat_message"));
    // The default text covers only a missing msg; the code has its own default, START_FAIL, for an
    // empty one as well.
    const QString message =
        reply.contains(u"msg") ? replyText(reply.value(u"msg")) : u"접속 세션 생성 실패"_qs;
    SeatStartAnswer answer = refused(session.lastStartCode, message);
    if (reply.contains(u"queue_schema") || reply.contains(u"queue"))
        answer.queueReply = reply;
    return answer;
}

QString responseDiagnostics(int attempt, const QJsonObject &reply, bool ok)
{
    QString serverCode = replyCode(reply);
    if (!reply.contains(u"code"))
        serverCode = ok ? u"OK"_qs : u"UNKNOWN"_qs;
    return u"phase=response;attempt="_qs + QString::number(attempt) + u";server_code="_qs +
           serverCode;
}

} // namespace

void resetSeatStartFields(ServiceSession &session)
{
    // The start request key, game mode, device id and owner token are left alone, because
    // startFields reads them right after this reset.
    session.sessionKey.reset();
    session.shopName.clear();
    session.shopCode.clear();
    session.seatAddress.clear();
    session.seatNumber.clear();
    session.reassigned = false;
    session.lastStartCode.clear();
    session.resultCode.reset();
    session.detailCode.clear();
    session.startDiagnostics.clear();
    session.socketUrl.clear();
    session.socketTicket.clear();
    session.videoReady = false;
    session.billingSeen = false;
    session.billingJustStarted = false;
    session.billing = false;
    session.paidParkSchema = 0;
    session.parkCleared = false;
    session.resumeEventKey.clear();
    session.readySent = false;
    session.viewerState = u"connecting"_qs;
    session.seatHealth = u"checking"_qs;
    session.canReopen = false;
    session.watchGrantId.clear();
}

QCoro::Task<SeatStartAnswer> sendSeatStart(std::shared_ptr<ServiceSession> session,
                                           std::optional<SeatStartClaim> claim,
                                           QString retryFailedSessionKey)
{
    static const AnchoredPattern retryKeyForm(
        u"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"_qs);
    if (claim && !claim->claimable) {
        session->lastStartCode = u"QUEUE_NOT_CLAIMABLE"_qs;
        co_return refused(session->lastStartCode, u"접속 가능 알림 상태를 다시 확인해 주세요."_qs);
    }
    // Upper-case hex and surrounding blanks are accepted, and a key of blanks only becomes empty,
    // which means no retry was asked for.
    const QString retryKey = retryFailedSessionKey.trimmed().toLower();
    if (!retryKey.isEmpty() && !retryKeyForm.matches(retryKey)) {
        session->lastStartCode = alternateRetryInvalid;
        co_return refused(alternateRetryInvalid, u"다른 좌석 배정 정보가 올바르지 않습니다."_qs);
    }
    if (!retryKey.isEmpty() && claim) {
        session->lastStartCode = alternateRetryInvalid;
        co_return refused(alternateRetryInvalid,
                          u"대기 좌석과 다른 좌석 재배정을 동시에 요청할 수 없습니다."_qs);
    }
    // Runs only after the checks above, so a call refused there keeps the session's earlier seat
    // fields. It also clears the session key, which is why the failed session's key comes in as a
    // parameter of its own.
    resetSeatStartFields(*session);

    const SessionOperationPolicy policy = *sessionOperationPolicy(u"start"_qs);
    // Built once, before the loop, so that each attempt repeats the same request under the same
    // start request key.
    const FormFields fields = startFields(*session, claim, retryKey);
    std::optional<QJsonObject> lastReply;
    std::optional<TransportFailure> lastFailure;
    for (int attempt = 1; attempt <= policy.attempts; ++attempt) {
        const TransportResult result = co_await postSessionOp(session, fields, policy.timeout);
        const bool lastAttempt = attempt == policy.attempts;
        if (!result.isReply()) {
            lastFailure = result.failure();
            session->startDiagnostics = u"phase=transport;attempt="_qs + QString::number(attempt) +
                                        u";exception="_qs +
                                        transportFailureTypeName(lastFailure->kind);
            if (!lastAttempt)
                co_await sleepAtLeast(policy.pauses.value(attempt - 1));
            // lastReply is kept, so a SESSION_BUSY reply from an earlier attempt still decides the
            // answer if the later attempts fail in transport.
            continue;
        }
        lastReply = result.reply();
        lastFailure.reset();
        session->startDiagnostics = responseDiagnostics(attempt, *lastReply, result.isOk());
        // Only SESSION_BUSY is worth asking again; another refusal, such as NO_FREE_SEAT, is final
        // on the first attempt. The last attempt leaves here too, without a pause.
        if (result.isOk() || replyCode(*lastReply) != u"SESSION_BUSY" || lastAttempt)
            break;
        co_await sleepAtLeast(policy.busyPauses.value(attempt - 1));
    }

    if (!lastReply) {
        // A body that is not a JSON object is a bad seat reply, not a network trouble:
        // the service answered, only not with anything usable.
        if (lastFailure->kind == TransportFailureKind::format)
            co_return badSeatResponse(*session);
        co_return netFail(*session, transportFailureTypeName(lastFailure->kind), std::nullopt);
    }
    try {
        // Only a JSON true accepts the seat; a 1 or the text "true" is handled as a refusal.
        if (lastReply->value(u"ok"_qs) == QJsonValue(true))
            co_return acceptSeat(*session, *lastReply);
        co_return refuseSeat(*session, *lastReply);
    } catch (const ServiceFormatError &) {
        // The two format errors are caught ahead of std::exception because the first matching
        // handler wins, and they must end as BAD_SEAT_RESPONSE rather than NET_FAIL.
        co_return badSeatResponse(*session);
    } catch (const FormatError &) {
        co_return badSeatResponse(*session);
    } catch (const std::exception &error) {
        co_return netFail(*session, failureTypeName(error), lastReply);
    }
}

} // namespace kavnir
