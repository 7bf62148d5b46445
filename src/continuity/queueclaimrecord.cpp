#include "continuity/queueclaimrecord.h"

#include "common/isodatetime.h"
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

std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15)
        return std::nullopt;
    return qint64(number);
}

std::optional<QDateTime> timeOf(const QJsonValue &value)
{
    return parseIsoDateTime(textOf(value));
}

bool hasValidTexts(const QueueClaimRecord &record)
{
    return !record.userId.trimmed().isEmpty() && record.userId.size() <= 128 &&
           matches(u"^[A-Za-z0-9_-]{1,64}$"_qs, record.dealerCode) &&
           matches(u"^[A-Za-z0-9_-]{16,256}$"_qs, record.queueToken) &&
           matches(u"^[A-Za-z0-9_-]{24,128}$"_qs, record.startRequestKey) &&
           (record.queueStatus == u"offered" || record.queueStatus == u"offered_unknown");
}

} // namespace

OrderedJsonObject queueClaimRecordJson(const QueueClaimRecord &record)
{
    OrderedJsonObject object;
    object.insert(u"v"_qs, 1)
        .insert(u"user_id"_qs, record.userId)
        .insert(u"dealer_code"_qs, record.dealerCode)
        .insert(u"queue_token"_qs, record.queueToken)
        .insert(u"start_request_key"_qs, record.startRequestKey)
        .insert(u"queue_status"_qs, record.queueStatus)
        .insert(u"queue_revision"_qs, record.queueRevision)
        .insert(u"server_now"_qs, formatIsoUtcMillis(record.serverTime))
        .insert(u"offer_expires_at"_qs, formatIsoUtcMillis(record.offerExpiry))
        .insert(u"poll_after_sec"_qs, record.pollDelaySeconds)
        .insert(u"created_at"_qs, formatIsoUtcMillis(record.createdAt));
    return object;
}

std::optional<QueueClaimRecord> parseQueueClaimRecord(const QJsonObject &object)
{
    if (wholeNumber(object.value(u"v")) != 1)
        return std::nullopt;
    const auto serverTime = timeOf(object.value(u"server_now"));
    const auto offerExpiry = timeOf(object.value(u"offer_expires_at"));
    const auto createdAt = timeOf(object.value(u"created_at"));
    const auto revision = wholeNumber(object.value(u"queue_revision"));
    const auto pollDelay = wholeNumber(object.value(u"poll_after_sec"));
    if (!serverTime || !offerExpiry || !createdAt || !revision || !pollDelay)
        return std::nullopt;

    QueueClaimRecord record;
    record.userId = textOf(object.value(u"user_id"));
    record.dealerCode = textOf(object.value(u"dealer_code"));
    record.queueToken = textOf(object.value(u"queue_token"));
    record.startRequestKey = textOf(object.value(u"start_request_key"));
    record.queueStatus = textOf(object.value(u"queue_status"));
    record.queueRevision = *revision;
    record.serverTime = *serverTime;
    record.offerExpiry = *offerExpiry;
    record.pollDelaySeconds = int(*pollDelay);
    record.createdAt = *createdAt;
    if (!hasValidTexts(record) || *revision < 0 || *pollDelay < 1 || *pollDelay > 300)
        return std::nullopt;
    return record;
}

QueueClaimArtifactRead readQueueClaimArtifact(const RecoveryStore &store)
{
    return store.readRecordArtifact<PendingWaitQueueClaimArtifactStatus, QueueClaimRecord>(
        store.queueClaimArtifactPath(), &parseQueueClaimRecord);
}

void writeQueueClaimArtifact(const RecoveryStore &store, const QueueClaimRecord &record)
{
    store.writeProtectedArtifact(store.queueClaimArtifactPath(), queueClaimRecordJson(record));
}

} // namespace kavnir
