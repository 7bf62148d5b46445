/*
 * Moves a running seat session from one computer to another of the same member. begin() creates a
 * handoff with a one-time code, verify() checks the code and pushes a release command to the
 * session's sockets, and releaseAck() from the old computer completes the move; status() lets the
 * new computer follow along. A handoff goes from `otp_sent` to `awaiting_release_ack` to
 * `claimed`, or stops at `locked`, `expired` or `release_failed`. m_owners holds the owner of
 * moved sessions, and the gated operations check it to turn the former owner away.
 */
#include "standinhandoffdesk.h"

#include "standinparkhandlers.h"
#include "standinservice.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>

namespace kavnir::standin {

namespace {

constexpr qint64 handoffLifetimeMs = 5 * 60 * 1000;
// The fifth wrong code locks the handoff; the four before it can be followed by another try.
constexpr int codeAttempts = 5;

QHash<QString, QString> fieldsOf(const StandinRequest &request)
{
    QHash<QString, QString> fields;
    // When a field is sent twice the first value counts.
    for (const auto &[name, value] : request.fields) {
        if (!fields.contains(name))
            fields.insert(name, value);
    }
    return fields;
}

bool isToken(const QString &text)
{
    // Either case is accepted here; begin() stores tokens in lower case and the later comparisons
    // lower the incoming text too.
    static const QRegularExpression shape(QStringLiteral("^[0-9a-fA-F]{64}$"));
    return shape.match(text).hasMatch();
}

QJsonObject refused(const QString &code, const QString &message, const QString &state = {})
{
    QJsonObject reply = StandinService::refusal(code, message);
    if (!state.isEmpty())
        reply.insert(QStringLiteral("state"), state);
    return reply;
}

QString maskedPhone(const QString &phone)
{
    const QString digits = QString(phone).remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // The prefix is fixed and just the last four digits are shown: 01012345678 gives
    // `010-****-5678`. With fewer than four digits nothing of the number appears.
    if (digits.size() < 4)
        return QStringLiteral("010-****-****");
    return QStringLiteral("010-****-") + digits.right(4);
}

QString newCode()
{
    // Draws 0 to 999999 and pads with zeros to six places, so 42 becomes `000042`; the code has to
    // be compared as text.
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10,
                                    QLatin1Char('0'));
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

StandinHandoffDesk::StandinHandoffDesk(StandinService &service)
    : QObject(&service)
    , m_service(service)
{
    service.setSessionHandler(QStringLiteral("handoff_probe"), [this](StandinService &,
                                                                      const StandinRequest &request,
                                                                      StandinMember &member) {
        return probe(member.userId, fieldsOf(request).value(QStringLiteral("client_device_id")));
    });
    service.setSessionHandler(
        QStringLiteral("handoff_begin"),
        [this](StandinService &, const StandinRequest &request, StandinMember &member) {
            return begin(member.userId, fieldsOf(request));
        });
    service.setSessionHandler(
        QStringLiteral("handoff_verify"),
        [this](StandinService &, const StandinRequest &request, StandinMember &member) {
            return verify(member.userId, fieldsOf(request));
        });
    service.setSessionHandler(
        QStringLiteral("handoff_status"),
        [this](StandinService &, const StandinRequest &request, StandinMember &member) {
            return status(member.userId,
                          fieldsOf(request).value(QStringLiteral("handoff_id")).toLower());
        });
    // This takes the place of a `handoff_release_ack` handler installed earlier; one installed
    // after the desk is built would displace it in turn.
    service.setSessionHandler(
        QStringLiteral("handoff_release_ack"),
        [this](StandinService &, const StandinRequest &request, StandinMember &member) {
            return releaseAck(member.userId, fieldsOf(request));
        });
    // Handlers for the owned operations have to be installed by now, because just the ones found
    // at this moment get wrapped.
    gateOwnedOperations();
}

void StandinHandoffDesk::gateOwnedOperations()
{
    // `handoff_release_ack` is left out on purpose of this list's effect: it comes from the
    // computer giving up the seat, and after the move a repeat still has to reach releaseAck() for
    // its own answer.
    const QStringList owned{QStringLiteral("ready"),       QStringLiteral("heartbeat"),
                            QStringLiteral("end"),         QStringLiteral("socket_access"),
                            QStringLiteral("control_ack"), QStringLiteral("park_prepare"),
                            QStringLiteral("park_commit")};
    for (const QString &op : owned) {
        StandinService::Handler inner = m_service.sessionHandler(op);
        if (!inner)
            continue;
        // The check runs ahead of the wrapped handler, so a request from the former owner changes
        // nothing there; a late `end`, for example, does not even raise the session's endRequests.
        m_service.setSessionHandler(op, [this, inner](StandinService &service,
                                                      const StandinRequest &request,
                                                      StandinMember &member) {
            const QString sessionKey = field(request, QStringLiteral("session_key"));
            // m_owners is keyed by lower-case session keys, so the incoming key is lowered before
            // the look-up; the wrapped handler still gets the request unchanged.
            if (auto refusal = refuseFormerOwner(sessionKey.toLower(), request))
                return *refusal;
            return inner(service, request, member);
        });
    }
}

void StandinHandoffDesk::keepMovedSeatsIn(std::shared_ptr<StandinParkBook> parks)
{
    m_parks = std::move(parks);
    if (m_parks) {
        // The gate calls back into this desk through a plain pointer, so the desk has to exist for
        // as long as the book may use the gate.
        m_parks->ownerGate = [this](const QString &sessionKey, const StandinRequest &request) {
            return refuseFormerOwner(sessionKey, request);
        };
    }
}

std::optional<QJsonObject>
StandinHandoffDesk::refuseFormerOwner(const QString &sessionKey,
                                      const StandinRequest &request) const
{
    const auto moved = m_owners.constFind(sessionKey);
    // A session that has not moved through this desk has no entry, and its requests pass without
    // any owner fields.
    if (moved == m_owners.constEnd())
        return std::nullopt;
    bool numeric = false;
    const qint64 generation =
        field(request, QStringLiteral("client_owner_generation")).toLongLong(&numeric);
    const QString token = field(request, QStringLiteral("client_owner_token")).toLower();
    // Both the generation and the token have to fit. After a move to generation 4, a request with
    // 3, with no number, or with 4 and another token is refused.
    if (numeric && generation >= moved->generation && token == moved->ownerToken)
        return std::nullopt;
    return QJsonObject{{QStringLiteral("ok"), false},
                       {QStringLiteral("moved"), true},
                       {QStringLiteral("code"), QStringLiteral("SESSION_OWNER_CHANGED")},
                       {QStringLiteral("msg"), QStringLiteral("다른 컴퓨터로 이전된 세션입니다.")}};
}

qint64 StandinHandoffDesk::currentGeneration(const QString &sessionKey) const
{
    qint64 generation = m_owners.value(sessionKey).generation;
    if (m_parks) {
        // The park book may know a newer generation than this desk. Taking the larger keeps the
        // number from going backwards: 2 here and 5 in the book gives 5, so the next move becomes
        // 6.
        if (const StandinParkRecord *kept = m_parks->recordOfSession(sessionKey))
            generation = std::max(generation, kept->ownerGeneration);
    }
    return generation;
}

void StandinHandoffDesk::keepMovedSeat(const StandinHandoff &handoff, qint64 generation)
{
    if (!m_parks)
        return;
    // Files the moved seat as parked under the new computer's device and resume token, with the
    // handoff id serving as the intent id, and with the generation the move has just produced.
    StandinParkRecord kept;
    kept.sessionKey = handoff.sessionKey;
    kept.userId = handoff.userId;
    kept.intentId = handoff.handoffId;
    kept.deviceId = handoff.deviceId;
    kept.resumeToken = handoff.resumeToken;
    kept.stage = StandinParkRecord::Stage::parked;
    kept.expiresMs = nowMs() + m_parks->holdMs;
    kept.ownerGeneration = generation;
    m_parks->add(kept);
}

std::optional<QString> StandinHandoffDesk::lastCode(const QString &userId) const
{
    // Handoffs are appended as they begin, so the search from the back meets the member's newest
    // one first.
    for (auto it = m_handoffs.crbegin(); it != m_handoffs.crend(); ++it) {
        if (it->userId == userId)
            return it->code;
    }
    return std::nullopt;
}

StandinSeatOwner StandinHandoffDesk::owner(const QString &sessionKey) const
{
    return m_owners.value(sessionKey);
}

void StandinHandoffDesk::pushLastReleaseAgain()
{
    if (m_pushed.isEmpty() || !m_releasePush)
        return;
    // The stored message goes out unchanged, with the same command id and timestamp, and is not
    // recorded a second time. The session key is read back out of its parameters.
    const QJsonObject message = m_pushed.constLast();
    const QString sessionKey = message.value(QStringLiteral("data"))
                                   .toObject()
                                   .value(QStringLiteral("params"))
                                   .toObject()
                                   .value(QStringLiteral("session_key"))
                                   .toString();
    m_releasePush(sessionKey, message);
}

void StandinHandoffDesk::expireHandoffs()
{
    for (StandinHandoff &handoff : m_handoffs)
        handoff.expiresAtMs = nowMs() - 1;
}

StandinHandoff *StandinHandoffDesk::handoff(const QString &userId, const QString &handoffId)
{
    for (StandinHandoff &handoff : m_handoffs) {
        // A handoff of another member is reported as not found. The returned pointer reaches into
        // m_handoffs, so it must not be kept across an append in begin().
        if (handoff.handoffId == handoffId && handoff.userId == userId)
            return &handoff;
    }
    return nullptr;
}

QJsonObject StandinHandoffDesk::probe(const QString &userId, const QString &deviceId)
{
    if (const auto code = m_service.state().takeRefusal(QStringLiteral("handoff_probe")))
        return refused(*code, QStringLiteral("이어하기를 확인할 수 없습니다."));
    for (const StandinSeatSession &session : m_service.state().seatSessions()) {
        if (session.userId != userId || session.ended || session.gone)
            continue;
        // A computer that already owns the moved session is not offered it again. A session that
        // has not moved has no owner device recorded, so this test does not exclude it.
        if (!m_owners.value(session.sessionKey).deviceId.isEmpty() &&
            m_owners.value(session.sessionKey).deviceId == deviceId)
            continue;
        const StandinSeat &seat = m_service.state().seats().at(session.seatIndex);
        return QJsonObject{
            {QStringLiteral("ok"), true},
            {QStringLiteral("available"), true},
            {QStringLiteral("masked_phone"), maskedPhone(m_service.state().member(userId)->phone)},
            {QStringLiteral("shop_name"), seat.shopName},
            {QStringLiteral("pc_ip"), seat.address}};
    }
    return refused(QStringLiteral("NO_TRANSFERABLE_SESSION"),
                   QStringLiteral("이어할 수 있는 원격 PC가 없습니다."));
}

QJsonObject StandinHandoffDesk::begin(const QString &userId, const QHash<QString, QString> &fields)
{
    const QString requestKey = fields.value(QStringLiteral("request_key"));
    // A repeated begin gets the stored reply before anything else is looked at, so it makes no
    // second handoff or code and uses up no queued refusal. Stored keys have at least 24
    // characters, so an empty key cannot match.
    for (const StandinHandoff &earlier : std::as_const(m_handoffs)) {
        if (earlier.userId == userId && earlier.beginRequestKey == requestKey)
            return earlier.beginReply;
    }
    if (const auto code = m_service.state().takeRefusal(QStringLiteral("handoff_begin")))
        return refused(*code, QStringLiteral("인증번호를 보내지 못했습니다."));
    if (requestKey.size() < 24 || !isToken(fields.value(QStringLiteral("resume_token"))) ||
        !isToken(fields.value(QStringLiteral("owner_token")))) {
        return refused(QStringLiteral("BAD_REQUEST"),
                       QStringLiteral("요청 형식이 올바르지 않습니다."));
    }
    const StandinSeatSession *live = nullptr;
    for (const StandinSeatSession &session : m_service.state().seatSessions()) {
        if (session.userId == userId && !session.ended && !session.gone)
            live = &session;
    }
    if (!live) {
        return refused(QStringLiteral("NO_ACTIVE_SESSION"),
                       QStringLiteral("이어할 수 있는 원격 PC가 없습니다."));
    }
    StandinHandoff handoff;
    handoff.handoffId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    handoff.userId = userId;
    handoff.sessionKey = live->sessionKey;
    handoff.beginRequestKey = requestKey;
    handoff.resumeToken = fields.value(QStringLiteral("resume_token")).toLower();
    handoff.ownerToken = fields.value(QStringLiteral("owner_token")).toLower();
    handoff.deviceId = fields.value(QStringLiteral("client_device_id"));
    handoff.code = newCode();
    handoff.state = QStringLiteral("otp_sent");
    handoff.expiresAtMs = nowMs() + handoffLifetimeMs;
    // Kept for the replay above, so a retry sees the same id and expiry. The code is not part of
    // the reply; it leaves through the announcer or lastCode().
    handoff.beginReply = QJsonObject{
        {QStringLiteral("ok"), true},
        {QStringLiteral("handoff_id"), handoff.handoffId},
        {QStringLiteral("masked_phone"), maskedPhone(m_service.state().member(userId)->phone)},
        {QStringLiteral("expires_at"), double(handoff.expiresAtMs)}};
    m_handoffs.append(handoff);
    if (m_announcer)
        m_announcer(userId, handoff.code);
    return handoff.beginReply;
}

QJsonObject StandinHandoffDesk::statusReply(const StandinHandoff &handoff) const
{
    QJsonObject reply{{QStringLiteral("ok"), true},
                      {QStringLiteral("state"), handoff.state},
                      {QStringLiteral("ready"), handoff.state == u"claimed"},
                      {QStringLiteral("expires_at"), double(handoff.expiresAtMs)}};
    // The session key and the new generation are given out only after the claim, since the
    // generation in m_owners is that of the new owner from then on.
    if (handoff.state == u"claimed") {
        reply.insert(QStringLiteral("session_key"), handoff.sessionKey);
        reply.insert(QStringLiteral("client_owner_generation"),
                     double(m_owners.value(handoff.sessionKey).generation));
    }
    return reply;
}

QJsonObject StandinHandoffDesk::status(const QString &userId, const QString &handoffId)
{
    if (const auto code = m_service.state().takeRefusal(QStringLiteral("handoff_status")))
        return refused(*code, QStringLiteral("이어하기 상태를 확인할 수 없습니다."));
    StandinHandoff *found = handoff(userId, handoffId);
    if (!found) {
        return refused(QStringLiteral("HANDOFF_NOT_FOUND"),
                       QStringLiteral("이어하기 요청을 찾을 수 없습니다."));
    }
    // Expiry has no timer; it is applied when status() or verify() looks. A claimed handoff stays
    // claimed however old it is.
    if (found->state != u"claimed" && found->expiresAtMs < nowMs())
        found->state = QStringLiteral("expired");
    return statusReply(*found);
}

QJsonObject StandinHandoffDesk::verify(const QString &userId, const QHash<QString, QString> &fields)
{
    StandinHandoff *found = handoff(userId, fields.value(QStringLiteral("handoff_id")).toLower());
    if (!found) {
        return refused(QStringLiteral("HANDOFF_NOT_FOUND"),
                       QStringLiteral("이어하기 요청을 찾을 수 없습니다."));
    }
    const QString requestKey = fields.value(QStringLiteral("request_key"));
    // A retry of the latest verify gets its earlier answer, so a lost reply neither counts a wrong
    // code twice nor pushes a second release. Just the latest key is remembered, and an empty one
    // is not treated as a retry.
    if (!found->lastVerifyKey.isEmpty() && requestKey == found->lastVerifyKey)
        return found->lastVerifyReply;
    // Once the handoff has left `otp_sent`, codes are no longer compared: after a lock even the
    // right one gets the plain status with state `locked`.
    if (found->state != u"otp_sent")
        return statusReply(*found);
    if (found->expiresAtMs < nowMs()) {
        found->state = QStringLiteral("expired");
        return refused(QStringLiteral("OTP_EXPIRED"), QStringLiteral("인증 시간이 지났습니다."),
                       found->state);
    }
    // The tokens have to be those given at begin. A mismatch is refused before the code is
    // compared, so it does not use up an attempt.
    if (fields.value(QStringLiteral("resume_token")).toLower() != found->resumeToken ||
        fields.value(QStringLiteral("owner_token")).toLower() != found->ownerToken) {
        return refused(QStringLiteral("HANDOFF_NOT_VERIFIABLE"),
                       QStringLiteral("이어하기 요청 정보가 일치하지 않습니다."));
    }
    QJsonObject reply;
    if (fields.value(QStringLiteral("otp")) != found->code) {
        ++found->wrongCodes;
        if (found->wrongCodes >= codeAttempts) {
            found->state = QStringLiteral("locked");
            reply = refused(QStringLiteral("OTP_ATTEMPTS_EXCEEDED"),
                            QStringLiteral("인증번호를 너무 여러 번 틀렸습니다."), found->state);
        } else {
            reply = refused(QStringLiteral("OTP_MISMATCH"),
                            QStringLiteral("인증번호가 일치하지 않습니다."), found->state);
        }
    } else {
        // State and command id are set before the push, because the message carries the id and
        // releaseAck() accepts an acknowledgement only for that id in this state.
        found->state = QStringLiteral("awaiting_release_ack");
        found->commandId = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        pushRelease(*found);
        reply = statusReply(*found);
    }
    found->lastVerifyKey = requestKey;
    found->lastVerifyReply = reply;
    return reply;
}

void StandinHandoffDesk::pushRelease(StandinHandoff &handoff)
{
    // The old computer has to send this generation back in its acknowledgement, which ties the
    // answer to the ownership it is giving up.
    const QJsonObject params{
        {QStringLiteral("session_key"), handoff.sessionKey},
        {QStringLiteral("handoff_id"), handoff.handoffId},
        {QStringLiteral("owner_generation"), double(currentGeneration(handoff.sessionKey))}};
    const QJsonObject message{
        {QStringLiteral("type"), QStringLiteral("command")},
        {QStringLiteral("action"), QStringLiteral("transfer_release")},
        {QStringLiteral("ts"), double(nowMs())},
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("command_id"), handoff.commandId},
                                             {QStringLiteral("ttl_sec"), 120},
                                             {QStringLiteral("params"), params}}}};
    // Recorded even when no push function is set, so the command can still be repeated by
    // pushLastReleaseAgain() once there is one.
    m_pushed.append(message);
    if (m_releasePush)
        m_releasePush(handoff.sessionKey, message);
}

QJsonObject StandinHandoffDesk::releaseAck(const QString &userId,
                                           const QHash<QString, QString> &fields)
{
    StandinHandoff *found = handoff(userId, fields.value(QStringLiteral("handoff_id")).toLower());
    const QString sessionKey = fields.value(QStringLiteral("session_key")).toLower();
    // Member, handoff, session and command all have to agree; a mismatch is answered as not found
    // and not counted.
    if (!found || found->sessionKey != sessionKey ||
        found->commandId != fields.value(QStringLiteral("command_id"))) {
        return refused(QStringLiteral("HANDOFF_NOT_FOUND"),
                       QStringLiteral("이어하기 요청을 찾을 수 없습니다."));
    }
    // Counted before a queued refusal is taken. Such a refusal leaves the handoff's state alone,
    // so the same acknowledgement can succeed when sent again.
    ++found->releaseAcks;
    if (const auto code = m_service.state().takeRefusal(QStringLiteral("handoff_release_ack")))
        return refused(*code, QStringLiteral("해제 확인을 처리할 수 없습니다."));
    if (found->state == u"claimed") {
        // The seat has moved already: a repeat learns so, without a second move.
        return QJsonObject{{QStringLiteral("ok"), true},
                           {QStringLiteral("acknowledged"), false},
                           {QStringLiteral("moved"), true},
                           {QStringLiteral("code"), QStringLiteral("SESSION_OWNER_CHANGED")}};
    }
    const qint64 generation = currentGeneration(sessionKey);
    // An acknowledgement naming an older generation is refused, so a late answer cannot release a
    // seat that has changed owner since.
    if (found->state != u"awaiting_release_ack" ||
        fields.value(QStringLiteral("handoff_owner_generation")) != QString::number(generation)) {
        return refused(QStringLiteral("HANDOFF_NOT_VERIFIABLE"),
                       QStringLiteral("해제 확인이 요청과 일치하지 않습니다."));
    }
    // Anything but `applied` means the old computer did not let go: the handoff ends as
    // `release_failed`, m_owners is untouched and the seat stays where it was.
    if (fields.value(QStringLiteral("ack_state")) != u"applied") {
        found->state = QStringLiteral("release_failed");
        return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("acknowledged"), true}};
    }
    // The move itself: if the release named generation 3, the new owner gets 4, and from here on
    // the gate refuses the old computer's requests. The entry is made before the state turns to
    // `claimed`, since statusReply() reads the generation from it.
    m_owners.insert(sessionKey, StandinSeatOwner{generation + 1, found->deviceId, found->ownerToken,
                                                 found->resumeToken});
    keepMovedSeat(*found, generation + 1);
    found->state = QStringLiteral("claimed");
    return QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("acknowledged"), true}};
}

} // namespace kavnir::standin
