#pragma once

#include <QDateTime>
#include <QString>

namespace kavnir {

enum class ParkedSessionTicketState
{
    draft,
    prepared,
    parked,
    resuming
};

// This computer's memory of a seat session kept running while the launcher is
// closed: whose it is, the granted park, and the secrets that take the seat back.
struct ParkedSessionTicket
{
    ParkedSessionTicketState state = ParkedSessionTicketState::draft;
    QString userId;
    QString sessionKey;
    QString intentId;
    QString resumeToken;
    QString deviceId;
    QString prepareEventKey;
    QString commitEventKey;
    QString resumeEventKey;
    QString ownerToken;
    qint64 ownerGeneration = 0;
    int gameMode = 0;
    QDateTime expiresAt;
};

} // namespace kavnir
