/*
 * Holds the members, seats and seat sessions in memory, seeded from a JSON fixture, and keeps seat
 * use and billing in step. startSeatSession takes a free seat, markReady or recordHeartbeat starts
 * the billing, and endSeatSession settles the minutes and gives the seat back. The remaining time
 * is computed from the clock on demand rather than counted down. Lookups return pointers to the
 * stored entries, or null when nothing matches, so changes made through them take effect here.
 */
#include "standinstate.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace kavnir::standin {

namespace {

// A missing or mistyped value becomes an empty string or array, 0 or false. A fixture member
// without remainingMinutes thus has 0, which a new start refuses with NO_TIME.
StandinMember memberFrom(const QJsonObject &object)
{
    StandinMember member;
    member.userId = object.value(u"userid").toString();
    member.password = object.value(u"password").toString();
    member.name = object.value(u"name").toString();
    member.nickname = object.value(u"nickname").toString();
    member.phone = object.value(u"phone").toString();
    member.game = object.value(u"game").toString();
    member.gameCode = object.value(u"gameCode").toInteger();
    member.remainingMinutes = object.value(u"remainingMinutes").toInteger();
    member.remainingDays = object.value(u"remainingDays").toInteger();
    member.allowedModes = object.value(u"allowedModes").toArray();
    member.modeLock = object.value(u"modeLock").toBool();
    member.logoutOnRemoteClose = object.value(u"logoutOnRemoteClose").toBool();
    return member;
}

StandinSeat seatFrom(const QJsonObject &object)
{
    StandinSeat seat;
    seat.shopCode = object.value(u"shopCode").toString();
    seat.shopName = object.value(u"shopName").toString();
    seat.seatNumber = object.value(u"seatNumber").toString();
    seat.address = object.value(u"address").toString();
    seat.pin = object.value(u"pin").toString();
    seat.basePort = object.value(u"basePort").toInt(38989);
    seat.free = object.value(u"free").toBool(true);
    return seat;
}

} // namespace

// Loads the whole fixture or nothing. The error text is written without a null check, so error
// must point to a string. Missing members or seats arrays count as empty and are no error.
std::optional<StandinState> StandinState::fromJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (!document.isObject()) {
        *error = u"fixture is not a JSON object: "_qs + parseError.errorString();
        return std::nullopt;
    }
    StandinState state;
    for (const QJsonValue &value : document.object().value(u"members").toArray()) {
        StandinMember member = memberFrom(value.toObject());
        if (member.userId.isEmpty()) {
            *error = u"fixture member without userid"_qs;
            return std::nullopt;
        }
        state.m_members.append(member);
    }
    for (const QJsonValue &value : document.object().value(u"seats").toArray())
        state.m_seats.append(seatFrom(value.toObject()));
    return state;
}

std::optional<StandinState> StandinState::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"cannot read fixture "_qs + path + u": "_qs + file.errorString();
        return std::nullopt;
    }
    return fromJson(file.readAll(), error);
}

StandinMember *StandinState::member(const QString &userId)
{
    for (StandinMember &member : m_members) {
        if (member.userId == userId)
            return &member;
    }
    return nullptr;
}

StandinSeatSession *StandinState::seatSession(const QString &sessionKey)
{
    for (StandinSeatSession &session : m_seatSessions) {
        if (session.sessionKey == sessionKey)
            return &session;
    }
    return nullptr;
}

StandinSeatSession *StandinState::seatSessionByStartKey(const QString &startRequestKey)
{
    for (StandinSeatSession &session : m_seatSessions) {
        // An empty key matches nothing, so starts sent without a key are treated as new ones.
        if (!startRequestKey.isEmpty() && session.startRequestKey == startRequestKey)
            return &session;
    }
    return nullptr;
}

// Picks the first free seat in fixture order. With seat 0 taken, seat 1 avoided and seat 2 free,
// it takes seat 2; if the avoided seat is the only free one, the result is null.
StandinSeatSession *StandinState::startSeatSession(const StandinMember &member,
                                                   const QString &startRequestKey,
                                                   qsizetype avoidSeat)
{
    for (qsizetype i = 0; i < m_seats.size(); ++i) {
        if (!m_seats[i].free || i == avoidSeat)
            continue;
        m_seats[i].free = false;
        StandinSeatSession session;
        session.sessionKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
        session.userId = member.userId;
        session.seatIndex = i;
        session.startRequestKey = startRequestKey;
        m_seatSessions.append(session);
        return &m_seatSessions.last();
    }
    return nullptr;
}

void StandinState::startBilling(StandinSeatSession &session)
{
    // A negative start time means that billing has not begun. The early return keeps the first
    // start time and minutes, so a repeated ready cannot restart the clock.
    if (session.billingStartedMs >= 0)
        return;
    session.billingStartedMs = QDateTime::currentMSecsSinceEpoch();
    const StandinMember *owner = member(session.userId);
    session.minutesAtBillingStart = owner ? owner->remainingMinutes : 0;
}

void StandinState::markReady(StandinSeatSession &session)
{
    session.ready = true;
    if (m_billingAfterHeartbeats == 0)
        startBilling(session);
}

// Heartbeats count from ready until the end. With m_billingAfterHeartbeats at 3, the third one
// starts the billing; at 0, markReady has started it already.
void StandinState::recordHeartbeat(StandinSeatSession &session)
{
    if (!session.ready || session.ended)
        return;
    ++session.heartbeatsSinceReady;
    if (m_billingAfterHeartbeats > 0 && session.heartbeatsSinceReady >= m_billingAfterHeartbeats)
        startBilling(session);
    // Tested after billing may have started, so a member without minutes is ended by the same
    // heartbeat.
    if (isBilling(session) && remainingMinutes(session) <= 0)
        endSeatSession(session, QStringLiteral("이용시간이 모두 소진되었습니다."), 2);
}

bool StandinState::isBilling(const StandinSeatSession &session) const
{
    return session.billingStartedMs >= 0 && !session.ended;
}

// m_minutesPerSecond sets how many billed minutes pass in one real second. At 1.0, 2.5 real
// seconds give 150 billed seconds. Fractions are rounded down.
qint64 StandinState::billedSeconds(const StandinSeatSession &session) const
{
    if (session.billingStartedMs < 0)
        return 0;
    const double realSeconds =
        double(QDateTime::currentMSecsSinceEpoch() - session.billingStartedMs) / 1000.0;
    return qint64(std::floor(realSeconds * m_minutesPerSecond * 60.0));
}

qint64 StandinState::remainingMinutes(const StandinSeatSession &session) const
{
    if (session.billingStartedMs < 0) {
        for (const StandinMember &owner : m_members) {
            if (owner.userId == session.userId)
                return owner.remainingMinutes;
        }
        return 0;
    }
    // Whole billed minutes are taken off: 10 minutes at the start and 150 billed seconds leave 10
    // - 2 = 8. The result stops at 0.
    return std::max<qint64>(0, session.minutesAtBillingStart - billedSeconds(session) / 60);
}

void StandinState::endSeatSession(StandinSeatSession &session, const QString &reason,
                                  std::optional<int> resultCode, const QString &detailCode)
{
    // A second call does nothing. Otherwise it would overwrite the first reason and charge the
    // time that has passed since.
    if (session.ended)
        return;
    if (StandinMember *owner = member(session.userId); owner && session.billingStartedMs >= 0)
        owner->remainingMinutes = remainingMinutes(session);
    session.ended = true;
    session.endReason = reason;
    session.resultCode = resultCode;
    session.detailCode = detailCode;
    if (session.seatIndex >= 0 && session.seatIndex < m_seats.size())
        m_seats[session.seatIndex].free = true;
    // The seat is freed before this call, so the queue is handed a list in which it is available.
    m_waitQueue.advance(m_seats);
}

QString StandinState::issueSocketTicket(const QString &sessionKey)
{
    StandinSeatSession *session = seatSession(sessionKey);
    if (!session)
        return {};
    // The ticket is the v1 prefix, 32 hex digits, a dot and 16 more digits. Older tickets stay in
    // the list, so they still lead seatSessionOfTicket to this session.
    const QString ticket = QStringLiteral("v1.") + QUuid::createUuid().toString(QUuid::Id128) +
                           u'.' + QUuid::createUuid().toString(QUuid::Id128).left(16);
    session->socketTickets.append(ticket);
    return ticket;
}

StandinSeatSession *StandinState::seatSessionOfTicket(const QString &ticket)
{
    for (StandinSeatSession &session : m_seatSessions) {
        if (session.socketTickets.contains(ticket))
            return &session;
    }
    return nullptr;
}

void StandinState::freeSeat(qsizetype seatIndex)
{
    if (seatIndex >= 0 && seatIndex < m_seats.size())
        m_seats[seatIndex].free = true;
    m_waitQueue.advance(m_seats);
}

// Queues one entry per refusal, and takeRefusal removes them from the front. A count of 2 refuses
// the next two calls that ask for this op; 0 or less adds nothing.
void StandinState::refuseNext(const QString &op, const QString &code, int times)
{
    for (int i = 0; i < times; ++i)
        m_refusals[op].append(code);
}

std::optional<QString> StandinState::takeRefusal(const QString &op)
{
    auto found = m_refusals.find(op);
    if (found == m_refusals.end() || found->isEmpty())
        return std::nullopt;
    return found->takeFirst();
}

void StandinState::markGone(const QString &sessionKey)
{
    if (StandinSeatSession *session = seatSession(sessionKey)) {
        // Ending the session settles the minutes and frees the seat. If it has already ended, this
        // changes nothing and the gone mark is still set.
        endSeatSession(*session, QString(), 0);
        session->gone = true;
    }
}

void StandinState::markMoved(const QString &sessionKey)
{
    // The session is not ended here: its seat stays taken and its billing runs on, while status
    // requests get ownerChanged.
    if (StandinSeatSession *session = seatSession(sessionKey))
        session->moved = true;
}

void StandinState::setSeatHealth(const QString &sessionKey, const QString &health)
{
    if (StandinSeatSession *session = seatSession(sessionKey))
        session->seatHealth = health;
}

} // namespace kavnir::standin
