#pragma once

#include "account/registrationgame.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kavnir {

// The game list as the sign-up page uses it: valid games by code, the first of each
// code, and whether the referral promotion shows.
struct RegistrationGamesReply
{
    QList<RegistrationGame> games;
    bool referralBonus = false;
};

// None when the reply is not a list the page can use (status, not an object, `ok` not
// true, no `list`).
std::optional<RegistrationGamesReply> parseRegistrationGames(int httpStatus, const QString &body);

// `referral_payout_on` in any of the forms the service writes it.
bool parseReferralFlag(const QJsonValue &value);

// What the page shows for a reply to the account request: none for success, else the
// form message.
std::optional<QString> registrationReplyMessage(int httpStatus, const QString &body);

} // namespace kavnir
