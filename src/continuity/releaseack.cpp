/*
 * Posts one release acknowledgement for a hand-over command and reduces the answer to a yes or no.
 * A missing session key, a failed transport and a refusing reply all give false, so the caller
 * cannot tell them apart.
 */
#include "continuity/releaseack.h"

#include "service/servicetransport.h"
#include "service/sessionoperations.h"

namespace kavnir {

namespace {

bool isTrue(const QJsonObject &reply, const QString &key)
{
    // The text "true" or the number 1 does not count, only a JSON boolean.
    return reply.value(key).isBool() && reply.value(key).toBool();
}

QString codeOf(const QJsonObject &reply)
{
    // "detail_code" is consulted only when "code" is blank, and upper-casing makes the later
    // comparison ignore letter case.
    QString code = reply.value(u"code").toString().trimmed();
    if (code.isEmpty())
        code = reply.value(u"detail_code").toString().trimmed();
    return code.toUpper();
}

} // namespace

bool releaseAckConfirmed(const std::optional<QJsonObject> &reply, bool applied)
{
    if (!reply || !isTrue(*reply, u"ok"_qs))
        return false;
    if (isTrue(*reply, u"acknowledged"_qs))
        return true;
    // With "ok" true and code "session_owner_changed", an applied release is confirmed but a
    // failed one is not.
    return applied && (isTrue(*reply, u"moved"_qs) || codeOf(*reply) == u"SESSION_OWNER_CHANGED");
}

QCoro::Task<bool> sendReleaseAck(std::shared_ptr<ServiceSession> session, QString commandId,
                                 QString handoffId, qint64 ownerGeneration, bool applied)
{
    if (!session->sessionKey || session->sessionKey->isEmpty())
        co_return false;
    const QString op = u"handoff_release_ack"_qs;
    FormFields fields{{u"op"_qs, op},
                      {u"session_key"_qs, *session->sessionKey},
                      {u"handoff_id"_qs, handoffId},
                      {u"command_id"_qs, commandId},
                      {u"handoff_owner_generation"_qs, QString::number(ownerGeneration)},
                      {u"ack_state"_qs, applied ? u"applied"_qs : u"failed"_qs}};
    QCoro::Task<TransportResult> request =
        postSessionOp(session, fields, sessionOperationPolicy(op)->timeout);
    const TransportResult result = co_await std::move(request);
    if (!result.isReply())
        co_return false;
    co_return releaseAckConfirmed(result.reply(), applied);
}

} // namespace kavnir
