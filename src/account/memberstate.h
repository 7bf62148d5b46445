#pragma once

#include "service/memberprofile.h"

#include <QString>

namespace kavnir {

// The logged-in member as the controller shows and uses it.
struct MemberState
{
    // The login reply's record of the member; what the launcher shows is below.
    MemberProfile profile;
    QString memberId;
    QString displayName;
    QString gameName;
    qint64 remainingMinutes = 0;
    int gameMode = 11;
    // The streaming preset handed to the connector; the lobby offers 7 and 10.
    int streamingPreset = 7;
    // The cleaned password of the logged-in member, for the later operations that carry
    // `userpw`; empty after logout.
    QString sessionPassword;
    // Empty when the login could not obtain one; later sessions then go without it.
    QString deviceId;
};

} // namespace kavnir
