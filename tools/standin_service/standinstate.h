#pragma once

#include "standinwaitqueue.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kavnir::standin {

struct StandinMember
{
    QString userId;
    QString password;
    QString name;
    QString nickname;
    QString phone;
    QString game;
    qint64 gameCode = 0;
    qint64 remainingMinutes = 0;
    qint64 remainingDays = 0;
    QJsonArray allowedModes;
    bool modeLock = false;
    bool logoutOnRemoteClose = false;
};

struct StandinSeat
{
    QString shopCode;
    QString shopName;
    QString seatNumber;
    QString address;
    QString pin;
    int basePort = 38989;
    bool free = true;
};

// A seat session the stand-in created for a `start`.
struct StandinSeatSession
{
    QString sessionKey;
    QString userId;
    qsizetype seatIndex = -1;
    QString startRequestKey;
    QJsonObject startReply; // replayed for a repeated start_request_key
    bool ready = false;
    int heartbeatsSinceReady = 0;
    qint64 billingStartedMs = -1;
    qint64 minutesAtBillingStart = 0;
    QString seatHealth = QStringLiteral("alive");
    bool ended = false;
    QString endReason;
    std::optional<int> resultCode;
    QString detailCode;
    bool gone = false;
    bool moved = false;
    // The `end` requests the session received, and the one that ended it (empty when
    // the service ended it itself).
    int endRequests = 0;
    QString endedByEventKey;
    QString endKind;
    bool endedByProgramExit = false;
    QString intentAt;
    // The reopen checks the session received; a refused seat answers can_reopen false.
    int reopenChecks = 0;
    bool reopenRefused = false;

    // The push channel: the tickets handed out for it and the `socket_access` requests.
    QStringList socketTickets;
    int socketAccessRequests = 0;
    // The `control_ack` requests received: command id and ack state, in order.
    QList<std::pair<QString, QString>> controlAcks;
    // The `handoff_release_ack` requests received: command id and ack state.
    QList<std::pair<QString, QString>> releaseAcks;

    // The end reservation: active while set and not cancelled; the member sees
    // `reservationAtMs`, the session ends at `reservationDueMs` (sooner when billed
    // time runs fast).
    bool reservationActive = false;
    int reservationNo = 0;
    qint64 reservationAtMs = 0;
    qint64 reservationDueMs = 0;
    int reservationSets = 0;
    int reservationCancels = 0;
    QStringList reservationRequestKeys;
};

// What the stand-in service knows, seeded from a JSON fixture.
class StandinState
{
public:
    // Reads a fixture; on failure returns none and says why in `error`.
    static std::optional<StandinState> fromJson(const QByteArray &json, QString *error);
    static std::optional<StandinState> fromFile(const QString &path, QString *error);

    StandinMember *member(const QString &userId);
    QList<StandinMember> &members() { return m_members; }
    QList<StandinSeat> &seats() { return m_seats; }

    // Seat sessions. A session that ended stays listed (its key is then answered as
    // ended, and its start key still replays); the seat itself is freed.
    StandinSeatSession *seatSession(const QString &sessionKey);
    StandinSeatSession *seatSessionByStartKey(const QString &startRequestKey);
    // Takes the first free seat for the member; none when every seat is taken.
    StandinSeatSession *startSeatSession(const StandinMember &member,
                                         const QString &startRequestKey, qsizetype avoidSeat = -1);
    const QList<StandinSeatSession> &seatSessions() const { return m_seatSessions; }

    // `ready` arrived: billing starts now, or after as many heartbeats as set.
    void markReady(StandinSeatSession &session);
    // A heartbeat arrived; billing may start, and a member out of minutes is ended.
    void recordHeartbeat(StandinSeatSession &session);
    bool isBilling(const StandinSeatSession &session) const;
    qint64 billedSeconds(const StandinSeatSession &session) const;
    qint64 remainingMinutes(const StandinSeatSession &session) const;
    // Ends the session, charges the member the billed minutes and frees the seat.
    void endSeatSession(StandinSeatSession &session, const QString &reason,
                        std::optional<int> resultCode, const QString &detailCode = {});

    // What tests and the demo turn: how fast billed time runs (billed minutes per real
    // second; 1/60 is real time), when billing starts after `ready` (0 at once, n at
    // the n-th heartbeat, -1 never), and refusals the next requests of an op receive.
    void setMinutesPerSecond(double factor) { m_minutesPerSecond = factor; }
    double minutesPerSecond() const { return m_minutesPerSecond; }
    void setBillingAfterHeartbeats(int heartbeats) { m_billingAfterHeartbeats = heartbeats; }
    void refuseNext(const QString &op, const QString &code, int times = 1);
    // Forgets the refusals still waiting for the op.
    void clearRefusals(const QString &op) { m_refusals.remove(op); }
    std::optional<QString> takeRefusal(const QString &op);

    // The service's own verdicts on a session, as later replies report them.
    void markGone(const QString &sessionKey);
    void markMoved(const QString &sessionKey);
    void setSeatHealth(const QString &sessionKey, const QString &health);

    StandinWaitQueue &waitQueue() { return m_waitQueue; }

    // A new push-channel ticket of the service's three-part form for the session.
    QString issueSocketTicket(const QString &sessionKey);
    // The session a ticket was handed out for.
    StandinSeatSession *seatSessionOfTicket(const QString &ticket);
    // A seat comes free (a test's stand-in for a PC bang customer leaving); the queue
    // moves up.
    void freeSeat(qsizetype seatIndex);

private:
    void startBilling(StandinSeatSession &session);

    QList<StandinMember> m_members;
    QList<StandinSeat> m_seats;
    QList<StandinSeatSession> m_seatSessions;
    QHash<QString, QStringList> m_refusals;
    StandinWaitQueue m_waitQueue;
    double m_minutesPerSecond = 1.0 / 60.0;
    int m_billingAfterHeartbeats = 0;
};

} // namespace kavnir::standin
