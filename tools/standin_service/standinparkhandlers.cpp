/*
 * Answers the requests that keep a member's seat between two connections: prepare, commit, probe
 * and resume. One `StandinParkRecord` per seat session carries the stage from `prepared` to
 * `cleared`, in a `StandinParkBook` shared by the handlers and the caller. Prepare and commit find
 * the record by session key, while probe and resume find it by token through `heldRecord`. A
 * resume normally rotates that token and stores its reply under the event key, and
 * `withParkClearance` later looks for the same key in `ready` and `heartbeat` requests.
 */
#include "standinparkhandlers.h"

#include "standinservice.h"
#include "standinstate.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <variant>

namespace kavnir::standin {

namespace {

using Stage = StandinParkRecord::Stage;

// Asks for 64 hex digits, the length `freshToken` produces, so a rotated token has the same form
// as the client's first one.
bool isHexToken(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return form.match(text).hasMatch();
}

// Joins eight random 32-bit values as eight hex digits each, 64 in all. The zero padding keeps the
// length fixed: 0x1f becomes `0000001f`.
QString freshToken()
{
    QString token;
    for (int i = 0; i < 8; ++i)
        token += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                          QLatin1Char('0'));
    return token;
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// UTC text with milliseconds: 0 gives `1970-01-01T00:00:00.000Z`.
QString isoOf(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QJsonObject refused(const QString &code, const QString &message)
{
    return StandinService::refusal(code, message);
}

// The live session the request names, owned by the member; a refusal otherwise.
std::optional<QJsonObject> refuseSession(StandinSeatSession *session)
{
    if (!session || session->gone)
        return refused(QStringLiteral("SESSION_GONE"), QStringLiteral("세션을 찾을 수 없습니다."));
    if (session->ended)
        return refused(QStringLiteral("SESSION_ENDED"), QStringLiteral("이미 종료된 세션입니다."));
    return std::nullopt;
}

// Null stands both for an unknown key and for a session of another member, so `refuseSession`
// answers the two alike with SESSION_GONE.
StandinSeatSession *memberSession(StandinService &service, const QString &sessionKey,
                                  const StandinMember &member)
{
    StandinSeatSession *session = service.state().seatSession(sessionKey);
    return session && session->userId == member.userId ? session : nullptr;
}

// Opens a park, or answers a repeat of the request that opened it. A repeat with the same event
// key gets the stored intent id and expiry, so a client that lost the first answer can ask again;
// another event key for the same session is refused with PARK_EXISTS.
QJsonObject parkPrepare(StandinParkBook &book, StandinService &service,
                        const StandinRequest &request, StandinMember &member)
{
    // A refusal set for this operation is answered ahead of the checks, so the record and its
    // counters stay untouched.
    if (const auto code = service.state().takeRefusal(QStringLiteral("park_prepare")))
        return refused(*code, QStringLiteral("원격 PC 보존 준비를 할 수 없습니다."));
    const QString sessionKey = field(request, QStringLiteral("session_key"));
    StandinSeatSession *session = memberSession(service, sessionKey, member);
    if (const auto refusal = refuseSession(session))
        return *refusal;
    const QString token = field(request, QStringLiteral("resume_token"));
    const QString eventKey = field(request, QStringLiteral("event_key"));
    if (!isHexToken(token) || eventKey.size() < 24)
        return refused(QStringLiteral("BAD_REQUEST"), QStringLiteral("보존 요청 형식 오류"));
    StandinParkRecord *record = book.recordOfSession(sessionKey);
    if (record && record->prepareEventKey != eventKey)
        return refused(QStringLiteral("PARK_EXISTS"),
                       QStringLiteral("이미 보존 요청된 세션입니다."));
    if (!record) {
        StandinParkRecord fresh;
        fresh.sessionKey = sessionKey;
        fresh.userId = member.userId;
        fresh.intentId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        fresh.deviceId = field(request, QStringLiteral("device_id"));
        fresh.resumeToken = token;
        fresh.prepareEventKey = eventKey;
        // The hold runs from this first prepare, and neither commit nor resume extends it. With
        // the default `holdMs` of 1,800,000 that is 30 minutes.
        fresh.expiresMs = nowMs() + book.holdMs;
        // `add` returns the entry inside the book, so the counter below changes the kept record
        // and not `fresh`.
        record = &book.add(fresh);
    }
    ++record->prepareRequests;
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("intent_id"), record->intentId},
                       {QStringLiteral("expires_at"), isoOf(record->expiresMs)}};
}

// Moves a prepared park to `parked`. The intent id and the token must both match the stored ones.
// A repeat with the same event key is answered again and counted in `commitRequests`.
QJsonObject parkCommit(StandinParkBook &book, StandinService &service,
                       const StandinRequest &request, StandinMember &member)
{
    if (const auto code = service.state().takeRefusal(QStringLiteral("park_commit")))
        return refused(*code, QStringLiteral("원격 PC 보존을 확정할 수 없습니다."));
    const QString sessionKey = field(request, QStringLiteral("session_key"));
    StandinSeatSession *session = memberSession(service, sessionKey, member);
    if (const auto refusal = refuseSession(session))
        return *refusal;
    StandinParkRecord *record = book.recordOfSession(sessionKey);
    // Once a resume has replaced the token, a commit that still carries the old one ends here and
    // cannot set the stage back to `parked`.
    if (!record || record->intentId != field(request, QStringLiteral("intent_id")) ||
        record->resumeToken != field(request, QStringLiteral("resume_token")))
        return refused(QStringLiteral("NOT_PARKED"), QStringLiteral("보존 준비가 없습니다."));
    const QString eventKey = field(request, QStringLiteral("event_key"));
    // While `commitEventKey` is empty a commit passes with whatever key it brings; after that only
    // the stored key does.
    if (!record->commitEventKey.isEmpty() && record->commitEventKey != eventKey)
        return refused(QStringLiteral("PARK_EXISTS"), QStringLiteral("이미 보존된 세션입니다."));
    record->commitEventKey = eventKey;
    record->stage = Stage::parked;
    ++record->commitRequests;
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("parked"), true},
                       {QStringLiteral("billing"), service.state().isBilling(*session)},
                       {QStringLiteral("expires_at"), isoOf(record->expiresMs)}};
}

// The record the token and device name for the member; a gone code otherwise.
std::variant<StandinParkRecord *, QJsonObject> heldRecord(StandinParkBook &book,
                                                          StandinService &service,
                                                          const StandinRequest &request,
                                                          const StandinMember &member)
{
    StandinParkRecord *record = book.recordOfToken(field(request, QStringLiteral("resume_token")));
    if (!record || record->userId != member.userId)
        return refused(QStringLiteral("NO_PARKED_SESSION"),
                       QStringLiteral("보존된 세션이 없습니다."));
    // The device id was stored at prepare and no later step changes it, so the right token from
    // another device is still refused.
    if (record->deviceId != field(request, QStringLiteral("device_id")))
        return refused(QStringLiteral("DEVICE_MISMATCH"),
                       QStringLiteral("다른 PC의 보존 정보입니다."));
    // Tested before the session because `expire` both dates the record back and ends the session;
    // the other way round the answer would be SESSION_ENDED instead of PARK_EXPIRED.
    if (record->expiresMs <= nowMs())
        return refused(QStringLiteral("PARK_EXPIRED"), QStringLiteral("보존 기한이 지났습니다."));
    StandinSeatSession *session = service.state().seatSession(record->sessionKey);
    if (const auto refusal = refuseSession(session))
        return *refusal;
    // The gate comes last, when token, device, expiry and session have passed; an empty function
    // means no such check.
    if (book.ownerGate) {
        if (auto refusal = book.ownerGate(record->sessionKey, request))
            return *refusal;
    }
    return record;
}

// Tells whether a kept seat can be resumed, without changing the record's stage or token.
// `available` is false while the park is only prepared, which matches the NOT_PARKED that `resume`
// gives in that stage.
QJsonObject resumeProbe(StandinParkBook &book, StandinService &service,
                        const StandinRequest &request, StandinMember &member)
{
    if (const auto code = service.state().takeRefusal(QStringLiteral("resume_probe")))
        return refused(*code, QStringLiteral("보존 세션을 확인할 수 없습니다."));
    const auto held = heldRecord(book, service, request, member);
    if (const auto *refusal = std::get_if<QJsonObject>(&held))
        return *refusal;
    StandinParkRecord *record = std::get<StandinParkRecord *>(held);
    // The dereference relies on `heldRecord` having refused a null session.
    const StandinSeatSession &session = *service.state().seatSession(record->sessionKey);
    return QJsonObject{{QStringLiteral("ok"), true},
                       {QStringLiteral("available"), record->stage != Stage::prepared},
                       {QStringLiteral("expires_at"), isoOf(record->expiresMs)},
                       {QStringLiteral("remain_min"), service.state().remainingMinutes(session)},
                       {QStringLiteral("seat_health"), session.seatHealth},
                       {QStringLiteral("watch_enabled"), false}};
}

// Reopens a kept seat: takes the session's start reply as the reopen payload, rotates the token
// and stores the whole reply under the request's event key. The client needs the new token for its
// next resume, so a repeat must get the identical reply and not a second rotation.
QJsonObject resume(StandinParkBook &book, StandinService &service, const StandinRequest &request,
                   StandinMember &member)
{
    if (const auto code = service.state().takeRefusal(QStringLiteral("resume")))
        return refused(*code, QStringLiteral("재연결할 수 없습니다."));
    const QString eventKey = field(request, QStringLiteral("event_key"));
    // Has to come before `heldRecord`: the first resume replaced the token, so a repeat sent with
    // the old one would otherwise be answered NO_PARKED_SESSION. Only the member's own records are
    // searched.
    for (const StandinParkRecord &record : book.records()) {
        if (record.userId == member.userId && record.resumeReplies.contains(eventKey))
            return record.resumeReplies.value(eventKey);
    }
    const auto held = heldRecord(book, service, request, member);
    if (const auto *refusal = std::get_if<QJsonObject>(&held))
        return *refusal;
    StandinParkRecord *record = std::get<StandinParkRecord *>(held);
    if (record->stage == Stage::prepared)
        return refused(QStringLiteral("NOT_PARKED"), QStringLiteral("보존이 확정되지 않았습니다."));
    StandinSeatSession &session = *service.state().seatSession(record->sessionKey);
    // A copy, so the entries added below do not end up in the session's stored start reply.
    QJsonObject payload = session.startReply;
    payload.insert(QStringLiteral("resume_existing_app"), true);
    payload.insert(QStringLiteral("viewer_state"), QStringLiteral("reopening"));
    if (book.unusableReopenPayload)
        payload.insert(QStringLiteral("pc_ip"), QStringLiteral("not an address"));
    // Returns before the record changes. With a length of 10 the client gets a ten-character token
    // while the record keeps its token and stage; no reply is stored either, so a repeat goes
    // through the checks again.
    if (book.rotatedTokenLength != 64) {
        return QJsonObject{
            {QStringLiteral("ok"), true},
            {QStringLiteral("resumed"), true},
            {QStringLiteral("reopen_payload"), payload},
            {QStringLiteral("rotated_resume_token"), freshToken().left(book.rotatedTokenLength)}};
    }
    // The new token must be in the record before the reply is built, since the reply quotes it.
    // `ownerGeneration` starts at 1, so the first resume answers 2.
    record->resumeToken = freshToken();
    record->stage = Stage::resumed;
    ++record->resumes;
    ++record->ownerGeneration;
    const QJsonObject reply{
        {QStringLiteral("ok"), true},
        {QStringLiteral("resumed"), true},
        {QStringLiteral("reopen_payload"), payload},
        {QStringLiteral("rotated_resume_token"), record->resumeToken},
        {QStringLiteral("seat_health"), session.seatHealth},
        {QStringLiteral("paid_park_schema"), 1},
        {QStringLiteral("client_owner_generation"), record->ownerGeneration},
        {QStringLiteral("expires_at"), isoOf(record->expiresMs)},
        {QStringLiteral("remain_min"), service.state().remainingMinutes(session)}};
    // Kept for two readers: a repeated resume, and `withParkClearance`, which accepts a report
    // only with a key found here.
    record->resumeReplies.insert(eventKey, reply);
    return reply;
}

// Marks a resumed park cleared once its connection reports with the resume's key.
QJsonObject withParkClearance(StandinParkBook &book, const StandinRequest &request,
                              QJsonObject reply)
{
    StandinParkRecord *record = book.recordOfSession(field(request, QStringLiteral("session_key")));
    const QString key = field(request, QStringLiteral("resume_event_key"));
    // The key must belong to a resume of this very session, and the wrapped handler must have
    // answered `ok`. Otherwise its reply goes back unchanged and the stage stays as it was.
    if (!record || key.isEmpty() || !record->resumeReplies.contains(key) ||
        reply.value(QStringLiteral("ok")) != QJsonValue(true))
        return reply;
    record->stage = Stage::cleared;
    reply.insert(QStringLiteral("park_cleared"), true);
    return reply;
}

} // namespace

// The pointer leads into `m_records`, so it must not be kept across a later insert or removal.
StandinParkRecord *StandinParkBook::recordOfSession(const QString &sessionKey)
{
    auto found = m_records.find(sessionKey);
    return found == m_records.end() ? nullptr : &*found;
}

// Walks the records one by one, since the hash is keyed by session and not by token. An empty
// token matches nothing, so a request without the field finds no record.
StandinParkRecord *StandinParkBook::recordOfToken(const QString &resumeToken)
{
    for (StandinParkRecord &record : m_records) {
        if (!resumeToken.isEmpty() && record.resumeToken == resumeToken)
            return &record;
    }
    return nullptr;
}

StandinParkRecord &StandinParkBook::add(StandinParkRecord record)
{
    // Copied out first, because the call below uses the key and moves the record at once.
    const QString key = record.sessionKey;
    return *m_records.insert(key, std::move(record));
}

void StandinParkBook::expire(StandinService &service, const QString &sessionKey)
{
    StandinParkRecord *record = recordOfSession(sessionKey);
    if (!record)
        return;
    // One millisecond in the past, so the `expiresMs <= nowMs()` test in `heldRecord` holds at
    // once. The record stays in the book, which is what tells an expired park from a removed one.
    record->expiresMs = nowMs() - 1;
    if (StandinSeatSession *session = service.state().seatSession(sessionKey);
        session && !session->ended)
        service.state().endSeatSession(*session, QStringLiteral("보존 기한이 지났습니다."), 5);
}

void StandinParkBook::remove(StandinService &service, const QString &sessionKey)
{
    // The token and the stored resume replies go with the record, so even a repeated resume finds
    // nothing.
    m_records.remove(sessionKey);
    if (StandinSeatSession *session = service.state().seatSession(sessionKey);
        session && !session->ended)
        service.state().endSeatSession(*session, QStringLiteral("보존 세션이 정리되었습니다."), 5);
}

std::shared_ptr<StandinParkBook> installParkHandlers(StandinService &service)
{
    auto book = std::make_shared<StandinParkBook>();
    // Turns a function that takes the book into a handler the service can hold. Each handler
    // shares ownership of the book, so the book outlives a caller that drops the returned pointer.
    const auto bind = [book](auto handler) {
        return [book, handler](StandinService &service, const StandinRequest &request,
                               StandinMember &member) {
            return handler(*book, service, request, member);
        };
    };
    service.setSessionHandler(QStringLiteral("park_prepare"), bind(parkPrepare));
    service.setSessionHandler(QStringLiteral("park_commit"), bind(parkCommit));
    service.setSessionHandler(QStringLiteral("resume_probe"), bind(resumeProbe));
    service.setSessionHandler(QStringLiteral("resume"), bind(resume));
    for (const QString &op : {QStringLiteral("ready"), QStringLiteral("heartbeat")}) {
        // Fetched before it is replaced, so the wrapper calls the earlier handler and not itself.
        // An op without a handler is left alone, and its reports then clear no park.
        StandinService::Handler plain = service.sessionHandler(op);
        if (!plain)
            continue;
        service.setSessionHandler(op, [book, plain](StandinService &service,
                                                    const StandinRequest &request,
                                                    StandinMember &member) {
            return withParkClearance(*book, request, plain(service, request, member));
        });
    }
    return book;
}

} // namespace kavnir::standin
