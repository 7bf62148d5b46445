// The seat fields of a start reply, or of the reopen payload of a reopen check or a
// resume, as a new seat and as the seat of a session that already has its key.

#include "engine/engineportset.h"
#include "fuzzsupport.h"
#include "seat/seatlaunchinfo.h"
#include "service/serviceformaterror.h"

using namespace kavnir;
using namespace kavnir::fuzz;

namespace {

const QString deviceId = u"dEv1ce_Id-0123456789abcdefghijKLMNOP"_qs;
const QString knownKey = u"3f2a9c4e-8b1d-4e6f-a7c2-5d9e0b4f1a36"_qs;

// Finds U+0000 to U+001F, which includes tab and line breaks; U+007F and above are not reported.
bool hasControlBelowSpace(const QString &text)
{
    for (const QChar character : text) {
        if (character.unicode() < 0x20)
            return true;
    }
    return false;
}

// Judges both results of a parse: the session the parser updated and the options it returned.
void checkSeat(const ServiceSession &session, const ConnectorLaunchOptions &options,
               const QJsonObject &payload)
{
    // The key is optional, so its presence is tested before it is dereferenced.
    require(session.sessionKey && session.sessionKey->size() == 36 &&
                consistsOf(*session.sessionKey, "0123456789abcdef-"),
            "a session key is 36 of 0-9, a-f and '-'");
    require(!options.targetAddress.isEmpty() && hasNoControlCharacter(options.targetAddress),
            "the target address is one line");
    // Blanks alone are refused through the trimmed text, but the limit of 128 counts the PIN as
    // kept, with its outer blanks.
    require(!options.pairingPin.trimmed().isEmpty() && options.pairingPin.size() <= 128 &&
                !hasControlBelowSpace(options.pairingPin),
            "the PIN is 1 to 128 characters without a control character");
    require(options.portSet && isValidPortSet(*options.portSet), "the port set is usable");
    const QJsonValue schema = payload.value(u"paid_park_schema");
    const std::optional<long double> written = exactNumber(schema);
    // The whole number sent must match, fraction included, so an accepted seat cannot come from a
    // schema of 2.5. A payload without a number is not compared.
    require(!written || static_cast<long double>(session.paidParkSchema) == *written,
            "the paid-park schema is the number sent");
    require(options.mouseSpeedAbsolute >= 0 && options.mouseSpeedAbsolute <= 20 &&
                options.mouseSpeedRelative >= 0 && options.mouseSpeedRelative <= 20,
            "mouse speeds lie in 0..20");
}

// The session is taken by value because the parser writes into it; checkSeat() must run after the
// parse to see the key and schema.
void readSeat(ServiceSession session, const QJsonObject &payload, bool resume)
{
    try {
        const ConnectorLaunchOptions options = parseSeatLaunchInfo(session, payload, resume);
        checkSeat(session, options, payload);
    } catch (const ServiceFormatError &) {
        // Nothing of a refused seat reaches the connector.
    }
}

} // namespace

// Reads one payload twice with separate sessions: first as a new seat without a key, then as a
// resume of a session restored with knownKey. What the first reading changes cannot reach the
// second.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> payload = jsonObject(bytesOf(data, size));
    if (!payload)
        return 0;
    readSeat(initServiceSession(u"member01"_qs, u"secret"_qs, deviceId), *payload, false);
    readSeat(restoreServiceSession(u"member01"_qs, u"secret"_qs, knownKey, deviceId, 3, {}),
             *payload, true);
    return 0;
}
