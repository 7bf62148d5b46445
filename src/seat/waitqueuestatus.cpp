/*
 * Translates queue statuses to and from text and tells live, offered and ended ones apart. One
 * table holds both texts of each status: lookups by status index it with the enum's value, while
 * the lookup by wire text scans it. The table and the test for ended statuses both rely on the
 * order of the enum.
 */
#include "seat/waitqueuestatus.h"

#include <array>

namespace kavnir {

namespace {

struct StatusTexts
{
    WaitQueueStatus status;
    const char16_t *wire;
    const char16_t *name;
};

// Rows stand in enum order, since textsOf uses the status as index: offered is 3 and must be the
// fourth row. A new status needs its row at the matching place and a larger array size.
constexpr std::array<StatusTexts, 11> statusTexts{{
    {WaitQueueStatus::waiting, u"waiting", u"waiting"},
    {WaitQueueStatus::processing, u"processing", u"processing"},
    {WaitQueueStatus::notifying, u"notifying", u"notifying"},
    {WaitQueueStatus::offered, u"offered", u"offered"},
    {WaitQueueStatus::offeredUnknown, u"offered_unknown", u"offeredUnknown"},
    {WaitQueueStatus::claimed, u"claimed", u"claimed"},
    {WaitQueueStatus::cancelled, u"cancelled", u"cancelled"},
    {WaitQueueStatus::expired, u"expired", u"expired"},
    {WaitQueueStatus::invalid, u"invalid", u"invalid"},
    {WaitQueueStatus::seatLost, u"seat_lost", u"seatLost"},
    {WaitQueueStatus::cancelledSystemOff, u"cancelled_system_off", u"cancelledSystemOff"},
}};

const StatusTexts &textsOf(WaitQueueStatus status)
{
    return statusTexts.at(std::size_t(status));
}

} // namespace

QString queueStatusWireText(WaitQueueStatus status)
{
    return QString::fromUtf16(textsOf(status).wire);
}

std::optional<WaitQueueStatus> queueStatusFromWireText(const QString &text)
{
    for (const StatusTexts &texts : statusTexts) {
        if (text == QStringView(texts.wire))
            return texts.status;
    }
    return std::nullopt;
}

QString queueStatusName(WaitQueueStatus status)
{
    return QString::fromUtf16(textsOf(status).name);
}

bool isTerminalQueueStatus(WaitQueueStatus status)
{
    // claimed is 5, so 5 to 10 are ended and offeredUnknown, 4, is still live. A new live status
    // must come before claimed.
    return int(status) >= int(WaitQueueStatus::claimed);
}

bool isOfferedQueueStatus(WaitQueueStatus status)
{
    return status == WaitQueueStatus::offered || status == WaitQueueStatus::offeredUnknown;
}

} // namespace kavnir
