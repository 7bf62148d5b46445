// `pending_program_exit_1.dpapi` as the recovery store hands it over, unprotected, and
// the end request the session rebuilt from it resends.

#include "common/jsonfields.h"
#include "common/launchererror.h"
#include "continuity/exitintentrecord.h"
#include "fuzzsupport.h"

using namespace kavnir;
using namespace kavnir::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<QJsonObject> record = jsonObject(bytesOf(data, size));
    if (!record)
        return 0;
    try {
        const ServiceSession session = buildExitIntentSession(*record);
        const QJsonObject resent = writtenAndRead(exitIntentToJson(session));
        for (const char16_t *key : {u"user_id", u"session_key", u"event_key", u"intent_at",
                                    u"exit_code", u"owner_generation", u"detail", u"kind"}) {
            const QJsonValue stored = record->value(QStringView(key));
            if (stored.isUndefined() || stored.isNull())
                continue;
            require(exactJsonText(resent.value(QStringView(key))) == exactJsonText(stored),
                    "the rebuilt session resends exactly the stored request");
        }
        require(session.programExit1Pending, "a rebuilt session is marked for program exit");
    } catch (const FormatError &) {
        // A record of the wrong form is kept and blocks new seats.
    } catch (const InvalidArgumentError &) {
        // So is one of a kind that program exit does not take.
    }
    return 0;
}
