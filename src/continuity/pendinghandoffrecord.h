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

// A take-over of a seat from another computer that this computer has asked for and
// not yet settled. It is saved before every request it names, so a crash or a lost
// answer repeats the very same request instead of starting a second take-over. The
// tokens and keys are secrets: they never reach a log or a screen.
struct PendingHandoffRecord
{
    QString userId;
    QString dealerCode;
    QString deviceId;
    QString resumeToken;
    QString ownerToken;
    QString beginRequestKey;
    QString verifyRequestKey;
    QString requestId;   // the service's handoff id in lower case; empty until begun
    QDateTime expiresAt; // UTC

    friend bool operator==(const PendingHandoffRecord &, const PendingHandoffRecord &) = default;
};

using HandoffArtifactRead = ArtifactRead<PendingSessionHandoffArtifactStatus, PendingHandoffRecord>;

bool isHandoffRecordValid(const PendingHandoffRecord &record);

// The record as its file holds it, keys in their fixed order.
OrderedJsonObject handoffRecordJson(const PendingHandoffRecord &record);

// The record, or none when any rule of the file format is broken.
std::optional<PendingHandoffRecord> parseHandoffRecord(const QJsonObject &object);

// `pending_session_handoff.dpapi` as absent, valid or unreadable; never throws.
HandoffArtifactRead readHandoffArtifact(const RecoveryStore &store);

// Returns once the file holds the record. Throws InvalidArgumentError on the argument
// "handoff" for a record that breaks a rule (nothing is written), and the store's own
// failures otherwise; the old file then stays.
void saveHandoffRecord(const RecoveryStore &store, const PendingHandoffRecord &record);

// True when this computer's device id is well formed and the one the record was made on.
bool handoffDeviceMatches(const QString &deviceId, const PendingHandoffRecord &record);

} // namespace kavnir
