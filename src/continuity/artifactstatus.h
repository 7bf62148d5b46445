#pragma once

#include <QString>

namespace kavnir {

// How a recovery record file stands on disk. The three share one shape; each names
// its own record so that a status of one record is never taken for another's.
enum class ParkedSessionArtifactStatus
{
    absent,
    valid,
    unreadable
};
enum class PendingWaitQueueClaimArtifactStatus
{
    absent,
    valid,
    unreadable
};
enum class PendingSessionHandoffArtifactStatus
{
    absent,
    valid,
    unreadable
};

// "ParkedSessionArtifactStatus.valid" and the like.
QString artifactStatusText(ParkedSessionArtifactStatus status);
QString artifactStatusText(PendingWaitQueueClaimArtifactStatus status);
QString artifactStatusText(PendingSessionHandoffArtifactStatus status);

} // namespace kavnir
