/*
 * Builds a shell whose member has 600 minutes left, and gives the seat session a raw pointer to
 * the supervisor that the shell owns.
 */
#include "fakeseatshell.h"

namespace kavnir::test {

FakeSeatShell::FakeSeatShell(const QString &connectorFolder)
    : engine(std::make_unique<EngineSupervisor>(connectorFolder))
    , seat(*this)
{
    memberState.memberId = u"demo1234"_qs;
    memberState.sessionPassword = u"demo5678"_qs;
    memberState.deviceId = u"device-0123456789abcdefghijklmnopqrst"_qs;
    memberState.gameName = u"데모"_qs;
    memberState.remainingMinutes = 600;
    seat.useSupervisor(engine.get());
}

} // namespace kavnir::test
