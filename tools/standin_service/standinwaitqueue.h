#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <chrono>
#include <deque>
#include <optional>

namespace kavnir::standin {

struct StandinSeat;

// One reservation of the stand-in's queue.
struct StandinQueueEntry
{
    QString token;
    QString userId;
    QString status = QStringLiteral("waiting");
    qint64 revision = 1;
    std::optional<int> position;
    qint64 offerExpiresMs = -1;
    qsizetype heldSeat = -1;
};

// The stand-in service's wait queue: members refused for want of a seat wait in the
// order they came; a seat that frees up is held for the first of them as an offer that
// runs out after the offer lifetime, and the places of the others move up. Time is
// read when the queue is touched, so an offer expires at the first request after its
// end.
class StandinWaitQueue
{
public:
    void setOfferLifetime(std::chrono::milliseconds lifetime) { m_offerLifetime = lifetime; }
    void setPollAfterSeconds(int seconds) { m_pollAfterSeconds = seconds; }

    // The member's open reservation; a new one at the end of the queue when there is none.
    StandinQueueEntry &join(const QString &userId, QList<StandinSeat> &seats);
    StandinQueueEntry *find(const QString &token);
    StandinQueueEntry *openEntryOf(const QString &userId);

    // Expires offers that ran out, offers free seats in queue order and renumbers the
    // places of those still waiting.
    void advance(QList<StandinSeat> &seats);
    // Gives up a live reservation; its held seat goes to the next member.
    void cancel(StandinQueueEntry &entry, QList<StandinSeat> &seats);
    // Turns an offer into a claim and frees its held seat for the claimant's session.
    void claim(StandinQueueEntry &entry, QList<StandinSeat> &seats);

    // `queue_schema` and the `queue` object of a reply about `entry`.
    QJsonObject replyFields(const StandinQueueEntry &entry) const;

    // A cancel is repeated safely by its key.
    std::optional<QJsonObject> cancelReply(const QString &cancelKey) const;
    void rememberCancelReply(const QString &cancelKey, const QJsonObject &reply);

    static bool isLive(const StandinQueueEntry &entry);

private:
    void expireOffers(QList<StandinSeat> &seats, qint64 nowMs);
    void offerFreeSeats(QList<StandinSeat> &seats, qint64 nowMs);
    void renumber();
    static void releaseSeat(StandinQueueEntry &entry, QList<StandinSeat> &seats);

    // A deque keeps references to its entries valid as the queue grows.
    std::deque<StandinQueueEntry> m_entries;
    QHash<QString, QJsonObject> m_cancelReplies;
    std::chrono::milliseconds m_offerLifetime{300000};
    int m_pollAfterSeconds = 5;
};

} // namespace kavnir::standin
