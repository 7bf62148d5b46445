#pragma once

#include "continuity/queueclaimstate.h"
#include "seat/waitqueueentry.h"
#include "seat/waitqueueport.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace kavnir {

// The member's place in the wait queue: the reservation the service reported, its
// polling at the service's pace, the offer countdown, cancel and leaving with the
// reservation kept, and the claim that is under way or must be repeated. Every step
// that starts or forgets queue work raises the generation, so a timer or a reply of an
// earlier step does nothing. It reaches the shell only through its port, which must
// outlive it.
class WaitQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the seat session")
    Q_PROPERTY(bool hasEntry READ hasEntry NOTIFY changed)
    Q_PROPERTY(bool active READ isActive NOTIFY changed)
    Q_PROPERTY(bool offered READ isOffered NOTIFY changed)
    Q_PROPERTY(QString status READ statusName NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(int position READ position NOTIFY changed)
    Q_PROPERTY(bool operationRunning READ isOperationRunning NOTIFY changed)
    Q_PROPERTY(bool claimPending READ isClaimPending NOTIFY changed)
    Q_PROPERTY(bool offerClockKnown READ isOfferClockKnown NOTIFY changed)
    Q_PROPERTY(qint64 offerRemainingMs READ offerRemainingMs NOTIFY changed)
    Q_PROPERTY(bool cancelQuestionOpen READ isCancelQuestionOpen NOTIFY changed)

public:
    explicit WaitQueue(WaitQueuePort &port, QObject *parent = nullptr);
    ~WaitQueue() override;

    WaitQueuePort &port() { return m_port; }

    // The reservation shown in the lobby; null when there is none.
    const WaitQueueEntry *currentEntry() const { return m_entry.get(); }
    bool hasEntry() const { return bool(m_entry); }
    bool isActive() const { return m_entry && m_entry->isLive(); }
    bool isOffered() const { return m_entry && m_entry->isOffered(); }
    // The status's own name ("offeredUnknown"); "waiting" without an entry.
    QString statusName() const;
    QString label() const;
    // 0 when the entry has no place in the queue.
    int position() const;
    // A claim or a cancel is in progress.
    bool isOperationRunning() const { return m_operationRunning; }
    bool isClaimPending() const { return bool(m_claimSession); }
    bool isStatusRequestInFlight() const { return m_statusRequestInFlight; }
    bool isOfferClockKnown() const { return offerTimeRemaining().has_value(); }
    // -1 when the offer's remaining time is not known.
    qint64 offerRemainingMs() const;
    bool isCancelQuestionOpen() const { return m_cancelQuestionOpen; }
    quint64 generation() const { return m_generation; }

    // The offer's remaining time by the service's clock; none without an offer or
    // before the service's time is known.
    std::optional<std::chrono::milliseconds> offerTimeRemaining() const;

    // The session that carries a claim of the offer; no status requests while it is set.
    std::shared_ptr<ServiceSession> claimSession() const { return m_claimSession; }
    void setClaimSession(std::shared_ptr<ServiceSession> session);

    // The pending claim record and whether its file could be read.
    QueueClaimState &claimState() { return m_claims; }
    const QueueClaimState &claimState() const { return m_claims; }

    // Makes `entry` the current reservation and starts its polling and countdown.
    // `restored`: found again after a login rather than just joined.
    void enterWaitQueue(const WaitQueueEntry &entry, bool restored = false);
    // A start refused with NO_FREE_SEAT: joins with the reply's live entry and answers
    // the toast text; none when the reply holds no live entry.
    std::optional<QString> enterAfterNoFreeSeat(const QJsonObject &refusedStartReply);
    void scheduleQueuePoll(quint64 generation, int pollDelaySeconds);
    void pollWaitQueueStatus(quint64 generation);
    void applyQueuePoll(const WaitQueueEntry &entry, quint64 generation);
    // A terminal status: forgets the reservation and tells the member why.
    void endWaitQueue(const WaitQueueEntry &entry);
    // Forgets the reservation locally; sends nothing.
    void resetWaitQueue();
    void startOfferCountdown();
    // After a login: restores a reservation of this member that the service still holds.
    QCoro::Task<> probeWaitQueueAfterLogin(QString memberId);
    QCoro::Task<> cancelQueueReservation();

    // A claim starts: polling and the countdown stop, the panel's buttons wait.
    quint64 beginClaim();
    // A claim stopped before or without an answer: back to the lobby with the entry.
    // `keepClaim` keeps the claim session and polling off, so that connect now repeats
    // the very same request.
    void finishClaimAttempt(const QString &entryToken, bool keepClaim);
    // A claim refused with a changed live entry: that entry becomes current.
    void returnFromRefusedClaim(const WaitQueueEntry &entry);

    // The panel's actions.
    Q_INVOKABLE void requestConnectNow();
    Q_INVOKABLE void confirmCancelQueueReservation();
    Q_INVOKABLE void answerCancelQuestion(bool yes);
    Q_INVOKABLE void exitKeepingQueueReservation();

Q_SIGNALS:
    void changed();
    // Connect now on an offered entry: the connect flow claims currentEntry().
    void claimRequested();

private:
    static QCoro::Task<> runStatusPoll(QPointer<WaitQueue> self, quint64 generation,
                                       std::shared_ptr<const WaitQueueEntry> entry,
                                       QueueCredentials credentials);
    static QCoro::Task<> runProbe(QPointer<WaitQueue> self, QString memberId);
    static QCoro::Task<> runCancel(QPointer<WaitQueue> self);

    void rebuild();
    void setServerClock(const QDateTime &serverTime);
    void onOfferTick();
    void clearSettledClaimRecord(const WaitQueueEntry &entry);

    WaitQueuePort &m_port;
    std::shared_ptr<const WaitQueueEntry> m_entry;
    std::shared_ptr<ServiceSession> m_claimSession;
    QueueClaimState m_claims;
    quint64 m_generation = 0;
    QTimer m_pollTimer;
    quint64 m_pollGeneration = 0;
    QTimer m_offerTimer;
    std::shared_ptr<const WaitQueueEntry> m_countdownEntry;
    bool m_statusRequestInFlight = false;
    bool m_operationRunning = false;
    bool m_cancelQuestionOpen = false;
    std::optional<qint64> m_revisionPolledAtExpiry;
    std::optional<QDateTime> m_serverClock;
    QElapsedTimer m_serverClockWatch;
};

} // namespace kavnir
