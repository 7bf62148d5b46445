#pragma once

#include <QByteArrayView>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

namespace kavnir {

// What the login reply says about the logged-in member. The member's state owns the one
// copy: the login fills it, the logout resets it.
struct MemberProfile
{
    QString memberId;
    QString customerName;
    QString phone;
    QString assignedGame;
    qint64 gameCode = 0;
    bool modeLock = false;
    bool logoutOnRemoteClose = false;
    QList<int> allowedGameModes{11};
    qint64 remainingMinutes = 0;
};

void resetMemberProfile(MemberProfile &profile);

// The profile read from the login reply's `data` object, given as its JSON text so
// that integers written with a fraction or exponent can be refused; or the key whose
// value has the wrong type.
struct MemberProfileParse
{
    std::optional<MemberProfile> profile;
    QString error;
};

MemberProfileParse parseMemberProfile(QByteArrayView dataJson);

// The streaming modes a member may use, in first-seen order, never empty.
QList<int> parseAllowedGameModes(const QJsonValue &value);

int firstAllowedGameMode(const QList<int> &modes);

} // namespace kavnir
