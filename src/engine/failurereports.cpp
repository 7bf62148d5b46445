/*
 * Builds two kinds of failure report from a seat session, posts them with postSessionOp and turns
 * the service's JSON answer into a small result. The field builders also write to the session:
 * they keep one event key per failure in its maps, so a repeated report carries the key of the
 * first. Both send coroutines check the code first, then build, post and read. No reply, or a
 * std::exception on the way, ends in the same empty or false result as a refused code, so callers
 * can't tell these cases apart.
 */
#include "engine/failurereports.h"

#include "common/jsonfields.h"
#include "common/logcategories.h"
#include "common/randomkeys.h"
#include "engine/supportcodetaxonomy.h"
#include "service/servicetransport.h"
#include "service/sessionoperations.h"

#include <QJsonValue>

#include <exception>

namespace kavnir {

namespace {

// The limits count UTF-16 units, not bytes: 4000 Hangul syllables take about 12000 bytes in UTF-8.
constexpr qsizetype categoryLimit = 66;
constexpr qsizetype detailLimit = 4000;
constexpr qsizetype sessionLogLimit = 12000;

// A key that is set but empty counts as none. Code that dereferences session.sessionKey must have
// had true from here first.
bool hasSessionKey(const ServiceSession &session)
{
    return session.sessionKey && !session.sessionKey->isEmpty();
}

template<typename Key>
QString reportKey(QMap<Key, QString> &keys, const Key &key)
{
    // The lookup has to come first, because QMap::insert would replace a stored key and the
    // repeated report would look like a new one.
    auto found = keys.find(key);
    if (found == keys.end()) {
        found = keys.insert(key, newEventKey());
    }
    return *found;
}

// Takes a count sent as a JSON number or as text: " 3 " gives 3, while "3.5", an empty string, a
// bool, null or a missing field gives none.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        return jsonInteger<qint64>(value);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional(number) : std::nullopt;
    }
    return std::nullopt;
}

QString reportCategory(const QString &category)
{
    const QString trimmed = category.trimmed();
    return trimmed.isEmpty() ? u"CONNECT_ERROR"_qs : trimmed;
}

std::chrono::milliseconds timeoutOf(const QString &op)
{
    // Both callers evaluate this inside their try block, so a std::exception thrown here ends as
    // an unsent report.
    return sessionOperationPolicy(op).value().timeout;
}

} // namespace

// Keeps the start of a long text and drops its end. The limit must be at least 1, since the unit
// at limit - 1 is read once the text is longer.
QString boundedReportText(const QString &text, qsizetype limit)
{
    QString cleaned = text;
    // NULs go before the trim; a leading NUL would otherwise shield the spaces behind it.
    cleaned.remove(QChar(u'\0'));
    cleaned = cleaned.trimmed();
    if (cleaned.size() <= limit) {
        return cleaned;
    }
    // With limit 4000 and a high surrogate at index 3999, its low half would be cut off, so only
    // 3999 units are kept.
    const qsizetype cut = cleaned.at(limit - 1).isHighSurrogate() ? limit - 1 : limit;
    return cleaned.left(cut);
}

FormFields failureReportFields(ServiceSession &session, const QString &detail,
                               const QString &failureType, int legacyCode)
{
    return FormFields{{u"op"_qs, u"failure_report"_qs},
                      {u"session_key"_qs, session.sessionKey.value_or(QString())},
                      {u"event_key"_qs, reportKey(session.failureReportKeys, legacyCode)},
                      {u"support_code"_qs, QString::number(legacyCode)},
                      {u"failure_type"_qs, failureType},
                      {u"detail"_qs, detail}};
}

FailureReportResult readFailureReportReply(const QJsonObject &reply)
{
    FailureReportResult result;
    // Only a JSON true counts; 1, "true" or a missing field reads as false.
    result.ok = reply.value(u"ok"_qs) == QJsonValue(true);
    // A readable consecutive_count wins even when it is 0; daily_count is used only when the first
    // is missing or unreadable, and 0 when both are.
    result.count = wholeNumber(reply.value(u"consecutive_count"_qs))
                       .value_or(wholeNumber(reply.value(u"daily_count"_qs)).value_or(0));
    result.quarantined = reply.value(u"quarantined"_qs) == QJsonValue(true);
    return result;
}

QCoro::Task<FailureReportResult> sendFailureReport(std::shared_ptr<ServiceSession> session,
                                                   QString detail, QString failureType,
                                                   int legacyCode)
{
    if (!hasSessionKey(*session) || (legacyCode != 4001 && legacyCode != 4002)) {
        co_return FailureReportResult{};
    }
    try {
        // The key is stored in the session before the post, so it outlives a failed delivery and
        // the next attempt sends it again.
        FormFields fields = failureReportFields(*session, detail, failureType, legacyCode);
        const TransportResult result =
            co_await postSessionOp(session, std::move(fields), timeoutOf(u"failure_report"_qs));
        if (result.isReply()) {
            co_return readFailureReportReply(result.reply());
        }
        qCDebug(lcEngine) << "failure report not delivered:" << result.failure().message;
    } catch (const std::exception &error) {
        qCWarning(lcEngine) << "failure report not sent:" << error.what();
    }
    co_return FailureReportResult{};
}

// Upper-casing makes "video" and "VIDEO" one failure. The detail text counts only through the
// codes and reason it was classified to, so other changes in its wording keep the same event key.
QString connectionErrorSignature(const SupportCodeInfo &info, const QString &category, int gameMode)
{
    return QString::number(info.supportCode) + u'|' + QString::number(info.legacyCode) + u'|' +
           category.toUpper() + u'|' + info.reasonCode + u'|' + QString::number(gameMode);
}

FormFields connectionErrorFields(ServiceSession &session, const QString &detail,
                                 const QString &category, const QString &sessionLog, int legacyCode)
{
    const SupportCodeInfo info = classifySupportCode(detail, legacyCode, session.gameMode);
    const QString trimmedCategory = reportCategory(category);
    const QString key =
        reportKey(session.connectionErrorKeys,
                  connectionErrorSignature(info, trimmedCategory, session.gameMode));
    const bool withKey = hasSessionKey(session);
    // The op must stay the first field, because reportConnectionError reads it from there to
    // choose the timeout.
    FormFields fields{{u"op"_qs, withKey ? u"connection_error"_qs : u"connection_error_login"_qs}};
    if (withKey) {
        fields.append({u"session_key"_qs, *session.sessionKey});
    }
    fields.append({u"event_key"_qs, key});
    fields.append({u"support_code"_qs, QString::number(legacyCode)});
    fields.append(supportCodeFields(info));
    // The category is shortened only here; the signature above was built from its full trimmed
    // form.
    fields.append({u"error_category"_qs, boundedReportText(trimmedCategory, categoryLimit)});
    fields.append({u"error_detail"_qs, boundedReportText(detail, detailLimit)});
    fields.append({u"session_log"_qs, boundedReportText(sessionLog, sessionLogLimit)});
    fields.append({u"selected_game_mode"_qs, QString::number(session.gameMode)});
    return fields;
}

// A duplicate counts as recorded, since the service then already holds the report, but either flag
// needs ok to be true as well.
bool connectionErrorRecorded(const QJsonObject &reply)
{
    return reply.value(u"ok"_qs) == QJsonValue(true) &&
           (reply.value(u"recorded"_qs) == QJsonValue(true) ||
            reply.value(u"duplicate"_qs) == QJsonValue(true));
}

QCoro::Task<bool> reportConnectionError(std::shared_ptr<ServiceSession> session, QString detail,
                                        QString category, QString sessionLog, int legacyCode)
{
    if (legacyCode < 4000 || legacyCode > 4999) {
        co_return false;
    }
    try {
        FormFields fields =
            connectionErrorFields(*session, detail, category, sessionLog, legacyCode);
        // Copied out before the call below moves the fields away; the order in which call
        // arguments are evaluated is not fixed.
        const QString op = fields.constFirst().second;
        const TransportResult result =
            co_await postSessionOp(session, std::move(fields), timeoutOf(op));
        if (result.isReply()) {
            co_return connectionErrorRecorded(result.reply());
        }
        qCDebug(lcEngine) << "connection error report not delivered:" << result.failure().message;
    } catch (const std::exception &error) {
        qCWarning(lcEngine) << "connection error report not sent:" << error.what();
    }
    co_return false;
}

} // namespace kavnir
