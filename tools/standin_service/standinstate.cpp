#include "standinstate.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace kavnir::standin {

namespace {

StandinMember memberFrom(const QJsonObject &object)
{
    StandinMember member;
    member.userId = object.value(u"userid").toString();
    member.password = object.value(u"password").toString();
    member.name = object.value(u"name").toString();
    member.nickname = object.value(u"nickname").toString();
    member.phone = object.value(u"phone").toString();
    member.game = object.value(u"game").toString();
    member.gameCode = object.value(u"gameCode").toInteger();
    member.remainingMinutes = object.value(u"remainingMinutes").toInteger();
    member.remainingDays = object.value(u"remainingDays").toInteger();
    member.allowedModes = object.value(u"allowedModes").toArray();
    member.modeLock = object.value(u"modeLock").toBool();
    member.logoutOnRemoteClose = object.value(u"logoutOnRemoteClose").toBool();
    return member;
}

StandinSeat seatFrom(const QJsonObject &object)
{
    StandinSeat seat;
    seat.shopCode = object.value(u"shopCode").toString();
    seat.shopName = object.value(u"shopName").toString();
    seat.seatNumber = object.value(u"seatNumber").toString();
    seat.address = object.value(u"address").toString();
    seat.pin = object.value(u"pin").toString();
    seat.free = object.value(u"free").toBool(true);
    return seat;
}

} // namespace

std::optional<StandinState> StandinState::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = u"fixture is not a JSON object: "_qs + parseError.errorString();
        return std::nullopt;
    }
    StandinState state;
    for (const QJsonValue &value : document.object().value(u"members").toArray()) {
        StandinMember member = memberFrom(value.toObject());
        if (member.userId.isEmpty()) {
            *error = u"fixture member without userid"_qs;
            return std::nullopt;
        }
        state.m_members.append(member);
    }
    for (const QJsonValue &value : document.object().value(u"seats").toArray())
        state.m_seats.append(seatFrom(value.toObject()));
    return state;
}

std::optional<StandinState> StandinState::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot read fixture "_qs + path + u": "_qs + file.errorString();
        return std::nullopt;
    }
    return fromJson(file.readAll(), error);
}

StandinMember *StandinState::member(const QString &userId)
{
    for (StandinMember &member : m_members) {
        if (member.userId == userId)
            return &member;
    }
    return nullptr;
}

} // namespace kavnir::standin
