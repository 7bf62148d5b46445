// The body of a login reply.

#include "account/loginreply.h"
#include "fuzzsupport.h"

using namespace kavnir;
using namespace kavnir::fuzz;

// Decodes the bytes as UTF-8, with malformed sequences replaced, so arbitrary input reaches the
// parser as text. Only an accepted reply has its profile checked: the mode list must be filled and
// hold known numbers.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const LoginReply reply = parseLoginReply(QString::fromUtf8(bytesOf(data, size)));
    if (reply.outcome != LoginReply::Outcome::accepted)
        return 0;
    require(!reply.profile.allowedGameModes.isEmpty(), "a member has at least one mode");
    for (const int mode : reply.profile.allowedGameModes) {
        require(mode == 10 || mode == 11 || mode == 12 || mode == 13 || mode == 21 || mode == 22,
                "only known streaming modes are allowed");
    }
    return 0;
}
