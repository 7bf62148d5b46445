/*
 * Reads a service reply into a WaitQueueReply, entry first, so a broken entry throws before other
 * fields are taken.
 */
#include "seat/waitqueuereply.h"

#include "seat/seatlaunchinfo.h"

namespace kavnir {

WaitQueueReply parseWaitQueueReply(const QJsonObject &reply, const QString &fallbackToken)
{
    WaitQueueReply parsed;
    if (reply.contains(u"queue"))
        parsed.entry = parseWaitQueueEntry(reply, fallbackToken);
    // Only a JSON true counts; 1 or "true" gives false.
    parsed.ok = reply.value(u"ok") == QJsonValue(true);
    parsed.code = replyText(reply.value(u"code"));
    // The key's presence decides: msg wins even when its text is empty.
    if (reply.contains(u"msg"))
        parsed.message = replyText(reply.value(u"msg"));
    else if (reply.contains(u"message"))
        parsed.message = replyText(reply.value(u"message"));
    return parsed;
}

} // namespace kavnir
