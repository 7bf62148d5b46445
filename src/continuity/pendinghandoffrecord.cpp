/*
 * Converts a pending handoff record to and from JSON and keeps it as a protected artifact of the
 * recovery store. One validity test guards both directions: saving throws on a bad record, while
 * parsing answers none. The JSON writer and parser must change together, since they share the
 * field names and the layout number.
 */
#include "continuity/pendinghandoffrecord.h"

#include "common/isodatetime.h"
#include "common/jsonfields.h"
#include "common/launchererror.h"
#include "continuity/recordfields.h"
#include "continuity/recoverystore.h"

namespace kavnir {

// The request id may be empty, but every other field has to pass its check. Expiry is only tested
// for being a real date, not against the clock, so a record that has run out is still valid here.
bool isHandoffRecordValid(const PendingHandoffRecord &record)
{
    return isRecordUserId(record.userId) && isRecordDealerCode(record.dealerCode) &&
           isValidDeviceId(record.deviceId) &&
           matchesPattern(u"[0-9a-fA-F]{64}"_qs, record.resumeToken) &&
           matchesPattern(u"[0-9a-fA-F]{64}"_qs, record.ownerToken) &&
           isRecordRequestKey(record.beginRequestKey) &&
           isRecordRequestKey(record.verifyRequestKey) &&
           (record.requestId.isEmpty() ||
            matchesPattern(u"[0-9a-fA-F-]{36}"_qs, record.requestId)) &&
           record.expiresAt.isValid();
}

OrderedJsonObject handoffRecordJson(const PendingHandoffRecord &record)
{
    OrderedJsonObject object;
    // The parser accepts exactly this number. Raising it on one side only would make saved records
    // unreadable.
    object.insert(u"v"_qs, 1)
        .insert(u"user_id"_qs, record.userId)
        .insert(u"dealer_code"_qs, record.dealerCode)
        .insert(u"device_id"_qs, record.deviceId)
        .insert(u"resume_token"_qs, record.resumeToken)
        .insert(u"owner_token"_qs, record.ownerToken)
        .insert(u"begin_request_key"_qs, record.beginRequestKey)
        .insert(u"verify_request_key"_qs, record.verifyRequestKey)
        .insert(u"request_id"_qs, record.requestId)
        .insert(u"expires_at"_qs, formatIsoUtcMillis(record.expiresAt));
    return object;
}

std::optional<PendingHandoffRecord> parseHandoffRecord(const QJsonObject &object)
{
    // A missing or different layout number rejects the record before any other field is looked at.
    if (jsonInteger<int>(object.value(u"v")) != 1)
        return std::nullopt;
    // Parsed ahead of the rest because the record stores a date, not the text, and unreadable text
    // has no value to store.
    const auto expiresAt = parseIsoDateTime(shortJsonText(object.value(u"expires_at")));
    if (!expiresAt)
        return std::nullopt;
    PendingHandoffRecord record;
    record.userId = shortJsonText(object.value(u"user_id"));
    record.dealerCode = shortJsonText(object.value(u"dealer_code"));
    record.deviceId = shortJsonText(object.value(u"device_id"));
    record.resumeToken = shortJsonText(object.value(u"resume_token"));
    record.ownerToken = shortJsonText(object.value(u"owner_token"));
    record.beginRequestKey = shortJsonText(object.value(u"begin_request_key"));
    record.verifyRequestKey = shortJsonText(object.value(u"verify_request_key"));
    record.requestId = shortJsonText(object.value(u"request_id"));
    record.expiresAt = *expiresAt;
    // The fields above are copied unchecked. This one test keeps a damaged or edited artifact from
    // yielding a partly filled record.
    if (!isHandoffRecordValid(record))
        return std::nullopt;
    return record;
}

// The store does the reading and calls the parser above on the object, so layout and field rules
// stay in this code.
HandoffArtifactRead readHandoffArtifact(const RecoveryStore &store)
{
    return store.readRecordArtifact<PendingSessionHandoffArtifactStatus, PendingHandoffRecord>(
        store.handoffArtifactPath(), &parseHandoffRecord);
}

void saveHandoffRecord(const RecoveryStore &store, const PendingHandoffRecord &record)
{
    // Checked before anything is written, so an invalid record cannot replace one that was saved
    // earlier.
    if (!isHandoffRecordValid(record))
        throw InvalidArgumentError(u"handoff"_qs, u"handoff shape is invalid"_qs);
    store.writeProtectedArtifact(store.handoffArtifactPath(), handoffRecordJson(record));
}

// Equality alone is not enough: a malformed id does not match even a record that holds the same
// text.
bool handoffDeviceMatches(const QString &deviceId, const PendingHandoffRecord &record)
{
    return isValidDeviceId(deviceId) && deviceId == record.deviceId;
}

} // namespace kavnir
