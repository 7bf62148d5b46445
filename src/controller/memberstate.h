#pragma once

#include <QString>

namespace kavnir {

struct MemberState
{
    QString memberId;
    QString displayName;
    QString gameName;
    int remainingMinutes = 0;
    int gameMode = 11;
    int streamingPreset = 7;
    // Never logged or shown; kept only for the session operations that need it.
    QString password;
    QString deviceId;
};

} // namespace kavnir
