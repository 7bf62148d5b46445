/*
 * Turns a heartbeat reply into session changes in two steps. readHeartbeatReply starts from the
 * session's present values, overlays what the reply carries and returns an effect without touching
 * the session; applyHeartbeatEffect then writes it. A malformed reply throws during reading, so
 * the session keeps its state. The end reservation travels unparsed and is settled last by
 * applyEndReservationUpdate, so a malformed one does not cost the other fields.
 */
#include "seat/heartbeatreply.h"

#include "common/jsonfields.h"
#include "seat/endreservationreply.h"
#include "seat/seatlaunchinfo.h"
#include "service/serviceformaterror.h"

namespace kavnir {

namespace {

const QString malformedReply = u"서버 생존신호 응답 형식 오류"_qs;

// A whole number, 0 for null; anything that is not a number is an error.
int wholeNumberOrZero(const QJsonValue &value)
{
    if (value.isNull())
        return 0;
    const std::optional<int> number = jsonWholePart<int>(value);
    if (!number)
        throw ServiceFormatError(malformedReply);
    return *number;
}

// A whole number from a number or an integer text; none when absent or null.
std::optional<int> optionalWholeNumber(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    // Text is trimmed first: " 42 " gives 42, while an empty text or "4.5" rejects the whole
    // reply.
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (!ok)
            throw ServiceFormatError(malformedReply);
        return number;
    }
    return wholeNumberOrZero(value);
}

// The session is over as far as this launcher is concerned; the codes stay with the
// caller, since each way of ending records its own.
void endLocally(HeartbeatReplyEffect &effect, const QString &seatHealth)
{
    effect.seatHealth = seatHealth;
    effect.endedLocally = true;
    effect.billing = false;
    effect.canReopen = false;
    // Overrides a reservation the same reply may have queued for parsing, since an ended session
    // can have none.
    effect.endReservation = HeartbeatReplyEffect::EndReservationUpdate::clear;
    effect.endReservationValue = QJsonValue();
}

} // namespace

HeartbeatReplyEffect readHeartbeatReply(const ServiceSession &session, const QJsonObject &reply)
{
    HeartbeatReplyEffect effect;
    // Copied first, so a field absent from the reply keeps the session's value.
    effect.billing = session.billing;
    effect.billingSeen = session.billingSeen;
    effect.billingJustStarted = session.billingJustStarted;
    effect.paidParkSchema = session.paidParkSchema;
    effect.parkCleared = session.parkCleared;
    effect.viewerState = session.viewerState;
    effect.seatHealth = session.seatHealth;
    effect.canReopen = session.canReopen;
    effect.resultCode = session.resultCode;
    effect.detailCode = session.detailCode;

    const QJsonValue isTrue(true);
    if (reply.contains(u"billing"))
        effect.billing = replyFlag(reply.value(u"billing"));
    if (reply.contains(u"paid_park_schema"))
        effect.paidParkSchema = wholeNumberOrZero(reply.value(u"paid_park_schema"));
    // Only the type is checked and the number is not used here; null is not a number and rejects
    // the reply too.
    if (reply.contains(u"paid_park_hold_sec") && !reply.value(u"paid_park_hold_sec").isDouble())
        throw ServiceFormatError(malformedReply);
    // Accepted only after ready was sent and from an ok reply that does not end the session.
    // Nothing here sets the flag back to false.
    if (session.readySent && reply.value(u"ok") == isTrue && reply.value(u"ended") != isTrue &&
        reply.value(u"park_cleared") == isTrue) {
        effect.parkCleared = true;
    }
    // Fires on the first billed reply only. A later billed reply finds billingSeen set and carries
    // billingJustStarted over unchanged; it is not cleared here.
    if (effect.billing && !effect.billingSeen) {
        effect.billingSeen = true;
        effect.billingJustStarted = true;
    }
    if (reply.contains(u"viewer_state"))
        effect.viewerState = normalizeViewerState(replyText(reply.value(u"viewer_state")));
    if (reply.contains(u"seat_health")) {
        // An explicit null means the check is still running, whereas a missing field keeps the
        // last known health.
        const QJsonValue health = reply.value(u"seat_health");
        effect.seatHealth = health.isNull() ? u"checking"_qs : replyText(health);
    }
    if (reply.contains(u"can_reopen"))
        effect.canReopen = reply.value(u"can_reopen") == isTrue;
    if (reply.contains(u"end_reservation")) {
        effect.endReservation = HeartbeatReplyEffect::EndReservationUpdate::parse;
        effect.endReservationValue = reply.value(u"end_reservation");
    }

    const QString code = replyText(reply.value(u"code"));
    // Tested before `ok`, so a refusal can end the session too, and before `gone`, so a reply
    // carrying both counts as moved.
    if (reply.value(u"moved") == isTrue || code == u"SESSION_OWNER_CHANGED") {
        endLocally(effect, u"moved"_qs);
        effect.resultCode.reset();
        effect.detailCode = u"SESSION_OWNER_CHANGED"_qs;
        effect.answer = {true, u"다른 컴퓨터로 원격 접속이 이전되었습니다."_qs, std::nullopt};
        return effect;
    }
    if (reply.value(u"gone") == isTrue || code == u"SESSION_GONE") {
        endLocally(effect, u"ended"_qs);
        effect.resultCode.reset();
        // A more specific code from the service is kept; the general one fills in only when `gone`
        // came without a code.
        effect.detailCode = code.isEmpty() ? u"SESSION_GONE"_qs : code;
        effect.answer = {true, u"세션종료"_qs, std::nullopt};
        return effect;
    }
    // A refusal that is neither moved nor gone keeps the overlaid fields above, but leaves the old
    // result and detail codes and the default answer.
    if (reply.value(u"ok") != isTrue)
        return effect;

    // Unlike the overlaid fields, a missing or null result code clears the previous one.
    effect.resultCode = optionalWholeNumber(reply.value(u"result_code"));
    effect.detailCode = replyText(reply.value(u"detail_code"));
    const bool ended = reply.value(u"ended") == isTrue;
    // Runs after the overlay so that the end wins: a reply with both `billing` and `ended` true
    // leaves billing false, though billingSeen stays true.
    if (ended)
        endLocally(effect, u"ended"_qs);
    effect.answer = {ended, replyText(reply.value(u"reason")),
                     optionalWholeNumber(reply.value(u"remain_min"))};
    return effect;
}

void applyHeartbeatEffect(ServiceSession &session, const HeartbeatReplyEffect &effect)
{
    // Leaves the end reservation alone; a caller using this without applyHeartbeatReply has to
    // call applyEndReservationUpdate as well.
    session.billing = effect.billing;
    session.billingSeen = effect.billingSeen;
    session.billingJustStarted = effect.billingJustStarted;
    session.paidParkSchema = effect.paidParkSchema;
    session.parkCleared = effect.parkCleared;
    session.viewerState = effect.viewerState;
    session.seatHealth = effect.seatHealth;
    session.canReopen = effect.canReopen;
    session.resultCode = effect.resultCode;
    session.detailCode = effect.detailCode;
    if (effect.endedLocally)
        session.watchGrantId.clear();
}

HeartbeatReplyEffect applyHeartbeatReply(ServiceSession &session, const QJsonObject &reply)
{
    HeartbeatReplyEffect effect = readHeartbeatReply(session, reply);
    applyHeartbeatEffect(session, effect);
    applyEndReservationUpdate(session, effect);
    return effect;
}

void applyEndReservationUpdate(ServiceSession &session, const HeartbeatReplyEffect &effect)
{
    switch (effect.endReservation) {
    case HeartbeatReplyEffect::EndReservationUpdate::keep:
        return;
    case HeartbeatReplyEffect::EndReservationUpdate::clear:
        session.endReservation.reset();
        return;
    case HeartbeatReplyEffect::EndReservationUpdate::parse:
        try {
            // An inactive reservation assigns none and so clears the stored one; a malformed one
            // throws before the assignment.
            session.endReservation = parseEndReservation(effect.endReservationValue);
        } catch (const ServiceFormatError &) {
            // The reservation the service reported last still stands.
        }
        return;
    }
}

} // namespace kavnir
