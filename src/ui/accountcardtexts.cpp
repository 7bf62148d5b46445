/*
 * Picks the account card's texts, falling back where a name is empty, and decides from two flags
 * whether its time-check buttons are enabled.
 */
#include "ui/accountcardtexts.h"

namespace kavnir {

QString accountCardName(const QString &displayName, const QString &memberId)
{
    return displayName.isEmpty() ? memberId : displayName;
}

QString accountCardGame(const QString &gameName)
{
    return gameName.isEmpty() ? u"미지정"_qs : gameName;
}

bool timeCheckButtonsEnabled(bool timeCheckInFlight, bool heartbeatInFlight)
{
    return !timeCheckInFlight && !heartbeatInFlight;
}

} // namespace kavnir
