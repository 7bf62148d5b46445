#pragma once

#include "service/memberprofile.h"
#include "service/servicetransport.h"

#include <QString>

namespace kavnir {

// What a login reply means for the member. A reply is accepted only when it is complete:
// `ok` is the JSON true and `data` parses as a whole profile. Nothing of an accepted
// login may be stored before this is known.
struct LoginReply
{
    enum class Outcome
    {
        accepted, // `profile` holds the member's data (all but the member ID)
        refused,  // `message` is the service's text, lines separated by "|"
        failed,   // the exchange or the reply's form failed; `message` says how
    };

    Outcome outcome = Outcome::failed;
    QString message;
    MemberProfile profile;
};

// Reads the body of a login reply, whatever its HTTP status.
LoginReply parseLoginReply(const QString &body);

// Reads the outcome of the login exchange: a failed exchange is a failure.
LoginReply interpretLoginResult(const ServiceFormResult &result);

} // namespace kavnir
