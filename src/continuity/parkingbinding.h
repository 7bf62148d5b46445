#pragma once

#include "continuity/parkedsessionticket.h"
#include "continuity/parkreplies.h"
#include "seat/connectblockers.h"
#include "seat/endrequestretry.h"
#include "seat/seatcollaborators.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavnir {

class Continuity;
class ExitIntentResender;
class ExitQuestionPort;
class SeatSession;
class ShellPort;

// Program exit 2 and everything that follows from it: parking the live seat with its
// ticket, closing only the launcher, the parked-session check after login, the parked
// lobby with its resume, and the clean-up once a resumed seat is confirmed. Changes the
// continuity state through its owner; the seat session reaches it as its ParkedResume.
class ParkingBinding : public QObject, public ParkedResume
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool hasTicket READ hasTicket NOTIFY changed)
    Q_PROPERTY(bool parkedState READ isParkedState NOTIFY changed)
    Q_PROPERTY(bool parkedConfirmed READ isParkedConfirmed NOTIFY changed)
    Q_PROPERTY(bool checking READ isChecking NOTIFY changed)
    Q_PROPERTY(bool recovering READ isRecovering NOTIFY changed)
    Q_PROPERTY(bool resumeRunning READ isResumeRunning NOTIFY changed)
    Q_PROPERTY(bool blocking READ isBlocking NOTIFY changed)
    Q_PROPERTY(QString ticketMemberId READ ticketMemberId NOTIFY changed)
    Q_PROPERTY(QString statusMessage READ statusMessage NOTIFY changed)
    Q_PROPERTY(QDateTime retentionDeadline READ retentionDeadline NOTIFY changed)
    Q_PROPERTY(bool parkOffered READ isParkOffered NOTIFY changed)

public:
    // What the parking flow works with; `endRetryPort` gives how an end the member asked
    // for asks again after an unconfirmed attempt.
    struct Ports
    {
        SeatSession &seat;
        Continuity &continuity;
        ShellPort &shell;
        ExitQuestionPort &questions;
        ExitIntentResender &exitIntents;
        std::function<EndRetryPort()> endRetryPort;
    };

    ParkingBinding(Ports ports, QObject *parent);
    ~ParkingBinding() override;

    bool hasTicket() const;
    bool isParkedState() const;
    bool isParkedConfirmed() const;
    bool isChecking() const;
    bool isRecovering() const;
    bool isResumeRunning() const;
    bool isBlocking() const;
    QString ticketMemberId() const;
    QString statusMessage() const;
    QDateTime retentionDeadline() const;
    // Program exit 2 is offered on the connection screen.
    bool isParkOffered() const;

    // The resume `attempt` of `memberId` still owns the screen.
    bool isResumeAttemptCurrent(quint64 attempt, const QString &memberId) const;

    // The park conditions of the connection screen.
    bool canParkFromConnectedScreen() const;
    bool canParkFromClosedScreen() const;
    bool canExitKeepingParkedSeat() const;
    // The window close of a kept seat: only the launcher goes, the seat keeps running.
    QCoro::Task<bool> closeKeepingPark(QString detail);

    // Program exit 2 of the connection screen and the remote-screen-closed notice, once
    // the member answered its question with yes.
    Q_INVOKABLE void parkAndExit();
    // The parked lobby's two exits, once the member answered their question with yes.
    Q_INVOKABLE void parkExitFromLobby();
    Q_INVOKABLE void endParkedSessionFromLobby();
    // The lobby's reconnect action for a kept seat or a resume to recover.
    Q_INVOKABLE void resumeParkedSession();
    // The lobby's connect button while a kept seat is shown: resume, or check again.
    Q_INVOKABLE void runLobbyAction();

    // The controller's start: whether a ticket file holds new seats back.
    void loadParkedArtifactStatus();
    // After a login; true when a kept seat (or a resume to recover) is shown.
    QCoro::Task<bool> checkParkedSessionAfterLogin();
    // The server-ended notice's new connection.
    void cleanUpBeforeNewConnect();
    void addConnectBlockers(ConnectBlockers &blockers) const;
    // Run by the parked-session check for the member's ticket: removes the record of
    // the take-over that left this ticket.
    void setCompletedHandoffCleanUp(std::function<void(const ParkedSessionTicket &)> cleanUp)
    {
        m_completedHandoffCleanUp = std::move(cleanUp);
    }

    // ParkedResume.
    bool isResumedPark(const ServiceSession &session) const override;
    QCoro::Task<> finishParkedResume(std::shared_ptr<ServiceSession> session) override;
    void dropResumeInFlight() override;
    bool cleanUpParkedTicketAfterEnd(const std::optional<QString> &endedSessionKey) override;

Q_SIGNALS:
    void changed();

private:
    // "[code] message" of a prepare that did not grant the park.
    static QString prepareFailureText(const QString &code, const QString &message);
    static QCoro::Task<> parkAndExitFlow(QPointer<ParkingBinding> self);
    static QCoro::Task<> parkSeat(QPointer<ParkingBinding> self,
                                  std::shared_ptr<ServiceSession> session);
    static QCoro::Task<std::optional<ParkedSessionTicket>>
    preparePark(QPointer<ParkingBinding> self, std::shared_ptr<ServiceSession> session,
                ParkedSessionTicket ticket);
    static QCoro::Task<bool> closeConnectorKeepingPark(QPointer<ParkingBinding> self,
                                                       std::shared_ptr<ServiceSession> session,
                                                       QString detail);
    static QCoro::Task<> parkExitFromLobbyFlow(QPointer<ParkingBinding> self);
    static QCoro::Task<> endParkedSessionFlow(QPointer<ParkingBinding> self);
    static QCoro::Task<> awaitPendingParkOp(QPointer<ParkingBinding> self);
    static QCoro::Task<bool> checkFlow(QPointer<ParkingBinding> self);
    static QCoro::Task<bool> checkTicket(QPointer<ParkingBinding> self, ParkedSessionTicket ticket);
    static QCoro::Task<> resumeFlow(QPointer<ParkingBinding> self);
    static QCoro::Task<> resumeAttempt(QPointer<ParkingBinding> self, quint64 attempt,
                                       QString memberId);
    static QCoro::Task<> handleLateResumeAnswer(QPointer<ParkingBinding> self,
                                                std::shared_ptr<ServiceSession> session,
                                                QString reason, ResumeResult result,
                                                ParkedSessionTicket ticket);
    static QCoro::Task<> finishFlow(QPointer<ParkingBinding> self,
                                    std::shared_ptr<ServiceSession> session);

    // The member answered the park question before the action was called.
    bool hasEnded(const ServiceSession &session) const;
    bool isParkTicketOfMember(const ParkedSessionTicket &ticket) const;
    bool anyFlowRunning() const;
    void refresh();
    void toast(const QString &text, std::chrono::milliseconds duration);
    void failTheResume(quint64 attempt, const QString &message);

    const QString &memberId() const;

    SeatSession &m_seat;
    Continuity &m_continuity;
    ShellPort &m_shell;
    ExitQuestionPort &m_questions;
    ExitIntentResender &m_exitIntents;
    std::function<EndRetryPort()> m_endRetryPort;
    QString m_parkFailureCode;
    QString m_parkFailureMessage;
    std::function<void(const ParkedSessionTicket &)> m_completedHandoffCleanUp;
};

} // namespace kavnir
