#pragma once

#include "engine/engineevent.h"
#include "engine/enginesupervisor.h"
#include "seat/billedclockreading.h"
#include "seat/billedtimestate.h"
#include "seat/connectblockers.h"
#include "seat/connectionscreenstate.h"
#include "seat/currentsessionstate.h"
#include "seat/heartbeatstate.h"
#include "seat/seatcollaborators.h"
#include "seat/seatshellport.h"
#include "service/servicesession.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace kavnir {

class ExitIntentResender;

// The member's seat session: the live ServiceSession, the connection screen's state, the
// heartbeat and the billed-time clock with their timers, and the one end that logout,
// the window close and every exit use. The flows of the seat session run against it and
// hold a guard on it; it reaches the shell only through its SeatShellPort.
class SeatSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the launcher controller")
    Q_PROPERTY(bool connecting READ isConnecting NOTIFY stateChanged)
    Q_PROPERTY(bool hasSession READ hasSession NOTIFY stateChanged)
    Q_PROPERTY(bool heartbeatInFlight READ isHeartbeatInFlight NOTIFY stateChanged)
    Q_PROPERTY(bool timeCheckInFlight READ isTimeCheckInFlight NOTIFY stateChanged)

public:
    explicit SeatSession(SeatShellPort &shell, QObject *parent = nullptr);
    ~SeatSession() override;

    // --- What QML and the shell read ----------------------------------------------
    bool isConnecting() const { return m_current.connecting; }
    bool hasSession() const { return m_current.hasSession; }
    bool isHeartbeatInFlight() const { return m_heartbeat.flight.isInFlight(); }
    bool isTimeCheckInFlight() const { return m_billedTime.timeCheckInFlight; }
    BilledClockReading billedClockReading() const;

    // --- The state the seat-session flows work on ----------------------------------
    CurrentSessionState &currentSession() { return m_current; }
    const CurrentSessionState &currentSession() const { return m_current; }
    ConnectionScreenState &connectionScreen() { return m_screen; }
    const ConnectionScreenState &connectionScreen() const { return m_screen; }
    HeartbeatState &heartbeat() { return m_heartbeat; }
    BilledTimeState &billedTime() { return m_billedTime; }

    SeatShellPort &shell() { return m_shell; }
    bool isMounted() const { return m_shell.isMounted(); }
    bool isExiting() const { return m_shell.isExiting(); }
    bool isLoggedIn() const { return m_shell.isLoggedIn(); }
    const MemberState &member() const { return m_shell.member(); }
    // The connector is looked for beside the launcher unless another supervisor is
    // handed in (tests point it at a folder of their own); none returns to the
    // program's own.
    EngineSupervisor &supervisor();
    void useSupervisor(EngineSupervisor *supervisor) { m_supervisor = supervisor; }

    // The features owned by other objects; none leaves the feature out.
    void setWaitQueue(WaitQueueEntrance *queue) { m_waitQueue = queue; }
    void setControlChannel(ControlChannel *channel) { m_controlChannel = channel; }
    void setParkedResume(ParkedResume *parking) { m_parking = parking; }
    void setConnectBlockersSource(std::function<ConnectBlockers()> source);
    // Keeps program-exit intents re-sent until confirmed; none leaves them in memory.
    void setExitIntentResender(ExitIntentResender *resender) { m_exitIntents = resender; }
    ExitIntentResender *exitIntentResender() const { return m_exitIntents; }

    // Tells whoever draws the session that its state changed.
    void rebuild();
    void setViewIndex(LauncherView::Page page) { m_shell.setViewIndex(page); }
    void showToast(const QString &text, std::chrono::milliseconds duration,
                   const QString &accentColour = {});
    void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                          const QString &title);
    void bringWindowToFront() { m_shell.bringWindowToFront(); }

    // --- Operations ----------------------------------------------------------------

    // The lobby's connect button; runs on its own with its guard.
    QCoro::Task<> connect();
    // The end of the live session with its clean-up; true when the service confirmed
    // it (or there was nothing to end). Unconfirmed, the session stays live and
    // watched. Logout, the window close and every exit end the session through this.
    // With `exitIntent` (or a session already marked) it is a program exit 1.
    QCoro::Task<bool> end(QString detail, QString endKind, int exitCode = 0,
                          bool exitIntent = false);
    // The account card's time buttons: the service's own count of the session.
    Q_INVOKABLE void checkServerTime(bool elapsedMode);

    void startHeartbeatTimer();
    void cancelHeartbeatTimer();
    void cancelWatchdogTimers();
    // Restarts the billed-time clock's count from the member's remaining minutes.
    void resetRemainingTimeClock(qint64 minutes);
    // Forgets what a logout leaves behind: the seat-reassignment panel and the
    // server-ended notice.
    void forgetViewsForLogout();
    void forgetReassignmentPanel();

    ConnectBlockers connectBlockers() const;
    std::optional<QString> enterWaitQueue(const QJsonObject &queueReply);
    void clearQueueClaimRecordOf(const ServiceSession &session);
    void startControlSocket(std::shared_ptr<ServiceSession> session);
    void closeControlSocket();
    bool isResumedPark(const ServiceSession &session) const;
    QCoro::Task<> finishParkedResume(std::shared_ptr<ServiceSession> session);
    void dropResumeInFlight();
    // True when no parked recovery information of the ended session is left (a seat
    // session without parking has none).
    bool cleanUpParkedTicketAfterEnd(const std::optional<QString> &endedSessionKey);

    // An engine failure of the session: reports it, stops the engine, and either keeps
    // a session whose picture was confirmed or ends the failed attempt on the service
    // and shows the failure.
    QCoro::Task<> handleEngineFailure(std::shared_ptr<ServiceSession> session, EngineEvent event);
    // The service ended the session: raises the server-ended notice and forgets the
    // session after stopping the engine.
    QCoro::Task<> handleServerSessionEnd(std::shared_ptr<ServiceSession> session, QString reason);
    void reportSessionEndFailure(const QString &title, const QString &text);
    // The connection-error report to the service.
    QCoro::Task<> reportConnectionError(std::shared_ptr<ServiceSession> session, QString text,
                                        QString category, int legacyCode);
    void exitProgramFully(const QString &detail, const QString &endKind, int exitCode);

    // Failure texts and codes.
    int supportCodeForLegacyCode(int legacyCode, const QString &text) const;
    QString connectFailureMessage(int legacyCode, const QString &text) const;
    QString engineFailureShortLabel(int legacyCode) const;

Q_SIGNALS:
    // The session's own properties.
    void stateChanged();
    // The connection screen's state.
    void screenChanged();

private:
    struct Snapshot
    {
        bool connecting = false;
        bool hasSession = false;
        bool heartbeatInFlight = false;
        bool timeCheckInFlight = false;
        friend bool operator==(const Snapshot &, const Snapshot &) = default;
    };
    Snapshot snapshot() const;

    SeatShellPort &m_shell;
    QPointer<EngineSupervisor> m_supervisor;
    WaitQueueEntrance *m_waitQueue = nullptr;
    ControlChannel *m_controlChannel = nullptr;
    ParkedResume *m_parking = nullptr;
    std::function<ConnectBlockers()> m_blockers;
    ExitIntentResender *m_exitIntents = nullptr;

    CurrentSessionState m_current;
    ConnectionScreenState m_screen;
    HeartbeatState m_heartbeat;
    BilledTimeState m_billedTime;
    Snapshot m_lastSnapshot;
};

// Makes `session` the live session (none clears it).
void setLiveSession(CurrentSessionState &state, std::shared_ptr<ServiceSession> session);

// The session is the one whose heartbeat runs.
bool isLiveSession(const SeatSession &seat, const std::shared_ptr<ServiceSession> &session);

// A remaining-minutes value from a reply: negative values count as 0.
void storeRemainingMinutes(SeatSession &seat, std::optional<int> minutes);

} // namespace kavnir
