/*
 * Converts a pending claim between its struct and the versioned JSON object that the given store
 * keeps in a protected file. A read takes the store's decoded object through
 * parseQueueClaimRecord, which refuses the whole record for one missing, mistyped or out-of-range
 * field. A write serialises the struct as it stands and runs none of those checks, so the caller
 * must pass values that the parser will accept later.
 */
#include "continuity/queueclaimrecord.h"

#include "common/isodatetime.h"
#include "common/jsonfields.h"
#include "continuity/recordfields.h"
#include "continuity/recoverystore.h"

namespace kavnir {

namespace {

std::optional<QDateTime> timeOf(const QJsonValue &value)
{
    return parseIsoDateTime(shortJsonText(value));
}

bool hasValidTexts(const QueueClaimRecord &record)
{
    // An entry in any state but the two offered ones is refused, however well formed its token and
    // key are.
    return isRecordUserId(record.userId) && isRecordDealerCode(record.dealerCode) &&
           matchesPattern(u"[A-Za-z0-9_-]{16,256}"_qs, record.queueToken) &&
           isRecordRequestKey(record.startRequestKey) &&
           (record.queueStatus == u"offered" || record.queueStatus == u"offered_unknown");
}

} // namespace

OrderedJsonObject queueClaimRecordJson(const QueueClaimRecord &record)
{
    OrderedJsonObject object;
    // These key names and the number under "v" must stay in step with parseQueueClaimRecord, or
    // files written here become unreadable on the next start.
    object.insert(u"v"_qs, 1)
        .insert(u"user_id"_qs, record.userId)
        .insert(u"dealer_code"_qs, record.dealerCode)
        .insert(u"queue_token"_qs, record.queueToken)
        .insert(u"start_request_key"_qs, record.startRequestKey)
        .insert(u"queue_status"_qs, record.queueStatus)
        .insert(u"queue_revision"_qs, record.queueRevision)
        .insert(u"server_now"_qs, formatIsoUtcMillis(record.serverTime))
        .insert(u"offer_expires_at"_qs, formatIsoUtcMillis(record.offerExpiry))
        .insert(u"poll_after_sec"_qs, record.pollDelaySeconds)
        .insert(u"created_at"_qs, formatIsoUtcMillis(record.createdAt));
    return object;
}

std::optional<QueueClaimRecord> parseQueueClaimRecord(const QJsonObject &object)
{
    // An empty optional never equals 1, so a missing or non-integer version is refused in the same
    // way as version 2.
    if (jsonInteger<int>(object.value(u"v")) != 1)
        return std::nullopt;
    const auto serverTime = timeOf(object.value(u"server_now"));
    const auto offerExpiry = timeOf(object.value(u"offer_expires_at"));
    const auto createdAt = timeOf(object.value(u"created_at"));
    const auto revision = jsonInteger<qint64>(object.value(u"queue_revision"));
    const auto pollDelay = jsonInteger<int>(object.value(u"poll_after_sec"));
    // All five optionals are tested here because they are dereferenced without a further check
    // below.
    if (!serverTime || !offerExpiry || !createdAt || !revision || !pollDelay)
        return std::nullopt;

    QueueClaimRecord record;
    record.userId = shortJsonText(object.value(u"user_id"));
    record.dealerCode = shortJsonText(object.value(u"dealer_code"));
    record.queueToken = shortJsonText(object.value(u"queue_token"));
    record.startRequestKey = shortJsonText(object.value(u"start_request_key"));
    record.queueStatus = shortJsonText(object.value(u"queue_status"));
    record.queueRevision = *revision;
    record.serverTime = *serverTime;
    record.offerExpiry = *offerExpiry;
    record.pollDelaySeconds = *pollDelay;
    record.createdAt = *createdAt;
    // Revision 0 is allowed. A poll delay of 1 or 300 passes, while 0 or 301 discards the whole
    // record.
    if (!hasValidTexts(record) || *revision < 0 || *pollDelay < 1 || *pollDelay > 300)
        return std::nullopt;
    return record;
}

QueueClaimArtifactRead readQueueClaimArtifact(const RecoveryStore &store)
{
    // A record the parser refuses comes back as unreadable, not absent, so a damaged claim is not
    // mistaken for having no claim.
    return store.readRecordArtifact<PendingWaitQueueClaimArtifactStatus, QueueClaimRecord>(
        store.queueClaimArtifactPath(), &parseQueueClaimRecord);
}

void writeQueueClaimArtifact(const RecoveryStore &store, const QueueClaimRecord &record)
{
    store.writeProtectedArtifact(store.queueClaimArtifactPath(), queueClaimRecordJson(record));
}

} // namespace kavnir
