#pragma once

#include "account/loginformstate.h"
#include "account/memberstate.h"
#include "continuity/recoverystore.h"
#include "controller/billedtimestate.h"
#include "controller/busystate.h"
#include "controller/connectionscreenstate.h"
#include "controller/continuitystate.h"
#include "controller/controllerenvironment.h"
#include "controller/currentsessionstate.h"
#include "controller/exitstate.h"
#include "controller/heartbeatstate.h"
#include "controller/loginpagebinding.h"
#include "controller/notifier.h"
#include "controller/programexitstate.h"
#include "controller/sessionlogbinding.h"
#include "controller/sessionpagebinding.h"
#include "controller/viewstate.h"
#include "ui/remainingtimeview.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace kavnir {

class MainWindowManager;

// The hub of the launcher: owns the member's state, the busy lock, the timers and the
// routing between views. The screens bind to its properties; every property shares
// the one change signal, so a change anywhere redraws what depends on it.
class LauncherController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY stateChanged)
    Q_PROPERTY(kavnir::Notifier *notifier READ notifier CONSTANT)
    Q_PROPERTY(int viewIndex READ viewIndex NOTIFY stateChanged)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY stateChanged)
    Q_PROPERTY(int spectatingPageIndex READ spectatingPageIndex NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY stateChanged)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY stateChanged)
    Q_PROPERTY(kavnir::LoginPageBinding *loginPage READ loginPage CONSTANT)
    Q_PROPERTY(kavnir::SessionLogBinding *sessionLog READ sessionLog CONSTANT)
    Q_PROPERTY(kavnir::SessionPageBinding *sessionPage READ sessionPage CONSTANT)
    Q_PROPERTY(QString memberId READ memberId NOTIFY stateChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY stateChanged)
    Q_PROPERTY(QString gameName READ gameName NOTIFY stateChanged)
    Q_PROPERTY(kavnir::RemainingTimeView remainingTime READ remainingTime NOTIFY stateChanged)
    Q_PROPERTY(bool timeCheckInFlight READ isTimeCheckInFlight NOTIFY stateChanged)
    Q_PROPERTY(bool heartbeatInFlight READ isHeartbeatInFlight NOTIFY stateChanged)
    Q_PROPERTY(int gameMode READ gameMode NOTIFY stateChanged)
    Q_PROPERTY(QVariantList allowedGameModes READ allowedGameModes NOTIFY stateChanged)
    Q_PROPERTY(bool gameModeLocked READ isGameModeLocked NOTIFY stateChanged)
    Q_PROPERTY(int streamingPreset READ streamingPreset NOTIFY stateChanged)
    Q_PROPERTY(bool connectionStarting READ isConnectionStarting NOTIFY stateChanged)
    Q_PROPERTY(bool lobbyBackEnabled READ isLobbyBackEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool closeEnabled READ isCloseEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool staff READ isStaff CONSTANT)
    Q_PROPERTY(QString staffTabLabel READ staffTabLabel CONSTANT)
    Q_PROPERTY(QVariantList sidebarEntries READ sidebarEntries CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
    Q_PROPERTY(bool exitQuestionOpen READ isExitQuestionOpen NOTIFY stateChanged)

public:
    explicit LauncherController(QObject *parent = nullptr);
    explicit LauncherController(ControllerEnvironment environment, QObject *parent = nullptr);
    ~LauncherController() override;

    void classBegin() override {}
    // The controller's start, once QML has set it up.
    void componentComplete() override;

    QWindow *window() const { return m_window; }
    void setWindow(QWindow *window);
    Notifier *notifier() { return &m_notifier; }
    int viewIndex() const { return m_views.viewIndex; }
    int tabIndex() const { return m_views.tabIndex; }
    int spectatingPageIndex() const { return m_views.spectatingPageIndex; }
    bool isBusy() const { return m_busy.lockHeld; }
    bool isLoggedIn() const { return m_login.loggedIn; }
    LoginPageBinding *loginPage() { return &m_loginPage; }
    SessionLogBinding *sessionLog() { return &m_sessionLog; }
    SessionPageBinding *sessionPage() { return &m_sessionPage; }
    QString memberId() const { return m_member.memberId; }
    QString displayName() const { return m_member.displayName; }
    QString gameName() const { return m_member.gameName; }
    RemainingTimeView remainingTime() const;
    bool isTimeCheckInFlight() const { return m_billedTime.timeCheckInFlight; }
    bool isHeartbeatInFlight() const { return m_heartbeat.inFlight; }
    int gameMode() const { return m_member.gameMode; }
    QVariantList allowedGameModes() const;
    bool isGameModeLocked() const;
    int streamingPreset() const { return m_member.streamingPreset; }
    bool isConnectionStarting() const;
    bool isLobbyBackEnabled() const;
    bool isCloseEnabled() const;
    bool isStaff() const;
    QString staffTabLabel() const;
    QVariantList sidebarEntries() const;
    QString versionText() const;
    QString supportPhone() const;
    bool isExitQuestionOpen() const { return m_exit.exitDialogOpen; }
    bool isMounted() const { return m_mounted; }

    const LoginFormState &loginForm() const { return m_login; }
    const MemberState &member() const { return m_member; }
    const ContinuityState &continuity() const { return m_continuity; }
    const HeartbeatState &heartbeat() const { return m_heartbeat; }
    const BilledTimeState &billedTime() const { return m_billedTime; }

    // The flows that live beside the controller change its state through these and
    // then call rebuild().
    LoginFormState &mutableLoginForm() { return m_login; }
    MemberState &mutableMember() { return m_member; }
    ContinuityState &mutableContinuity() { return m_continuity; }
    CurrentSessionState &mutableCurrentSession() { return m_session; }
    void rebuild();
    void setViewIndex(int viewIndex);
    // Made on first use; throws when this computer offers no place for it.
    const RecoveryStore &recoveryStore();

    Q_INVOKABLE void selectTab(int tabIndex);
    // The lobby's choices: a mode the member may not use is ignored; the preset is kept
    // for the next start without waiting for the write.
    Q_INVOKABLE void chooseGameMode(int mode);
    Q_INVOKABLE void chooseStreamingPreset(int presetId);
    // The lobby's connect button: the connect flow under the busy lock.
    Q_INVOKABLE virtual void requestConnect();
    // The time-credit button's action, which arrives with the time-credit purchase.
    Q_INVOKABLE virtual void openTimeCredit() {}
    // Runs what waits for the first frame, in the order it was scheduled.
    Q_INVOKABLE void onFirstFrame();
    // The window's close button, taken over from the window manager.
    Q_INVOKABLE void onWindowClose();
    Q_INVOKABLE void answerExitQuestion(bool yes);

    // Runs `action` only while mounted and while no other action holds the lock. A
    // second action meanwhile is dropped; an error releases the lock and is passed on.
    QCoro::Task<void> runUnderBusyLock(std::function<QCoro::Task<void>()> action);

    // Where a member goes after logging in; clears its running flag also on an error.
    QCoro::Task<void> routeAfterLogin();

    void bringWindowToFront();

    void startHeartbeatTimer();
    void cancelHeartbeatTimer();
    void cancelWatchdogTimers();
    void closeControlSocket();
    void resetRemainingTimeClock(qint64 minutes);
    void closeWatchViewer();

    bool isResumeAttemptCurrent(quint64 attempt, const QString &memberId) const;

Q_SIGNALS:
    void stateChanged();

protected:
    // Post-login routing steps whose work arrives with the continuity and wait-queue
    // flows. Each completes at once until then.
    virtual QCoro::Task<void> checkParkedSessionAfterLogin();
    virtual QCoro::Task<bool> checkHandoffAfterLogin();
    virtual QCoro::Task<bool> recoverQueueClaim();
    virtual QCoro::Task<void> probeWaitQueueAfterLogin();

private:
    friend class LoginPageBinding;
    friend class SessionPageBinding;

    static QCoro::Task<void> routeAfterLoginSteps(QPointer<LauncherController> self,
                                                  QString memberId);

    void runAfterFirstFrame(std::function<void()> callback);
    MainWindowManager *windowManager() const;
    void attachWindowListener();
    void detachWindowListener();

    // Start-up steps whose work arrives with later flows; they do nothing yet.
    void loadParkedArtifactStatus();
    void resendStoredExitIntentOnStart();
    void deleteLegacyEngineExecutables();
    void runAutoUpdate();

    void logStart();
    void restoreStreamingPreset();
    void restoreLoginFields();
    bool autologinMarkerExists() const;
    void forgetReassignmentPanel();

    ControllerEnvironment m_environment;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_windowListener;
    Notifier m_notifier;
    bool m_mounted = false;
    bool m_firstFrameSeen = false;
    QList<std::function<void()>> m_afterFirstFrame;

    LoginFormState m_login;
    MemberState m_member;
    ViewState m_views;
    BilledTimeState m_billedTime;
    CurrentSessionState m_session;
    HeartbeatState m_heartbeat;
    ProgramExitState m_programExit;
    ExitState m_exit;
    BusyState m_busy;
    ContinuityState m_continuity;
    ConnectionScreenState m_connection;
    std::optional<RecoveryStore> m_recoveryStore;
    // Groups that join with their flows: the wait queue, the push control socket, the
    // engine, the end reservation, the notices and spectating.

    // Last, so that they go first: they reach into the state above.
    SessionLogBinding m_sessionLog;
    LoginPageBinding m_loginPage;
    SessionPageBinding m_sessionPage;
};

} // namespace kavnir
