#include "continuity/pendinghandoffrecord.h"

#include "common/isodatetime.h"
#include "common/launchererror.h"
#include "continuity/recoverystore.h"

#include <QRegularExpression>
#include <QVariant>

#include <cmath>

namespace kavnir {

namespace {

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

QString textOf(const QJsonValue &value)
{
    return value.toVariant().toString();
}

bool isVersionOne(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == 1.0;
}

} // namespace

bool isHandoffRecordValid(const PendingHandoffRecord &record)
{
    return !record.userId.trimmed().isEmpty() && record.userId.size() <= 128 &&
           matches(u"^[A-Za-z0-9_-]{1,64}$"_qs, record.dealerCode) &&
           isValidDeviceId(record.deviceId) &&
           matches(u"^[0-9a-fA-F]{64}$"_qs, record.resumeToken) &&
           matches(u"^[0-9a-fA-F]{64}$"_qs, record.ownerToken) &&
           matches(u"^[A-Za-z0-9_-]{24,128}$"_qs, record.beginRequestKey) &&
           matches(u"^[A-Za-z0-9_-]{24,128}$"_qs, record.verifyRequestKey) &&
           (record.requestId.isEmpty() || matches(u"^[0-9a-fA-F-]{36}$"_qs, record.requestId)) &&
           record.expiresAt.isValid();
}

OrderedJsonObject handoffRecordJson(const PendingHandoffRecord &record)
{
    OrderedJsonObject object;
    object.insert(u"v"_qs, 1)
        .insert(u"user_id"_qs, record.userId)
        .insert(u"dealer_code"_qs, record.dealerCode)
        .insert(u"device_id"_qs, record.deviceId)
        .insert(u"resume_token"_qs, record.resumeToken)
        .insert(u"owner_token"_qs, record.ownerToken)
        .insert(u"begin_request_key"_qs, record.beginRequestKey)
        .insert(u"verify_request_key"_qs, record.verifyRequestKey)
        .insert(u"request_id"_qs, record.requestId)
        .insert(u"expires_at"_qs, formatIsoUtcMillis(record.expiresAt));
    return object;
}

std::optional<PendingHandoffRecord> parseHandoffRecord(const QJsonObject &object)
{
    if (!isVersionOne(object.value(u"v")))
        return std::nullopt;
    const auto expiresAt = parseIsoDateTime(textOf(object.value(u"expires_at")));
    if (!expiresAt)
        return std::nullopt;
    PendingHandoffRecord record;
    record.userId = textOf(object.value(u"user_id"));
    record.dealerCode = textOf(object.value(u"dealer_code"));
    record.deviceId = textOf(object.value(u"device_id"));
    record.resumeToken = textOf(object.value(u"resume_token"));
    record.ownerToken = textOf(object.value(u"owner_token"));
    record.beginRequestKey = textOf(object.value(u"begin_request_key"));
    record.verifyRequestKey = textOf(object.value(u"verify_request_key"));
    record.requestId = textOf(object.value(u"request_id"));
    record.expiresAt = *expiresAt;
    if (!isHandoffRecordValid(record))
        return std::nullopt;
    return record;
}

HandoffArtifactRead readHandoffArtifact(const RecoveryStore &store)
{
    return store.readRecordArtifact<PendingSessionHandoffArtifactStatus, PendingHandoffRecord>(
        store.handoffArtifactPath(), &parseHandoffRecord);
}

void saveHandoffRecord(const RecoveryStore &store, const PendingHandoffRecord &record)
{
    if (!isHandoffRecordValid(record))
        throw InvalidArgumentError(u"handoff"_qs, u"handoff shape is invalid"_qs);
    store.writeProtectedArtifact(store.handoffArtifactPath(), handoffRecordJson(record));
}

bool handoffDeviceMatches(const QString &deviceId, const PendingHandoffRecord &record)
{
    return isValidDeviceId(deviceId) && deviceId == record.deviceId;
}

} // namespace kavnir
