// `pending_wait_queue_claim.dpapi` as the recovery store hands it over, unprotected.

#include "continuity/queueclaimrecord.h"
#include "fuzzsupport.h"

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

// The 64 characters of URL-safe Base64 without padding, shared by the three text checks below.
const char keyCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";

} // namespace

// Parses the input as a claim record, checks the limits of its texts, compares its revision with
// the stored JSON, and last writes the record and parses it again. Refused input ends the run
// without a check.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> object = jsonObject(bytesOf(data, size));
    if (!object)
        return 0;
    const std::optional<QueueClaimRecord> record = parseQueueClaimRecord(*object);
    if (!record)
        return 0;
    require(!record->dealerCode.isEmpty() && record->dealerCode.size() <= 64 &&
                consistsOf(record->dealerCode, keyCharacters),
            "a dealer code is 1 to 64 of A-Z, a-z, 0-9, '_' and '-'");
    require(record->queueToken.size() >= 16 && record->queueToken.size() <= 256 &&
                consistsOf(record->queueToken, keyCharacters),
            "a queue token is 16 to 256 of A-Z, a-z, 0-9, '_' and '-'");
    require(record->startRequestKey.size() >= 24 && record->startRequestKey.size() <= 128 &&
                consistsOf(record->startRequestKey, keyCharacters),
            "a start request key is 24 to 128 of A-Z, a-z, 0-9, '_' and '-'");
    // The number is compared without dropping a fraction, so the parser has to refuse a stored
    // 4.5: no integer equals it.
    const std::optional<long double> revision = exactNumber(object->value(u"queue_revision"));
    require(revision && static_cast<long double>(record->queueRevision) == *revision,
            "the revision is the one stored");
    // Testing the times one step earlier names them as the cause, where the comparison of whole
    // records would only report a difference.
    require(writesBackTheSame(record->serverTime) && writesBackTheSame(record->offerExpiry) &&
                writesBackTheSame(record->createdAt),
            "every time writes back the same");
    const std::optional<QueueClaimRecord> read =
        parseQueueClaimRecord(writtenAndRead(queueClaimRecordJson(*record)));
    require(read.has_value() && *read == *record, "a claim record writes back unchanged");
    return 0;
}
