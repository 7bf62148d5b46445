#pragma once

#include <QString>

namespace kavnir {

// The account card names the member by the profile's name, or by the member ID when
// the profile has none.
QString accountCardName(const QString &displayName, const QString &memberId);
QString accountCardGame(const QString &gameName);

// The server time checks are offered only while no check and no heartbeat is in flight.
bool timeCheckButtonsEnabled(bool timeCheckInFlight, bool heartbeatInFlight);

} // namespace kavnir
