/*
 * Turns a service reply into a checked WaitQueueEntry, or throws at the first field that breaks
 * the format. Fields that steer the queue, such as token, status, revision, times and poll delay,
 * are strict, while the group and its label only serve display and fall back to empty. The two
 * functions at the end derive the label and the remaining offer time from an entry already read.
 */
#include "seat/waitqueueentry.h"

#include "common/anchoredpattern.h"
#include "common/isodatetime.h"
#include "common/jsonfields.h"
#include "seat/seatlaunchinfo.h"
#include "service/serviceformaterror.h"

#include <algorithm>
#include <limits>

namespace kavnir {

namespace {

// Never returns, so the code after a failed check can use the optional it tested.
[[noreturn]] void refuse(const QString &what)
{
    throw ServiceFormatError(u"접속 대기 응답 형식 오류: "_qs + what);
}

// A JSON number without a fractional part, within `low`..`high`; 3.0 counts as 3.
template<typename Integer>
std::optional<Integer> wholeNumber(const QJsonValue &value, Integer low, Integer high)
{
    const std::optional<Integer> number = jsonInteger<Integer>(value);
    if (!number || *number < low || *number > high)
        return std::nullopt;
    return number;
}

// The reply's own token wins; the fallback serves when it is blank. Both are trimmed and held to
// the same form, so 15 characters or a space inside are refused whichever the source.
QString checkedToken(const QJsonObject &queue, const QString &fallbackToken)
{
    static const AnchoredPattern tokenForm(u"[A-Za-z0-9_-]{16,256}"_qs);
    QString token = replyText(queue.value(u"token")).trimmed();
    if (token.isEmpty())
        token = fallbackToken.trimmed();
    if (!tokenForm.matches(token))
        refuse(u"token"_qs);
    return token;
}

std::optional<int> checkedPosition(const QJsonValue &value)
{
    // Blank means no place in the queue, which is allowed. A given 0 is refused, since
    // WaitQueue::position uses 0 to say there is none.
    if (replyText(value).trimmed().isEmpty())
        return std::nullopt;
    const auto position = wholeNumber(value, 0, std::numeric_limits<int>::max());
    if (!position || *position == 0)
        refuse(u"position"_qs);
    return *position;
}

std::optional<QDateTime> optionalTime(const QJsonValue &value, const QString &what)
{
    const QString text = replyText(value).trimmed();
    // Blank is an absent time and yields none; text that is present but unreadable is refused.
    // Whether absence is acceptable is for the caller to decide.
    if (text.isEmpty())
        return std::nullopt;
    const auto time = parseIsoDateTime(text);
    if (!time)
        refuse(what);
    return time;
}

QString checkedGroup(const QJsonValue &value)
{
    const QString group = replyText(value).trimmed().toUpper();
    // " b " becomes "B", while "E" gives an empty group without refusing the reply.
    if (group == u"A" || group == u"B" || group == u"C" || group == u"D")
        return group;
    return {};
}

QString checkedGroupLabel(const QJsonValue &value)
{
    const QString label = replyText(value).trimmed();
    // A label of more than 20 UTF-16 units is dropped whole, not cut, and queueLabel then builds
    // one from the group.
    return label.size() <= 20 ? label : QString();
}

// A queue reply never carries what opens a seat; one that does is not trusted at all.
void refuseSeatSecrets(const QJsonObject &queue)
{
    for (const char16_t *key :
         {u"pc_ip", u"pincode", u"session_key", u"sunshine_ports", u"control_socket_ticket"}) {
        // Presence alone is enough: a key with a null value is refused too.
        if (queue.contains(QStringView(key)))
            refuse(QString::fromUtf16(key));
    }
}

} // namespace

WaitQueueEntry parseWaitQueueEntry(const QJsonObject &reply, const QString &fallbackToken)
{
    // A missing or fractional value gives an empty optional, which also differs from 1 and is
    // refused.
    if (wholeNumber(reply.value(u"queue_schema"), 1, 1) != 1)
        refuse(u"queue_schema"_qs);
    const QJsonValue queueValue = reply.value(u"queue");
    if (!queueValue.isObject())
        refuse(u"queue"_qs);
    const QJsonObject queue = queueValue.toObject();
    // Checked before any field is read, so no entry is ever built from such a reply.
    refuseSeatSecrets(queue);

    WaitQueueEntry entry;
    entry.token = checkedToken(queue, fallbackToken);
    const auto status = queueStatusFromWireText(replyText(queue.value(u"status")).trimmed());
    if (!status)
        refuse(u"status"_qs);
    entry.status = *status;
    entry.position = checkedPosition(queue.value(u"position"));
    const auto revision =
        wholeNumber<qint64>(queue.value(u"revision"), 0, std::numeric_limits<qint64>::max());
    if (!revision)
        refuse(u"revision"_qs);
    entry.revision = *revision;
    const auto serverTime = optionalTime(queue.value(u"server_now"), u"server_now"_qs);
    if (!serverTime)
        refuse(u"server_now"_qs);
    entry.serverTime = *serverTime;
    entry.offerExpiry = optionalTime(queue.value(u"offer_expires_at"), u"offer_expires_at"_qs);
    // The same range that scheduleQueuePoll clamps to, so a delay read here passes through it
    // unchanged.
    const auto pollDelay = wholeNumber(queue.value(u"poll_after_sec"), 1, 300);
    if (!pollDelay)
        refuse(u"poll_after_sec"_qs);
    entry.pollDelaySeconds = *pollDelay;
    // An offer without an end could not be counted down: its remaining time would stay unknown and
    // the poll at expiry would never be sent.
    if (entry.isOffered() && !entry.offerExpiry)
        refuse(u"offer_expires_at"_qs);
    entry.group = checkedGroup(queue.value(u"group"));
    entry.groupLabel = checkedGroupLabel(queue.value(u"group_label"));
    return entry;
}

// The service's label wins; without one, group "B" gives "접속대기B".
QString queueLabel(const WaitQueueEntry &entry)
{
    if (!entry.groupLabel.isEmpty())
        return entry.groupLabel;
    return u"접속대기"_qs + entry.group;
}

std::optional<std::chrono::milliseconds>
offerTimeRemaining(const WaitQueueEntry *entry, const std::optional<QDateTime> &serverClock,
                   std::chrono::milliseconds elapsed)
{
    if (!entry || !entry->offerExpiry || !serverClock)
        return std::nullopt;
    // The service's clock is carried forward by the elapsed time. Noted at 12:00:00 with expiry at
    // 12:01:00, 20 seconds later it leaves 40000 ms.
    const qint64 now = serverClock->toMSecsSinceEpoch() + elapsed.count();
    const qint64 left = entry->offerExpiry->toMSecsSinceEpoch() - now;
    // Held at 0 once the offer has run out; onOfferTick relies on exactly 0 to ask the service.
    return std::chrono::milliseconds(std::max<qint64>(left, 0));
}

} // namespace kavnir
