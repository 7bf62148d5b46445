// The replies of `handoff_begin`, `handoff_status` and `handoff_verify`, and the
// hand-over record and parked-session ticket the device hand-over saves from them.

#include "continuity/handoffoperations.h"
#include "continuity/parkedsessionticket.h"
#include "continuity/pendinghandoffrecord.h"
#include "fuzzsupport.h"

#include <cmath>

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

// Stands in as the expiry when a reply brings none.
const QDateTime requestExpiry = QDateTime::fromMSecsSinceEpoch(1'781'000'300'000, Qt::UTC);

// The values are given by position, so they follow the order of the record's members. The request
// id stays empty until checkBegin() fills it from the reply.
PendingHandoffRecord newRecord()
{
    return PendingHandoffRecord{u"member01"_qs,
                                u"kavnir"_qs,
                                u"dEv1ce_Id-0123456789abcdefghijKLMNOP"_qs,
                                QString(64, u'a'),
                                QString(64, u'b'),
                                u"beginKey-0123456789abcdefghijk"_qs,
                                u"verifyKey-0123456789abcdefghij"_qs,
                                QString(),
                                requestExpiry};
}

void checkBegin(const QJsonObject &reply)
{
    const HandoffBeginResult begun = readHandoffBeginReply(reply);
    // Checked before the ok test, so the expiry of a refused reply has to survive writing as well.
    require(!begun.expiresAt || writesBackTheSame(*begun.expiresAt),
            "an expiry writes back the same");
    // A reply that is refused or has a malformed id starts no hand-over, so there is no record to
    // build.
    if (!begun.ok || !isHandoffIdShape(begun.handoffId))
        return;
    require(begun.handoffId.size() == 36 && consistsOf(begun.handoffId, "0123456789abcdefABCDEF-"),
            "a handoff id is 36 of hexadecimal digits and '-'");
    PendingHandoffRecord record = newRecord();
    // The reply's id may have upper-case digits, and the record is given the lower-case form.
    record.requestId = begun.handoffId.toLower();
    record.expiresAt = begun.expiresAt.value_or(record.expiresAt);
    // Whatever passes the reader and the shape check must also be valid as a record. Otherwise an
    // accepted reply could lead to a record that cannot be read back.
    require(isHandoffRecordValid(record), "a record begun from an accepted reply is valid");
    const std::optional<PendingHandoffRecord> read =
        parseHandoffRecord(writtenAndRead(handoffRecordJson(record)));
    require(read.has_value() && *read == record, "a begun record reads back unchanged");
}

void checkStatus(const QJsonObject &reply)
{
    const HandoffStatusResult status = readHandoffStatusReply(reply);
    require(!status.expiresAt || writesBackTheSame(*status.expiresAt),
            "an expiry writes back the same");
    const std::optional<long double> generation =
        exactNumber(reply.value(u"client_owner_generation"));
    // Zero passes as no generation taken. Otherwise the value must be the whole part of the number
    // sent, so 5.9 may give 5 but not 6.
    require(status.ownerGeneration == 0 ||
                (generation && status.ownerGeneration == std::trunc(*generation)),
            "an owner generation is the one sent");
    // A ticket needs a ready reply, a well-formed session key and a generation above zero. Replies
    // short of that are left once the checks above have passed.
    if (!status.ok || !status.ready || !isHandoffIdShape(status.sessionKey) ||
        status.ownerGeneration <= 0)
        return;
    // The ticket the hand-over saves once the new owner is proven.
    ParkedSessionTicket ticket;
    // Only the session key, expiry and generation come from the reply. The rest is fixed and
    // well-formed, so a failure below points to one of those three.
    ticket.state = ParkedSessionTicketState::parked;
    ticket.userId = u"member01"_qs;
    ticket.sessionKey = status.sessionKey.toLower();
    ticket.intentId = u"7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e4f"_qs;
    ticket.resumeToken = QString(64, u'a');
    ticket.deviceId = newRecord().deviceId;
    ticket.prepareEventKey = u"prepareKey-0123456789abcdefghij"_qs;
    ticket.commitEventKey = u"commitKey-0123456789abcdefghijk"_qs;
    ticket.expiresAt = status.expiresAt.value_or(requestExpiry);
    ticket.ownerToken = QString(64, u'b');
    ticket.ownerGeneration = status.ownerGeneration;
    require(isParkedTicketValid(ticket), "a handed-over ticket is valid");
    // The saved form must give back an equal ticket, including a very large generation that JSON
    // number handling could round.
    const std::optional<ParkedSessionTicket> read =
        parseParkedTicket(writtenAndRead(parkedTicketToJson(ticket)));
    require(read.has_value() && *read == ticket, "a handed-over ticket reads back unchanged");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> reply = jsonObject(bytesOf(data, size));
    if (!reply)
        return 0;
    // One object goes to each reader in turn, whichever reply it resembles, so a reader also meets
    // fields of the wrong kind.
    checkBegin(*reply);
    checkStatus(*reply);
    // The result is not looked at: the reader just has to get through whatever object it is given.
    readHandoffProbeReply(*reply);
    return 0;
}
