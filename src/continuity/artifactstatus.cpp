/*
 * Turns a record's read status into text by joining the enum's name to the status name. Three
 * overloads share one template, which works because their enums use the same three enumerators.
 */
#include "continuity/artifactstatus.h"

namespace kavnir {

namespace {
template<typename Status>
QString statusText(const QString &enumName, Status status)
{
    switch (status) {
    case Status::absent:
        return enumName + u".absent"_qs;
    case Status::valid:
        return enumName + u".valid"_qs;
    case Status::unreadable:
        break;
    }
    // Also catches a value outside the enum, which then reads as unreadable.
    return enumName + u".unreadable"_qs;
}
} // namespace

QString artifactStatusText(ParkedSessionArtifactStatus status)
{
    return statusText(u"ParkedSessionArtifactStatus"_qs, status);
}

QString artifactStatusText(PendingWaitQueueClaimArtifactStatus status)
{
    return statusText(u"PendingWaitQueueClaimArtifactStatus"_qs, status);
}

QString artifactStatusText(PendingSessionHandoffArtifactStatus status)
{
    return statusText(u"PendingSessionHandoffArtifactStatus"_qs, status);
}

} // namespace kavnir
