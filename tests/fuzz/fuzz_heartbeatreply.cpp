// A heartbeat or ready reply, the end reservation it may carry, and a `socket_access`
// reply: every number the session keeps from them is the one sent.

#include "fuzzsupport.h"
#include "seat/controlsocketoperations.h"
#include "seat/endreservationreply.h"
#include "seat/heartbeatreply.h"
#include "service/serviceformaterror.h"

#include <cmath>

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

const QString sessionKey = u"3f2a9c4e-8b1d-4e6f-a7c2-5d9e0b4f1a36"_qs;
const QString deviceId = u"dEv1ce_Id-0123456789abcdefghijKLMNOP"_qs;

// A kept number is the whole part of the number sent, or of the decimal text sent.
bool keptExactly(std::optional<int> kept, const QJsonValue &sent)
{
    // An absent number passes, since a reply may leave the field out; only a value that was kept
    // is held against the reply.
    if (!kept)
        return true;
    // Text is trimmed and read as a base-10 int, so " 12 " matches a kept 12. toInt() answers 0
    // for text it cannot read, so such text matches nothing but a kept 0.
    if (sent.isString())
        return sent.toString().trimmed().toInt() == *kept;
    const std::optional<long double> number = exactNumber(sent);
    // The fraction is dropped toward zero: 7.9 matches 7 and -7.9 matches -7. The kept int is
    // widened instead of the sent number being narrowed, because a number outside the int range
    // cannot be cast to int.
    return number && static_cast<long double>(*kept) == std::trunc(*number);
}

void checkHeartbeat(const ServiceSession &session, const QJsonObject &reply)
{
    try {
        const HeartbeatReplyEffect effect = readHeartbeatReply(session, reply);
        // The schema is compared only when the reply holds a JSON number; for a missing field or a
        // text no claim is made about it here.
        if (reply.value(u"paid_park_schema").isDouble())
            require(keptExactly(effect.paidParkSchema, reply.value(u"paid_park_schema")),
                    "the paid-park schema is the one sent");
        // A code equal to the session's own may just have been carried over, so only a changed one
        // must come from the reply.
        if (effect.resultCode != session.resultCode)
            require(keptExactly(effect.resultCode, reply.value(u"result_code")),
                    "the result code is the one sent");
        require(keptExactly(effect.answer.remainingMinutes, reply.value(u"remain_min")),
                "the remaining minutes are the ones sent");
    } catch (const ServiceFormatError &) {
        // The reply counts as a failed request and changes nothing.
    }
}

void checkEndReservation(const QJsonObject &reply)
{
    try {
        const std::optional<EndReservation> reservation =
            parseEndReservation(reply.value(u"end_reservation"));
        if (!reservation)
            return;
        const QJsonObject object = reply.value(u"end_reservation").toObject();
        require(reservation->reservationNo >= 1 &&
                    keptExactly(reservation->reservationNo, object.value(u"reservation_no")),
                "the reservation number is the one sent");
        require(writesBackTheSame(reservation->scheduledAt),
                "the scheduled end is a time a record could hold");
    } catch (const ServiceFormatError &) {
        // The reservation reported last stands.
    }
}

// The session is a copy because the reply is applied to it and the result code is read back from
// it afterwards.
void checkSocketAccess(ServiceSession session, const QJsonObject &reply)
{
    const std::optional<int> before = session.resultCode;
    const std::optional<ControlSocketEndpoint> endpoint = applySocketAccessReply(session, reply);
    require(!endpoint || isUsableEndpoint(*endpoint), "only a usable endpoint is answered");
    if (session.resultCode && session.resultCode != before)
        require(keptExactly(session.resultCode, reply.value(u"result_code")),
                "the result code is the one sent");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> reply = jsonObject(bytesOf(data, size));
    if (!reply)
        return 0;
    ServiceSession session =
        restoreServiceSession(u"member01"_qs, u"secret"_qs, sessionKey, deviceId, 3, {});
    // A known starting code lets the checks tell a new result code from the old one: a reply that
    // leaves 77 in place is not compared.
    session.resultCode = 77;
    session.readySent = true;
    checkHeartbeat(session, *reply);
    checkEndReservation(*reply);
    // No handler surrounds this call, so an exception that leaves it ends the run, unlike a
    // ServiceFormatError in the two checks before it.
    checkSocketAccess(session, *reply);
    return 0;
}
