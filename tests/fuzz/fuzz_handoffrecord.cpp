// `pending_session_handoff.dpapi` as the recovery store hands it over, unprotected.

#include "continuity/pendinghandoffrecord.h"
#include "fuzzsupport.h"

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

const char keyCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-";

// Both letter cases pass, so a token is not required to be in lower case.
bool isHexToken(const QString &text)
{
    return text.size() == 64 && consistsOf(text, "0123456789abcdefABCDEF");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Input that is no JSON object, or that the parser turns down, ends the run without a failure.
    // The checks below bind accepted records only.
    const std::optional<QJsonObject> object = jsonObject(bytesOf(data, size));
    if (!object)
        return 0;
    const std::optional<PendingHandoffRecord> record = parseHandoffRecord(*object);
    if (!record)
        return 0;
    require(consistsOf(record->dealerCode, keyCharacters) &&
                consistsOf(record->deviceId, keyCharacters) &&
                consistsOf(record->beginRequestKey, keyCharacters) &&
                consistsOf(record->verifyRequestKey, keyCharacters),
            "codes, device id and request keys are of A-Z, a-z, 0-9, '_' and '-'");
    require(isHexToken(record->resumeToken) && isHexToken(record->ownerToken),
            "the tokens are 64 hexadecimal digits");
    // The id may be empty, as in a record made before the service has given one.
    require(record->requestId.isEmpty() ||
                (record->requestId.size() == 36 &&
                 consistsOf(record->requestId, "0123456789abcdefABCDEF-")),
            "a request id is 36 of hexadecimal digits and '-'");
    require(writesBackTheSame(record->expiresAt), "the expiry writes back the same");
    // Writing and parsing again must give an equal record. A field lost, cut or changed in either
    // direction shows up here.
    const std::optional<PendingHandoffRecord> read =
        parseHandoffRecord(writtenAndRead(handoffRecordJson(*record)));
    require(read.has_value() && *read == *record, "a hand-over record writes back unchanged");
    return 0;
}
