#pragma once

#include "seat/waitqueuestatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <chrono>
#include <optional>

namespace kavnir {

// One wait-queue reservation as the service reported it.
struct WaitQueueEntry
{
    QString token;
    WaitQueueStatus status = WaitQueueStatus::waiting;
    std::optional<int> position; // none when the service gives no place
    qint64 revision = 0;
    QDateTime serverTime;                 // UTC
    std::optional<QDateTime> offerExpiry; // UTC; present for every offered entry
    int pollDelaySeconds = 1;
    QString group; // A, B, C, D or empty
    QString groupLabel;

    bool isLive() const { return !isTerminalQueueStatus(status); }
    bool isOffered() const { return isOfferedQueueStatus(status); }
};

// The entry of a reply that carries `queue_schema` 1 and a `queue` object. An empty
// token in the reply stands for `fallbackToken` (the entry asked about). Throws
// ServiceFormatError when any rule is broken, so that nothing of a doubtful reply is
// applied.
WaitQueueEntry parseWaitQueueEntry(const QJsonObject &reply, const QString &fallbackToken);

// The name the lobby shows for the entry's queue: its label, else "접속대기" and the
// group letter.
QString queueLabel(const WaitQueueEntry &entry);

// What is left of the entry's offer: its expiry minus the service's time, taken as the
// service's last known time plus `elapsed` since then; zero once it has run out. None
// without an entry, without an offer expiry or before the service's time is known.
std::optional<std::chrono::milliseconds>
offerTimeRemaining(const WaitQueueEntry *entry, const std::optional<QDateTime> &serverClock,
                   std::chrono::milliseconds elapsed);

} // namespace kavnir
