#pragma once

#include "controller/billedtimestate.h"
#include "controller/busystate.h"
#include "controller/connectionscreenstate.h"
#include "controller/continuitystate.h"
#include "controller/controllerenvironment.h"
#include "controller/currentsessionstate.h"
#include "controller/exitstate.h"
#include "controller/heartbeatstate.h"
#include "controller/loginformstate.h"
#include "controller/memberstate.h"
#include "controller/notifier.h"
#include "controller/programexitstate.h"
#include "controller/viewstate.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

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
    Q_PROPERTY(int streamingPreset READ streamingPreset NOTIFY stateChanged)
    Q_PROPERTY(bool rememberPassword READ rememberPassword NOTIFY stateChanged)
    Q_PROPERTY(QString memberIdFieldText READ memberIdFieldText NOTIFY stateChanged)
    Q_PROPERTY(QString passwordFieldText READ passwordFieldText NOTIFY stateChanged)
    Q_PROPERTY(QString pendingFocus READ pendingFocus NOTIFY stateChanged)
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
    int streamingPreset() const { return m_member.streamingPreset; }
    bool rememberPassword() const { return m_login.rememberPassword; }
    QString memberIdFieldText() const { return m_login.memberId.text; }
    QString passwordFieldText() const { return m_login.password.text; }
    QString pendingFocus() const;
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

    Q_INVOKABLE void selectTab(int tabIndex);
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
    void resetRemainingTimeClock(int minutes);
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
    static QCoro::Task<void> routeAfterLoginSteps(QPointer<LauncherController> self,
                                                  QString memberId);

    void runAfterFirstFrame(std::function<void()> callback);
    MainWindowManager *windowManager() const;
    void attachWindowListener();
    void detachWindowListener();

    // Start-up steps whose work arrives with later flows; they do nothing yet.
    void attachLedgerMirror();
    void detachLedgerMirror();
    void loadParkedArtifactStatus();
    void resendStoredExitIntentOnStart();
    void deleteLegacyEngineExecutables();
    void runAutoUpdate();
    void onHeartbeatTick();

    void logStart();
    void restoreStreamingPreset();
    void restoreLoginFields();
    bool autologinMarkerExists() const;
    QString readRememberedPassword() const;
    void deleteRememberedPassword();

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
    // Groups that join with their flows: the ledger mirror, the wait queue, the push
    // control socket, the engine, the end reservation, the notices and spectating.
};

} // namespace kavnir
