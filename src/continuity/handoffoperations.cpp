/*
 * Sends the four hand-over requests and turns their replies into typed results. Each sender builds
 * its form fields, posts them with the timeout of its operation and passes the outcome to a
 * reader. A transport outcome without a reply becomes an ordinary result with the code NET_FAIL,
 * so a caller handles a lost connection like a refusal by the service. The code and state tests
 * sort those results into the cases a flow has to tell apart.
 */
#include "continuity/handoffoperations.h"

#include "common/anchoredpattern.h"
#include "common/jsonfields.h"
#include "common/servertimestamp.h"
#include "continuity/recoverystore.h"
#include "service/servicetransport.h"
#include "service/sessionoperations.h"

#include <QStringList>

namespace kavnir {

namespace {

// Numbers and booleans are accepted as text too, so a code sent as 12 reads as "12". A missing
// key, null, an array or an object gives an empty text.
QString textOf(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return {};
}

// Strict on purpose of type: only a JSON true counts, while 1 or the text "true" reads as false.
bool isTrue(const QJsonObject &reply, const QString &key)
{
    return reply.value(key).isBool() && reply.value(key).toBool();
}

// A missing or malformed time must not spoil the rest of the reply, so a parse failure becomes no
// expiry.
std::optional<QDateTime> expiryOf(const QJsonObject &reply)
{
    try {
        return parseServerTimestamp(reply.value(u"expires_at").toVariant());
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

// 0, which proves no ownership, for anything that is not a number a generation can hold.
qint64 ownerGenerationOf(const QJsonObject &reply)
{
    return jsonWholePart<qint64>(reply.value(u"client_owner_generation")).value_or(0);
}

// The policy is dereferenced directly, so the operation must be one that has a policy entry.
std::chrono::milliseconds timeoutOf(const QString &op)
{
    return sessionOperationPolicy(op)->timeout;
}

std::optional<QJsonObject> replyOf(const TransportResult &result)
{
    if (!result.isReply())
        return std::nullopt;
    return result.reply();
}

} // namespace

// Lets codes be compared whatever their case or outer spaces: " otp_expired " becomes
// "OTP_EXPIRED".
QString normalizeHandoffCode(const QString &code)
{
    return code.trimmed().toUpper();
}

// NO_ACTIVE_SESSION and SESSION_ENDED are also terminal codes, so a caller that uses both tests
// gets a yes from each, and the order of its tests decides which case wins.
bool isNoTransferableHandoffCode(const QString &code)
{
    static const QStringList codes{u"NO_ACTIVE_SESSION"_qs, u"SESSION_ENDED"_qs,
                                   u"HANDOFF_NOT_AVAILABLE"_qs, u"NO_TRANSFERABLE_SESSION"_qs};
    return codes.contains(normalizeHandoffCode(code));
}

// NET_FAIL is not listed, so a lost connection does not count as the end of a hand-over.
bool isTerminalHandoffCode(const QString &code)
{
    static const QStringList codes{
        u"HANDOFF_NOT_FOUND"_qs,     u"HANDOFF_NOT_VERIFIABLE"_qs,  u"OTP_EXPIRED"_qs,
        u"OTP_ATTEMPTS_EXCEEDED"_qs, u"OTP_DELIVERY_FAILED"_qs,     u"NO_ACTIVE_SESSION"_qs,
        u"SESSION_ENDED"_qs,         u"SESSION_OWNERSHIP_MOVED"_qs, u"MEMBER_UNAVAILABLE"_qs};
    return codes.contains(normalizeHandoffCode(code));
}

bool isUnsupportedHandoffCode(const QString &code)
{
    const QString normalized = normalizeHandoffCode(code);
    return normalized == u"HANDOFF_DISABLED" || normalized == u"UNSUPPORTED_OP";
}

// States are compared exactly as received, without the trimming and upper-casing that codes get;
// "Expired" would not match.
bool isTerminalHandoffState(const QString &state)
{
    static const QStringList states{u"expired"_qs, u"failed"_qs, u"canceled"_qs, u"locked"_qs,
                                    u"release_failed"_qs};
    return states.contains(state);
}

bool isCodeWaitingHandoffState(const QString &state)
{
    return state == u"otp_sent" || state == u"sent_unknown";
}

// Checks the length and the characters, not where the hyphens stand: 36 hex digits without a
// single hyphen fit as well.
bool isHandoffIdShape(const QString &handoffId)
{
    static const AnchoredPattern shape(u"[0-9a-fA-F-]{36}"_qs);
    return shape.matches(handoffId);
}

HandoffProbeResult readHandoffProbeReply(const std::optional<QJsonObject> &reply)
{
    if (!reply) {
        return {false, u"NET_FAIL"_qs, u"사용 중인 원격 PC를 확인하지 못했습니다."_qs, {}, {}, {}};
    }
    // The first field needs both flags. A reply that is ok but not available therefore reads as
    // false, and its code and message are kept to explain why.
    return {isTrue(*reply, u"ok"_qs) && isTrue(*reply, u"available"_qs),
            textOf(*reply, u"code"_qs),
            textOf(*reply, u"msg"_qs),
            textOf(*reply, u"masked_phone"_qs),
            textOf(*reply, u"shop_name"_qs),
            textOf(*reply, u"pc_ip"_qs)};
}

HandoffBeginResult readHandoffBeginReply(const std::optional<QJsonObject> &reply)
{
    if (!reply) {
        return {false, u"NET_FAIL"_qs, u"인증번호 요청 결과를 확인하지 못했습니다."_qs, {},
                {},    std::nullopt};
    }
    // The expiry may be none even when the request succeeded, so it has to be tested separately.
    return {isTrue(*reply, u"ok"_qs),           textOf(*reply, u"code"_qs),
            textOf(*reply, u"msg"_qs),          textOf(*reply, u"handoff_id"_qs),
            textOf(*reply, u"masked_phone"_qs), expiryOf(*reply)};
}

HandoffStatusResult readHandoffStatusReply(const std::optional<QJsonObject> &reply)
{
    if (!reply) {
        HandoffStatusResult failed;
        failed.code = u"NET_FAIL"_qs;
        failed.message = u"다른 컴퓨터 이어하기 상태를 확인하지 못했습니다."_qs;
        // This state is neither terminal nor one that waits for a code, so a failed poll is not
        // mistaken for a failed hand-over.
        failed.state = u"network_wait"_qs;
        return failed;
    }
    HandoffStatusResult status;
    status.ok = isTrue(*reply, u"ok"_qs);
    status.code = textOf(*reply, u"code"_qs);
    status.message = textOf(*reply, u"msg"_qs);
    status.state = textOf(*reply, u"state"_qs);
    // Kept apart from the ok flag, unlike in the probe: a status request can succeed while the
    // seat is not ready yet.
    status.ready = isTrue(*reply, u"ready"_qs);
    status.sessionKey = textOf(*reply, u"session_key"_qs);
    status.expiresAt = expiryOf(*reply);
    // A generation of 0 means the reply proved no ownership, even if the other fields were filled.
    status.ownerGeneration = ownerGenerationOf(*reply);
    return status;
}

QCoro::Task<HandoffProbeResult> sendHandoffProbe(std::shared_ptr<ServiceSession> session)
{
    // Without a valid device id nothing is sent; the caller gets a local code in the same form as
    // a reply.
    if (!isValidDeviceId(session->deviceId)) {
        co_return HandoffProbeResult{false,
                                     u"DEVICE_ID_UNAVAILABLE"_qs,
                                     u"이 컴퓨터의 보안 장치표를 준비하지 못했습니다."_qs,
                                     {},
                                     {},
                                     {}};
    }
    const QString op = u"handoff_probe"_qs;
    FormFields fields{{u"op"_qs, op}, {u"client_owner_schema"_qs, u"1"_qs}};
    QCoro::Task<TransportResult> request = postSessionOp(session, fields, timeoutOf(op));
    const TransportResult result = co_await std::move(request);
    co_return readHandoffProbeReply(replyOf(result));
}

// The session is taken by value, so the coroutine shares its ownership and it stays alive until
// the reply is read. The owner token sent is the one the session holds when the request starts.
QCoro::Task<HandoffBeginResult> sendHandoffBegin(std::shared_ptr<ServiceSession> session,
                                                 QString beginRequestKey, QString resumeToken)
{
    const QString op = u"handoff_begin"_qs;
    FormFields fields{{u"op"_qs, op},
                      {u"client_owner_schema"_qs, u"1"_qs},
                      {u"request_key"_qs, beginRequestKey},
                      {u"resume_token"_qs, resumeToken},
                      {u"owner_token"_qs, session->ownerToken}};
    QCoro::Task<TransportResult> request = postSessionOp(session, fields, timeoutOf(op));
    const TransportResult result = co_await std::move(request);
    co_return readHandoffBeginReply(replyOf(result));
}

// The request id travels as the handoff_id field, the same field that the verify request uses.
QCoro::Task<HandoffStatusResult> sendHandoffStatus(std::shared_ptr<ServiceSession> session,
                                                   QString requestId)
{
    const QString op = u"handoff_status"_qs;
    FormFields fields{{u"op"_qs, op}, {u"handoff_id"_qs, requestId}};
    QCoro::Task<TransportResult> request = postSessionOp(session, fields, timeoutOf(op));
    const TransportResult result = co_await std::move(request);
    co_return readHandoffStatusReply(replyOf(result));
}

// The owner token comes from the passed fields, not from the session as in the begin request. The
// answer goes through the status reader, so a verify and a status poll give the same kind of
// result.
QCoro::Task<HandoffStatusResult> sendHandoffVerify(std::shared_ptr<ServiceSession> session,
                                                   HandoffVerifyFields verify)
{
    const QString op = u"handoff_verify"_qs;
    FormFields fields{{u"op"_qs, op},
                      {u"handoff_id"_qs, verify.handoffId},
                      {u"otp"_qs, verify.otp},
                      {u"request_key"_qs, verify.requestKey},
                      {u"resume_token"_qs, verify.resumeToken},
                      {u"owner_token"_qs, verify.ownerToken}};
    QCoro::Task<TransportResult> request = postSessionOp(session, fields, timeoutOf(op));
    const TransportResult result = co_await std::move(request);
    co_return readHandoffStatusReply(replyOf(result));
}

} // namespace kavnir
