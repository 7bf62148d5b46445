/*
 * Sets up a member with 600 minutes left and a profile allowing game modes 11 and 12, beside a
 * supervisor that the host owns.
 */
#include "fakesessionhost.h"

namespace kavnir::test {

FakeSessionHost::FakeSessionHost(const QString &connectorFolder)
    : engine(std::make_unique<EngineSupervisor>(connectorFolder))
{
    memberState.memberId = u"demo1234"_qs;
    memberState.sessionPassword = u"demo5678"_qs;
    memberState.deviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;
    memberState.gameName = u"데모"_qs;
    memberState.remainingMinutes = 600;
    profile.allowedGameModes = {11, 12};
}

} // namespace kavnir::test
