#pragma once

#include "seat/waitqueuereply.h"
#include "service/transportresult.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kavnir {

// Who asks: every queue operation goes out on a session of its own, made from these.
struct QueueCredentials
{
    QString memberId;
    QString password;
    QString deviceId;
};

// The queue operations on `api_wait_queue.php`, sent once each. None of them throws:
// a reply that breaks the entry's rules is BAD_QUEUE_RESPONSE, every other failure is
// NET_FAIL with the operation's own text.

// Whether a reservation of this member is still open; carries the password.
QCoro::Task<WaitQueueReply> sendQueueProbe(QueueCredentials credentials);

// The current state of the reservation `queueToken`.
QCoro::Task<WaitQueueReply> sendQueueStatus(QueueCredentials credentials, QString queueToken);

// Gives the reservation up, under a fresh cancel key.
QCoro::Task<WaitQueueReply> sendQueueCancel(QueueCredentials credentials, QString queueToken);

// The reply of a sent operation: the parsed reply, or a failure reply.
WaitQueueReply waitQueueReplyFrom(const TransportResult &result, const QString &fallbackToken,
                                  const QString &delayedText);

} // namespace kavnir
