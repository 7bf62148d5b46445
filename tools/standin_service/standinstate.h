#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

#include <optional>

namespace kavnir::standin {

struct StandinMember
{
    QString userId;
    QString password;
    QString name;
    QString nickname;
    QString phone;
    QString game;
    qint64 gameCode = 0;
    qint64 remainingMinutes = 0;
    qint64 remainingDays = 0;
    QJsonArray allowedModes;
    bool modeLock = false;
    bool logoutOnRemoteClose = false;
};

struct StandinSeat
{
    QString shopCode;
    QString shopName;
    QString seatNumber;
    QString address;
    QString pin;
    bool free = true;
};

// What the stand-in service knows, seeded from a JSON fixture.
class StandinState
{
public:
    // Reads a fixture; on failure returns none and says why in `error`.
    static std::optional<StandinState> fromJson(const QByteArray &json, QString *error);
    static std::optional<StandinState> fromFile(const QString &path, QString *error);

    StandinMember *member(const QString &userId);
    QList<StandinMember> &members() { return m_members; }
    QList<StandinSeat> &seats() { return m_seats; }

private:
    QList<StandinMember> m_members;
    QList<StandinSeat> m_seats;
};

} // namespace kavnir::standin
