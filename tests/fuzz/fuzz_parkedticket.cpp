// `parked_session.dpapi` as the recovery store hands it over, unprotected.

#include "continuity/parkedsessionticket.h"
#include "fuzzsupport.h"

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

// Both letter cases pass here, while isLowerKey refuses A-F.
bool isHexToken(const QString &text)
{
    return text.size() == 64 && consistsOf(text, "0123456789abcdefABCDEF");
}

// Only the length and the characters are tested, not where the dashes stand.
bool isLowerKey(const QString &text)
{
    return text.size() == 36 && consistsOf(text, "0123456789abcdef-");
}

} // namespace

// Input that is no JSON object, or that the parser refuses, ends the run early. A ticket that was
// accepted must keep the format of each checked field and then survive being written and parsed
// again.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> object = jsonObject(bytesOf(data, size));
    if (!object)
        return 0;
    const std::optional<ParkedSessionTicket> ticket = parseParkedTicket(*object);
    if (!ticket)
        return 0;
    require(isLowerKey(ticket->sessionKey), "a session key is 36 of 0-9, a-f and '-'");
    // The intent id and the owner token may be empty; the session key and the resume token may
    // not.
    require(ticket->intentId.isEmpty() || isLowerKey(ticket->intentId),
            "an intent id is 36 of 0-9, a-f and '-'");
    require(isHexToken(ticket->resumeToken), "a resume token is 64 hexadecimal digits");
    require(ticket->ownerToken.isEmpty() || isHexToken(ticket->ownerToken),
            "an owner token is 64 hexadecimal digits");
    require(ticket->deviceId.size() >= 32 && ticket->deviceId.size() <= 128 &&
                consistsOf(ticket->deviceId, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                             "0123456789_-"),
            "a device id is 32 to 128 of A-Z, a-z, 0-9, '_' and '-'");
    // The second parse must succeed as well as match, so the writer may not produce anything its
    // own parser refuses.
    const std::optional<ParkedSessionTicket> read =
        parseParkedTicket(writtenAndRead(parkedTicketToJson(*ticket)));
    require(read.has_value() && *read == *ticket, "a ticket writes back unchanged");
    return 0;
}
