#pragma once

#include "seat/waitqueueentry.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavnir {

// The outcome of one wait-queue operation. Failures arrive here too, with ok false and
// a code of their own, so a caller never has to tell a failure from a refusal by type.
struct WaitQueueReply
{
    bool ok = false;
    QString code;
    QString message;
    std::optional<WaitQueueEntry> entry;
};

// The reply's entry is read whenever it has a key `queue`; throws ServiceFormatError
// when that entry breaks a rule (see parseWaitQueueEntry).
WaitQueueReply parseWaitQueueReply(const QJsonObject &reply, const QString &fallbackToken);

} // namespace kavnir
