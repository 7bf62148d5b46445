/*
 * Turns a session marked for exit into a JSON record, keeps one such record at a single path in
 * the recovery store, and rebuilds a session from it that can send the same end again. Storing and
 * deleting both read the present record first and compare keys, so one intent cannot replace or
 * remove another's. The session must have been through enterExitIntentMode before it is written,
 * since that fixes the event key, kind and time copied here. Rebuilding checks more than reading
 * does.
 */
#include "continuity/exitintentrecord.h"

#include "common/jsonfields.h"
#include "common/launchererror.h"
#include "continuity/exitintentmode.h"

#include <QFileInfo>

namespace kavnir {

namespace {

const QString dealerCode = u"kavnir"_qs;

bool isVersionOne(const QJsonObject &record)
{
    return jsonInteger<int>(record.value(u"v"_qs)) == 1;
}

// Text made only of spaces counts as missing.
bool hasTexts(const QJsonObject &record, std::initializer_list<QString> keys)
{
    for (const QString &key : keys) {
        if (exactJsonText(record.value(key)).trimmed().isEmpty())
            return false;
    }
    return true;
}

// User, kind, detail and time are not compared, so a record with the same three keys may be
// overwritten even when those differ. With session S1 stored under event E1, a record for S1 with
// E2 is another intent.
bool sameIntent(const QJsonObject &stored, const OrderedJsonObject &record)
{
    for (const QString &key : {u"session_key"_qs, u"event_key"_qs, u"dealer_code"_qs}) {
        if (exactJsonText(stored.value(key)) != exactJsonText(record.value(key)))
            return false;
    }
    return true;
}

[[noreturn]] void failRecordForm()
{
    throw FormatError(u"종료① 복구 정보 형식 오류"_qs);
}

// A stored number must fit its field exactly: the rebuilt session resends it as stored.
template<typename Integer>
Integer wholeNumberOr(const QJsonValue &value, Integer missing)
{
    // Only an absent or null value takes the default. One that is present but does not convert to
    // Integer throws, so a damaged number is not quietly resent as 0.
    if (value.isUndefined() || value.isNull())
        return missing;
    const std::optional<Integer> number = jsonInteger<Integer>(value);
    if (!number)
        failRecordForm();
    return *number;
}

QString textOr(const QJsonValue &value, const QString &missing)
{
    return value.isUndefined() || value.isNull() ? missing : exactJsonText(value);
}

} // namespace

OrderedJsonObject exitIntentToJson(const ServiceSession &session)
{
    OrderedJsonObject record;
    // Both keys have to be set by now: an unset one is written as empty text, which
    // readExitIntentArtifact rejects as incomplete.
    record.insert(u"v"_qs, 1)
        .insert(u"dealer_code"_qs, dealerCode)
        .insert(u"user_id"_qs, session.memberId)
        .insert(u"session_key"_qs, session.sessionKey.value_or(QString()))
        .insert(u"event_key"_qs, session.exitEventKey.value_or(QString()))
        .insert(u"device_id"_qs, session.deviceId)
        .insert(u"owner_token"_qs, session.ownerToken)
        .insert(u"owner_generation"_qs, session.ownerGeneration)
        .insert(u"intent_at"_qs, session.exitIntentTime)
        .insert(u"kind"_qs, session.exitKind.value_or(QString()))
        .insert(u"exit_code"_qs, session.exitCode)
        .insert(u"detail"_qs, session.exitDetail);
    return record;
}

void storeExitIntent(const RecoveryStore &store, const OrderedJsonObject &record)
{
    const std::optional<QJsonObject> stored = readExitIntentArtifact(store);
    if (stored && !sameIntent(*stored, record))
        throw StateError(u"이전 종료① 요청을 덮어쓸 수 없습니다."_qs);
    store.writeProtectedArtifact(store.exitIntentArtifactPath(), record);
}

std::optional<QJsonObject> readExitIntentArtifact(const RecoveryStore &store)
{
    const QString path = store.exitIntentArtifactPath();
    const ProtectedJsonRead read = store.readProtectedArtifact(path);
    if (read.status == ProtectedJsonRead::Status::absent)
        return std::nullopt;
    // Removed between the existence check and the read: as good as never there.
    if (read.status == ProtectedJsonRead::Status::unreadable && !QFileInfo::exists(path))
        return std::nullopt;
    // A file that exists but cannot be read ends here too, not as "none", so callers do not take
    // the place for free. The dealer code only has to be non-empty at this point; its value is
    // compared in buildExitIntentSession.
    if (read.status != ProtectedJsonRead::Status::valid || !isVersionOne(read.object) ||
        !hasTexts(read.object, {u"dealer_code"_qs, u"user_id"_qs, u"session_key"_qs,
                                u"event_key"_qs, u"intent_at"_qs}))
        throw FormatError(u"저장된 종료① 요청을 확인할 수 없습니다."_qs);
    return read.object;
}

void deleteExitIntentArtifact(const RecoveryStore &store, const QString &sessionKey,
                              const QString &eventKey)
{
    const std::optional<QJsonObject> stored = readExitIntentArtifact(store);
    // With nothing stored there is nothing to do, so a repeated delete succeeds.
    if (!stored)
        return;
    if (exactJsonText(stored->value(u"session_key"_qs)) != sessionKey ||
        exactJsonText(stored->value(u"event_key"_qs)) != eventKey)
        throw StateError(u"다른 세션의 종료① 요청을 지울 수 없습니다."_qs);
    store.deleteFileIfExists(store.exitIntentArtifactPath());
}

bool isRecordOfIntent(const QJsonObject &record, const ServiceSession &session)
{
    // The optionals are tested before they are dereferenced; a session lacking either key matches
    // no record.
    return session.sessionKey && session.exitEventKey &&
           exactJsonText(record.value(u"session_key"_qs)) == *session.sessionKey &&
           exactJsonText(record.value(u"event_key"_qs)) == *session.exitEventKey;
}

ServiceSession buildExitIntentSession(const QJsonObject &record)
{
    if (!isVersionOne(record) || record.value(u"dealer_code"_qs).toString() != dealerCode ||
        !hasTexts(record, {u"user_id"_qs, u"session_key"_qs, u"event_key"_qs, u"intent_at"_qs}))
        failRecordForm();
    ServiceSession session = restoreServiceSession(
        exactJsonText(record.value(u"user_id"_qs)), QString(),
        exactJsonText(record.value(u"session_key"_qs)), textOr(record.value(u"device_id"_qs), {}),
        wholeNumberOr<qint64>(record.value(u"owner_generation"_qs), 0),
        textOr(record.value(u"owner_token"_qs), {}));
    const QString kind = textOr(record.value(u"kind"_qs), u"normal"_qs);
    // This accepts more kinds than a fresh marking does, because an end that went out unconfirmed
    // keeps its own kind. A stored "connect_cancel" passes here, and enterExitIntentMode does not
    // refuse it since the event key is already set below.
    if (!isEndKind(kind))
        throw InvalidArgumentError(u"kind"_qs, u"프로그램 종료① 종류 오류"_qs);
    // The stored end as it went out: the marking keeps it.
    session.exitEventKey = exactJsonText(record.value(u"event_key"_qs));
    session.exitKind = kind;
    session.exitCode = wholeNumberOr<int>(record.value(u"exit_code"_qs), 0);
    session.exitDetail = textOr(record.value(u"detail"_qs), {});
    // Has to come after the event key is set. Without a key the marking would create a new one,
    // and the service could not match the resend to the end it may already have recorded.
    enterExitIntentMode(session, session.exitDetail, session.exitCode, kind);
    // The marking has just set the time to now, so the stored one is put back. For an intent of
    // 10:00 rebuilt at 10:07, the retry delay is then still worked out from 10:00.
    session.exitIntentTime = exactJsonText(record.value(u"intent_at"_qs));
    return session;
}

} // namespace kavnir
