/*
 * Tells a true repeat of a command from a reused id; the session key is lowered first because
 * entries store it so.
 */
#include "continuity/transferreleaseentry.h"

namespace kavnir {

bool matchesTransferRecord(const TransferReleaseEntry &entry, const ServiceSession &session,
                           const TransferReleaseCommand &command)
{
    return entry.sessionKey == session.sessionKey.value_or(QString()).toLower() &&
           entry.handoffId == command.handoffId && entry.ownerGeneration == command.ownerGeneration;
}

} // namespace kavnir
