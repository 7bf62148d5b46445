/*
 * Builds the form bodies of the four park and resume operations and turns their JSON replies into
 * result structs. Success needs literal JSON true flags plus well-formed ids and tokens. The
 * prepare, commit and resume readers give a refusal a code, falling back to their own when the
 * reply has none, and the two code tests at the end let callers sort refusals. A prepare yields
 * the intent id that the commit sends back, and a resume yields a new token in place of the one
 * sent. The resume reader alone also changes the session.
 */
#include "continuity/parkreplies.h"

#include "common/anchoredpattern.h"
#include "common/jsonfields.h"
#include "common/servertimestamp.h"
#include "seat/seatlaunchinfo.h"
#include "service/serviceformaterror.h"

#include <cmath>

namespace kavnir {

namespace {

// Held as qint64 because the value is one more than a 32-bit signed int can hold.
constexpr qint64 remainingMinutesCeiling = 2'147'483'648LL;

// Compares type and value, so the text "true", the number 1, null and a missing key all count as
// not true.
bool isOkTrue(const QJsonObject &reply, const QString &key)
{
    return reply.value(key) == QJsonValue(true);
}

bool matches(const QString &text, const char16_t *pattern)
{
    return AnchoredPattern(QString::fromUtf16(pattern)).matches(text);
}

// An exception from the timestamp parser passes through the readers that call this, up to the
// request functions.
std::optional<QDateTime> expiryOf(const QJsonObject &reply)
{
    return parseServerTimestamp(reply.value(u"expires_at"_qs).toVariant());
}

// A JSON number cut to a whole number and clamped while still wide; none otherwise.
std::optional<qint64> remainingMinutesOf(const QJsonValue &value)
{
    // Text such as "15" is not converted and gives none, so callers can tell an unknown time from
    // zero minutes left.
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    // Cuts toward zero: 59.9 gives 59, while 0.5 and -0.5 both end as 0 below.
    const double whole = std::trunc(value.toDouble());
    if (whole <= 0)
        return 0;
    // Compared as doubles because casting a double that qint64 cannot hold is undefined behaviour.
    // A reply of 1e30 stops here and gives the ceiling.
    if (whole >= double(remainingMinutesCeiling))
        return remainingMinutesCeiling;
    return clampRemainingMinutes(qint64(whole));
}

// A number of the resume reply, cut to a whole number; none when missing. One that is
// there but not a number its field can hold makes the reply unusable.
template<typename Integer>
std::optional<Integer> resumeNumber(const QJsonObject &reply, const QString &key)
{
    // Missing and null are treated alike, which leaves the default to the caller. A value that is
    // present but unusable throws instead, so it is never mistaken for an absent one.
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const std::optional<Integer> number = jsonWholePart<Integer>(value);
    if (!number)
        throw ServiceFormatError(u"서버 재연결 응답 숫자 형식 오류"_qs);
    return number;
}

// Empty text counts as missing, so a refusal whose code is "" still gets the fallback code.
QString textOr(const QJsonObject &reply, const QString &key, const QString &fallback)
{
    const QString text = replyText(reply.value(key));
    return text.isEmpty() ? fallback : text;
}

// Only fills gaps: a value the payload already has wins over the one in the access object. With a
// null socket_url in the payload and an access object holding url "a" and socket_url "b", the
// payload ends with "a".
void takeSocketAccess(QJsonObject &payload, const QJsonObject &access)
{
    const auto fill = [&](const QString &key, const QString &first, const QString &second) {
        const QJsonValue present = payload.value(key);
        if (!present.isUndefined() && !present.isNull())
            return;
        // Chosen by presence of the key, not by its value, so the second name is read only when
        // the first is absent altogether.
        const QJsonValue taken =
            access.contains(first) ? access.value(first) : access.value(second);
        if (!taken.isUndefined())
            payload.insert(key, taken);
    };
    fill(u"socket_url"_qs, u"url"_qs, u"socket_url"_qs);
    fill(u"socket_ticket"_qs, u"ticket"_qs, u"socket_ticket"_qs);
}

} // namespace

FormFields parkPrepareFields(const QString &sessionKey, const QString &eventKey,
                             const QString &deviceId, const QString &resumeToken)
{
    return {{u"op"_qs, u"park_prepare"_qs},
            {u"session_key"_qs, sessionKey},
            {u"event_key"_qs, eventKey},
            {u"device_id"_qs, deviceId},
            {u"resume_token"_qs, resumeToken}};
}

// The intent id comes from the prepare reply, which ties this commit to that prepare. No device id
// is sent here, unlike in the other three bodies.
FormFields parkCommitFields(const QString &sessionKey, const QString &intentId,
                            const QString &resumeToken, const QString &eventKey)
{
    return {{u"op"_qs, u"park_commit"_qs},
            {u"session_key"_qs, sessionKey},
            {u"intent_id"_qs, intentId},
            {u"resume_token"_qs, resumeToken},
            {u"event_key"_qs, eventKey}};
}

// The probe carries no event key, unlike the three other operations.
FormFields resumeProbeFields(const QString &resumeToken, const QString &deviceId)
{
    return {{u"op"_qs, u"resume_probe"_qs},
            {u"resume_token"_qs, resumeToken},
            {u"device_id"_qs, deviceId}};
}

FormFields resumeFields(const QString &resumeToken, const QString &deviceId,
                        const QString &eventKey)
{
    return {{u"op"_qs, u"resume"_qs},
            {u"resume_token"_qs, resumeToken},
            {u"device_id"_qs, deviceId},
            {u"event_key"_qs, eventKey}};
}

// The token is not read from the reply: the one that was sent is checked and handed back, so the
// caller has it together with the intent id it belongs to.
ParkPrepareResult readParkPrepareReply(const QJsonObject &reply, const QString &resumeToken)
{
    ParkPrepareResult result;
    result.intentId = replyText(reply.value(u"intent_id"_qs));
    result.resumeToken = resumeToken;
    // An ok reply with a malformed intent id is still a refusal, because the commit could not name
    // the intent. Uppercase hex is accepted in the token but not in the id. The id stays in the
    // result even then, so test ok before using it.
    result.ok = isOkTrue(reply, u"ok"_qs) && matches(result.intentId, u"[0-9a-f-]{36}") &&
                matches(resumeToken, u"[0-9a-fA-F]{64}");
    result.code = result.ok ? QString() : textOr(reply, u"code"_qs, u"PARK_PREPARE_FAILED"_qs);
    result.message = replyText(reply.value(u"msg"_qs));
    result.expiresAt = expiryOf(reply);
    return result;
}

ParkCommitResult readParkCommitReply(const QJsonObject &reply)
{
    ParkCommitResult result;
    result.billing = replyFlag(reply.value(u"billing"_qs));
    // A seat reported as parked but not billing counts as a failed commit. With ok and parked true
    // and billing false, the code becomes PARK_COMMIT_FAILED unless the reply names another.
    result.ok = isOkTrue(reply, u"ok"_qs) && isOkTrue(reply, u"parked"_qs) && result.billing;
    result.code = result.ok ? QString() : textOr(reply, u"code"_qs, u"PARK_COMMIT_FAILED"_qs);
    result.message = replyText(reply.value(u"msg"_qs));
    result.expiresAt = expiryOf(reply);
    return result;
}

ResumeProbeResult readResumeProbeReply(const QJsonObject &reply)
{
    ResumeProbeResult result;
    result.available = isOkTrue(reply, u"ok"_qs) && isOkTrue(reply, u"available"_qs);
    // Taken as it stands, without a fallback, so an unavailable seat can come with an empty code.
    result.code = replyText(reply.value(u"code"_qs));
    result.message = replyText(reply.value(u"msg"_qs));
    result.expiresAt = expiryOf(reply);
    result.remainingMinutes = remainingMinutesOf(reply.value(u"remain_min"_qs));
    result.seatHealth = textOr(reply, u"seat_health"_qs, u"checking"_qs);
    result.watchEnabled = replyFlag(reply.value(u"watch_enabled"_qs));
    return result;
}

// Checks run from the outer reply inward: flags, rotated token, seat data. The session's reopened
// state is set only after the last of them has passed.
ResumeResult readResumeReply(ServiceSession &session, const QJsonObject &reply,
                             const QString &resumeEventKey)
{
    ResumeResult result;
    if (!isOkTrue(reply, u"ok"_qs) || !isOkTrue(reply, u"resumed"_qs) ||
        !reply.value(u"reopen_payload"_qs).isObject()) {
        result.code = textOr(reply, u"code"_qs, u"RESUME_FAILED"_qs);
        result.message = replyText(reply.value(u"msg"_qs));
        return result;
    }
    const QString rotated = replyText(reply.value(u"rotated_resume_token"_qs));
    // Tested before the payload is parsed, so a reply without a usable new token leaves the
    // session untouched.
    if (!matches(rotated, u"[0-9a-fA-F]{64}")) {
        result.code = u"BAD_RESUME_TOKEN"_qs;
        result.message = u"복구 보안표 형식이 올바르지 않습니다."_qs;
        return result;
    }
    // Works on a copy, since the socket access may have to be merged in before the seat data is
    // parsed.
    QJsonObject payload = reply.value(u"reopen_payload"_qs).toObject();
    if (reply.value(u"socket_access"_qs).isObject())
        takeSocketAccess(payload, reply.value(u"socket_access"_qs).toObject());
    const std::optional<QDateTime> expiresAt = expiryOf(reply);
    ConnectorLaunchOptions options;
    int paidParkSchema = 1;
    std::optional<qint64> generation;
    // The two numbers are read in the same try as the seat data, so a malformed one also gives
    // BAD_SEAT_RESPONSE. Only their absence is accepted: the schema then counts as 1 and the
    // generation stays unset.
    try {
        options = parseSeatLaunchInfo(session, payload, true);
        paidParkSchema = resumeNumber<int>(reply, u"paid_park_schema"_qs).value_or(1);
        generation = resumeNumber<qint64>(reply, u"client_owner_generation"_qs);
    } catch (const ServiceFormatError &) {
        // The seat is open again and its token rotated; only its data cannot be used.
        // The rotated token is now the seat's only key, so it goes back with the
        // refusal for the caller to keep while it ends the seat.
        result.code = u"BAD_SEAT_RESPONSE"_qs;
        result.message = u"서버가 올바른 동일 좌석 정보를 전달하지 않았습니다."_qs;
        result.rotatedResumeToken = rotated;
        result.expiresAt = expiresAt;
        return result;
    }

    // A parked seat keeps billing, so billing is marked as running and seen but not as just
    // started. The viewer has to open again, hence the reopening state and the cleared readySent.
    session.videoReady = true;
    session.billing = true;
    session.billingSeen = true;
    session.billingJustStarted = false;
    session.viewerState = u"reopening"_qs;
    session.seatHealth = textOr(reply, u"seat_health"_qs, u"alive"_qs);
    session.canReopen = true;
    session.parkCleared = false;
    session.resumeEventKey = resumeEventKey;
    session.readySent = false;
    session.paidParkSchema = paidParkSchema;
    // A missing, zero or negative generation leaves the session's present value in place.
    if (generation && *generation >= 1)
        session.ownerGeneration = *generation;

    result.ok = true;
    result.rotatedResumeToken = rotated;
    result.expiresAt = expiresAt;
    result.remainingMinutes = remainingMinutesOf(reply.value(u"remain_min"_qs));
    result.launchOptions = options;
    return result;
}

// NET_FAIL, BAD_SEAT_RESPONSE and the fallback codes of the readers are not in the list, so an
// exchange that merely failed does not count as a lost seat. SESSION_GONE can also come from the
// senders themselves, when the session has no key.
bool isParkGoneCode(const QString &code)
{
    static const QStringList goneCodes{u"SESSION_GONE"_qs,        u"SESSION_ENDED"_qs,
                                       u"PARK_ENDED"_qs,          u"PARK_EXPIRED"_qs,
                                       u"TOKEN_INVALID"_qs,       u"DEVICE_MISMATCH"_qs,
                                       u"NOT_PARKED"_qs,          u"NO_PARKED_SESSION"_qs,
                                       u"TOKEN_MISMATCH"_qs,      u"BAD_RESUME_CREDENTIAL"_qs,
                                       u"PARK_PREPARE_EXPIRED"_qs};
    return goneCodes.contains(code);
}

bool isParkPrepareRetryCode(const QString &code)
{
    // Spaces and letter case are ignored here, so " app_context_auth_required " matches, unlike in
    // the gone-code test.
    const QString normalized = code.trimmed().toUpper();
    return normalized == u"APP_CONTEXT_AUTH_REQUIRED" ||
           normalized == u"APP_CONTEXT_SCHEMA_REQUIRED";
}

// Negative counts become 0 and larger ones stop at the ceiling: -5 gives 0 and 3000000000 gives
// 2147483648.
qint64 clampRemainingMinutes(qint64 minutes)
{
    return std::clamp<qint64>(minutes, 0, remainingMinutesCeiling);
}

} // namespace kavnir
