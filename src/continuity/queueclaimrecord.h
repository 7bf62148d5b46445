#pragma once

#include "common/orderedjson.h"
#include "continuity/artifactread.h"
#include "continuity/artifactstatus.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace kavnir {

class RecoveryStore;

// A claim of an offered wait-queue seat whose answer this computer has not yet seen.
// It names the start request by its key, so that the very same request can be sent
// again after a crash and the service answers for the same claim.
struct QueueClaimRecord
{
    QString userId;
    QString dealerCode;
    QString queueToken;
    QString startRequestKey;
    QString queueStatus; // the entry's wire text: "offered" or "offered_unknown"
    qint64 queueRevision = 0;
    QDateTime serverTime;  // UTC
    QDateTime offerExpiry; // UTC
    int pollDelaySeconds = 1;
    QDateTime createdAt; // UTC

    friend bool operator==(const QueueClaimRecord &, const QueueClaimRecord &) = default;
};

using QueueClaimArtifactRead = ArtifactRead<PendingWaitQueueClaimArtifactStatus, QueueClaimRecord>;

// The record as its file holds it, keys in their fixed order.
OrderedJsonObject queueClaimRecordJson(const QueueClaimRecord &record);

// The record, or none when any rule of the file format is broken.
std::optional<QueueClaimRecord> parseQueueClaimRecord(const QJsonObject &object);

// `pending_wait_queue_claim.dpapi` as absent, valid or unreadable; never throws.
QueueClaimArtifactRead readQueueClaimArtifact(const RecoveryStore &store);

// Returns once the file holds the record; throws otherwise, leaving the old file.
void writeQueueClaimArtifact(const RecoveryStore &store, const QueueClaimRecord &record);

} // namespace kavnir
