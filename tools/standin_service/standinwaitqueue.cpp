/*
 * Keeps reservations in the order they were joined and moves each from waiting to offered, then to
 * claimed, expired or cancelled. It works on the caller's seat list and marks a seat as not free
 * while an offer holds it. Time passes only through advance, so callers run it before they read an
 * entry. Closed entries stay in the list, which keeps their tokens findable, and a change of
 * status or place raises the entry's revision.
 */
#include "standinwaitqueue.h"

#include "standinstate.h"

#include <QDateTime>
#include <QUuid>

namespace kavnir::standin {

namespace {

// Gives UTC with milliseconds: 0 becomes 1970-01-01T00:00:00.000Z.
QString isoMillis(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString newQueueToken()
{
    return QStringLiteral("wq_") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

bool StandinWaitQueue::isLive(const StandinQueueEntry &entry)
{
    return entry.status == u"waiting" || entry.status == u"offered";
}

// The first advance closes an overdue offer, so its member gets a new entry at the end instead of
// the old one. The second gives the new entry its place or, if a seat is free for it, an offer at
// once. advance never adds or removes entries, so the last one is still the new one.
StandinQueueEntry &StandinWaitQueue::join(const QString &userId, QList<StandinSeat> &seats)
{
    advance(seats);
    if (StandinQueueEntry *open = openEntryOf(userId))
        return *open;
    StandinQueueEntry entry;
    entry.token = newQueueToken();
    entry.userId = userId;
    m_entries.push_back(entry);
    advance(seats);
    return m_entries.back();
}

StandinQueueEntry *StandinWaitQueue::find(const QString &token)
{
    for (StandinQueueEntry &entry : m_entries) {
        if (entry.token == token)
            return &entry;
    }
    return nullptr;
}

StandinQueueEntry *StandinWaitQueue::openEntryOf(const QString &userId)
{
    for (StandinQueueEntry &entry : m_entries) {
        if (entry.userId == userId && isLive(entry))
            return &entry;
    }
    return nullptr;
}

void StandinWaitQueue::advance(QList<StandinSeat> &seats)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The order matters: seats of expired offers must be free before seats are offered, and places
    // are counted last, when the newly offered entries have left the line.
    expireOffers(seats, now);
    offerFreeSeats(seats, now);
    renumber();
}

void StandinWaitQueue::expireOffers(QList<StandinSeat> &seats, qint64 nowMs)
{
    for (StandinQueueEntry &entry : m_entries) {
        // The end itself no longer counts as valid: an offer made at 1000 with a lifetime of
        // 300000 is expired at 301000.
        if (entry.status != u"offered" || nowMs < entry.offerExpiresMs)
            continue;
        releaseSeat(entry, seats);
        entry.status = QStringLiteral("expired");
        ++entry.revision;
    }
}

void StandinWaitQueue::offerFreeSeats(QList<StandinSeat> &seats, qint64 nowMs)
{
    // One iterator serves all seats, since an entry it has passed is no longer waiting. With seats
    // 0 and 2 free and A waiting before B, A gets seat 0 and B seat 2.
    auto next = m_entries.begin();
    for (qsizetype i = 0; i < seats.size(); ++i) {
        if (!seats[i].free)
            continue;
        while (next != m_entries.end() && next->status != u"waiting")
            ++next;
        if (next == m_entries.end())
            return;
        seats[i].free = false;
        next->heldSeat = i;
        next->status = QStringLiteral("offered");
        next->position.reset();
        next->offerExpiresMs = nowMs + m_offerLifetime.count();
        ++next->revision;
    }
}

// The revision rises only when the place really changes. A new entry has no place, which differs
// from any number, so its first numbering takes the revision from 1 to 2.
void StandinWaitQueue::renumber()
{
    int place = 0;
    for (StandinQueueEntry &entry : m_entries) {
        if (entry.status != u"waiting")
            continue;
        ++place;
        if (entry.position != place) {
            entry.position = place;
            ++entry.revision;
        }
    }
}

void StandinWaitQueue::releaseSeat(StandinQueueEntry &entry, QList<StandinSeat> &seats)
{
    if (entry.heldSeat >= 0 && entry.heldSeat < seats.size())
        seats[entry.heldSeat].free = true;
    // Forgetting the seat keeps a second release from freeing it under somebody else.
    entry.heldSeat = -1;
}

void StandinWaitQueue::cancel(StandinQueueEntry &entry, QList<StandinSeat> &seats)
{
    if (!isLive(entry))
        return;
    releaseSeat(entry, seats);
    entry.status = QStringLiteral("cancelled");
    entry.position.reset();
    ++entry.revision;
    advance(seats);
}

// Does not check the status, so the caller must have seen an offer. It also leaves out advance,
// which would offer the freed seat to the next waiting member before the claimant's session takes
// it.
void StandinWaitQueue::claim(StandinQueueEntry &entry, QList<StandinSeat> &seats)
{
    releaseSeat(entry, seats);
    entry.status = QStringLiteral("claimed");
    ++entry.revision;
}

QJsonObject StandinWaitQueue::replyFields(const StandinQueueEntry &entry) const
{
    QJsonObject queue{
        {QStringLiteral("token"), entry.token},
        {QStringLiteral("status"), entry.status},
        {QStringLiteral("revision"), entry.revision},
        {QStringLiteral("server_now"), isoMillis(QDateTime::currentMSecsSinceEpoch())},
        {QStringLiteral("poll_after_sec"), m_pollAfterSeconds}};
    if (entry.position)
        queue.insert(QStringLiteral("position"), *entry.position);
    // The expiry time stays in the entry after the offer has closed, so the status decides whether
    // it is reported.
    if (entry.offerExpiresMs >= 0 && entry.status == u"offered")
        queue.insert(QStringLiteral("offer_expires_at"), isoMillis(entry.offerExpiresMs));
    return QJsonObject{{QStringLiteral("queue_schema"), 1}, {QStringLiteral("queue"), queue}};
}

// An empty key never matches, just as none is stored for it.
std::optional<QJsonObject> StandinWaitQueue::cancelReply(const QString &cancelKey) const
{
    const auto found = m_cancelReplies.constFind(cancelKey);
    if (cancelKey.isEmpty() || found == m_cancelReplies.constEnd())
        return std::nullopt;
    return *found;
}

void StandinWaitQueue::rememberCancelReply(const QString &cancelKey, const QJsonObject &reply)
{
    if (!cancelKey.isEmpty())
        m_cancelReplies.insert(cancelKey, reply);
}

} // namespace kavnir::standin
