// The reply of the admin console's PIN lookup, answered with status 200.

#include "account/admintestconsolerules.h"
#include "engine/engineportset.h"
#include "fuzzsupport.h"

using namespace kavnir;
using namespace kavnir::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = bytesOf(data, size);
    // The same body is read under both statuses, so a body that gives a PIN with 200 is also shown
    // to give none with 403.
    for (const int status : {200, 403}) {
        const AdminPinAnswer answer = interpretAdminPinReply(status, body);
        // Without a PIN the other fields carry no promise, so they are not checked.
        if (!answer.found)
            continue;
        require(status == 200, "only a 200 reply gives a PIN");
        require(answer.pin.size() >= 4 && answer.pin.size() <= 64 &&
                    consistsOf(answer.pin, "0123456789"),
                "a PIN is 4 to 64 digits, nothing else");
        require(isValidPortSet(answer.ports), "the looked-up port set is usable");
    }
    return 0;
}
