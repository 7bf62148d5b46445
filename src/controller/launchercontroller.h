#pragma once

#include "account/chargebinding.h"
#include "account/inquirybinding.h"
#include "account/loginformstate.h"
#include "account/loginshellport.h"
#include "account/memberlogin.h"
#include "account/memberstate.h"
#include "account/signupbinding.h"
#include "account/updatebinding.h"
#include "common/shellport.h"
#include "continuity/continuity.h"
#include "continuity/handoffbinding.h"
#include "continuity/parkingbinding.h"
#include "continuity/recoverystore.h"
#include "continuity/transferreleasebinding.h"
#include "controller/busystate.h"
#include "controller/controllerenvironment.h"
#include "controller/endreservationbinding.h"
#include "controller/exitconfirmationbinding.h"
#include "controller/exitstate.h"
#include "controller/notifier.h"
#include "controller/programexitstate.h"
#include "controller/sessionlogbinding.h"
#include "controller/sessionpagebinding.h"
#include "controller/viewstate.h"
#include "seat/alternateseatbinding.h"
#include "seat/controlsocketbinding.h"
#include "seat/programexitbinding.h"
#include "seat/remotescreenbinding.h"
#include "seat/seatsession.h"
#include "seat/seatshellport.h"
#include "seat/sessionendbinding.h"
#include "seat/waitqueuebinding.h"
#include "ui/remainingtimeview.h"
#include "watch/watchbinding.h"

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

// The hub of the launcher: owns the member's state, the busy lock and the routing
// between views, and composes the seat session, which owns everything of the session
// itself. The screens bind to its properties, each group with its own change signal.
class LauncherController : public QObject,
                           public QQmlParserStatus,
                           private SeatShellPort,
                           private LoginShellPort,
                           private ShellPort
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QWindow *window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(kavnir::Notifier *notifier READ notifier CONSTANT)
    Q_PROPERTY(int viewIndex READ viewIndex NOTIFY viewChanged)
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY viewChanged)
    Q_PROPERTY(int spectatingPageIndex READ spectatingPageIndex NOTIFY viewChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY controlsChanged)
    Q_PROPERTY(bool loggedIn READ isLoggedIn NOTIFY memberChanged)
    Q_PROPERTY(kavnir::MemberLogin *loginPage READ loginPage CONSTANT)
    Q_PROPERTY(kavnir::SessionLogBinding *sessionLog READ sessionLog CONSTANT)
    Q_PROPERTY(kavnir::SessionPageBinding *sessionPage READ sessionPage CONSTANT)
    Q_PROPERTY(kavnir::SeatSession *seat READ seat CONSTANT)
    Q_PROPERTY(kavnir::WaitQueue *waitQueue READ waitQueue CONSTANT)
    Q_PROPERTY(kavnir::SessionEndBinding *sessionEnd READ sessionEnd CONSTANT)
    Q_PROPERTY(kavnir::WatchBinding *watch READ watch CONSTANT)
    Q_PROPERTY(kavnir::RemoteScreenBinding *remoteScreen READ remoteScreen CONSTANT)
    Q_PROPERTY(kavnir::EndReservationBinding *endReservation READ endReservation CONSTANT)
    Q_PROPERTY(kavnir::AlternateSeatBinding *alternateSeat READ alternateSeat CONSTANT)
    Q_PROPERTY(kavnir::ParkingBinding *parking READ parking CONSTANT)
    Q_PROPERTY(kavnir::SignUpBinding *signUp READ signUp CONSTANT)
    Q_PROPERTY(kavnir::ChargeBinding *charge READ charge CONSTANT)
    Q_PROPERTY(kavnir::InquiryBinding *inquiry READ inquiry CONSTANT)
    Q_PROPERTY(kavnir::WatchViewportController *watchViewport READ watchViewport NOTIFY
                   watchViewportChanged)
    Q_PROPERTY(kavnir::UpdateBinding *selfUpdate READ selfUpdate CONSTANT)
    Q_PROPERTY(QString memberId READ memberId NOTIFY memberChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY memberChanged)
    Q_PROPERTY(QString gameName READ gameName NOTIFY memberChanged)
    Q_PROPERTY(
        kavnir::RemainingTimeView remainingTime READ remainingTime NOTIFY remainingTimeChanged)
    Q_PROPERTY(int gameMode READ gameMode NOTIFY memberChanged)
    Q_PROPERTY(QVariantList allowedGameModes READ allowedGameModes NOTIFY memberChanged)
    Q_PROPERTY(bool gameModeLocked READ isGameModeLocked NOTIFY memberChanged)
    Q_PROPERTY(int streamingPreset READ streamingPreset NOTIFY memberChanged)
    Q_PROPERTY(bool connectionStarting READ isConnectionStarting NOTIFY controlsChanged)
    Q_PROPERTY(bool lobbyBackEnabled READ isLobbyBackEnabled NOTIFY controlsChanged)
    Q_PROPERTY(bool closeEnabled READ isCloseEnabled NOTIFY controlsChanged)
    Q_PROPERTY(bool staff READ isStaff CONSTANT)
    Q_PROPERTY(QString staffTabLabel READ staffTabLabel CONSTANT)
    Q_PROPERTY(QVariantList sidebarEntries READ sidebarEntries CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
    Q_PROPERTY(kavnir::ExitConfirmationBinding *exitConfirmation READ exitConfirmation CONSTANT)
    Q_PROPERTY(kavnir::ProgramExitBinding *programExit READ programExit CONSTANT)
    Q_PROPERTY(kavnir::HandoffBinding *handoff READ handoff CONSTANT)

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
    int spectatingPageIndex() const
    {
        return m_watch.isSpectating() ? LauncherView::Watch : LauncherView::Workspace;
    }
    bool isBusy() const override { return m_busy.lockHeld; }
    // An end of the member's session is on its way (a logout's, a close's or an exit's):
    // nothing may reopen, close or end that session beside it.
    bool isEndingSession() const override
    {
        return m_sessionEnd.isEndRunning() || m_busy.logoutInProgress || m_exit.exiting;
    }
    bool isLoggedIn() const override { return m_memberLogin.isLoggedIn(); }
    MemberLogin *loginPage() { return &m_memberLogin; }
    SessionLogBinding *sessionLog() { return &m_sessionLog; }
    SessionPageBinding *sessionPage() { return &m_sessionPage; }
    SeatSession *seat() { return &m_seat; }
    WaitQueue *waitQueue() { return m_waitQueue.queue(); }
    SessionEndBinding *sessionEnd() { return &m_sessionEnd; }
    WatchBinding *watch() { return &m_watch; }
    RemoteScreenBinding *remoteScreen() { return &m_remoteScreen; }
    EndReservationBinding *endReservation() { return &m_endReservation; }
    AlternateSeatBinding *alternateSeat() { return &m_alternateSeat; }
    ControlSocketBinding *controlSocket() { return &m_controlSocket; }
    TransferReleaseBinding *transferRelease() { return &m_transferRelease; }
    ParkingBinding *parking() { return &m_parking; }
    SignUpBinding *signUp() { return &m_signUp; }
    ChargeBinding *charge() { return &m_charge; }
    InquiryBinding *inquiry() { return &m_inquiry; }
    WatchViewportController *watchViewport() const { return m_watch.viewport(); }
    UpdateBinding *selfUpdate() { return &m_update; }
    const SeatSession &seatSession() const { return m_seat; }
    QString memberId() const { return m_member.memberId; }
    QString displayName() const { return m_member.displayName; }
    QString gameName() const { return m_member.gameName; }
    RemainingTimeView remainingTime() const;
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
    ExitConfirmationBinding *exitConfirmation() { return &m_exitConfirmation; }
    ProgramExitBinding *programExit() { return &m_programExitBinding; }
    HandoffBinding *handoff() { return &m_handoff; }
    bool isMounted() const override { return m_mounted; }
    bool isExiting() const override { return m_exit.exiting; }

    const LoginFormState &loginForm() const { return m_memberLogin.form(); }
    const MemberState &member() const override { return m_member; }
    const ContinuityState &continuity() const { return m_continuity.state(); }

    void rebuild();
    void setViewIndex(LauncherView::Page page) override;
    // Made on first use; throws when this computer offers no place for it.
    const RecoveryStore &recoveryStore();

    Q_INVOKABLE void selectTab(int tabIndex);
    // The lobby's choices: a mode the member may not use is ignored; the preset is kept
    // for the next start without waiting for the write.
    Q_INVOKABLE void chooseGameMode(int mode);
    Q_INVOKABLE void chooseStreamingPreset(int presetId);
    // The lobby's connect button: the connect flow under the busy lock.
    Q_INVOKABLE void requestConnect() override;
    // The time-credit button's action.
    Q_INVOKABLE virtual void openTimeCredit();
    // Runs what waits for the first frame, in the order it was scheduled.
    Q_INVOKABLE void onFirstFrame();
    // The window's close button, taken over from the window manager.
    Q_INVOKABLE void onWindowClose();

    // Runs `action` only while mounted and while no other action holds the lock. A
    // second action meanwhile is dropped; an error releases the lock and is passed on.
    QCoro::Task<void> runUnderBusyLock(std::function<QCoro::Task<void>()> action) override;

    // Where a member goes after logging in; clears its running flag also on an error.
    QCoro::Task<void> routeAfterLogin();

    void bringWindowToFront() override;

    void closeWatchViewer() override;

Q_SIGNALS:
    void windowChanged();
    // Which page shows.
    void viewChanged();
    // The logged-in member and their choices.
    void memberChanged();
    void remainingTimeChanged();
    // Which controls may be pressed.
    void controlsChanged();
    // Anything at all changed; the bindings that derive from several groups redraw.
    void stateChanged();
    void watchViewportChanged();

protected:
    // The routing steps after login, each handed to the object that owns its flow;
    // virtual so a test can watch the order they run in.
    // True when a kept seat (or a resume to recover) was found.
    virtual QCoro::Task<bool> checkParkedSessionAfterLogin();
    virtual QCoro::Task<bool> checkHandoffAfterLogin();
    virtual QCoro::Task<bool> recoverQueueClaim();
    virtual QCoro::Task<void> probeWaitQueueAfterLogin();

private:
    static QCoro::Task<void> routeAfterLoginSteps(QPointer<LauncherController> self,
                                                  QString memberId);

    // What the reopen of the remote screen needs beyond the seat session.
    ReopenContext reopenContext();
    void runAfterFirstFrame(std::function<void()> callback);
    MainWindowManager *windowManager() const;
    void attachWindowListener();
    void detachWindowListener();

    // Start-up steps, each handed to the object that owns its flow.
    void loadParkedArtifactStatus();
    void resendStoredExitIntentOnStart();
    void deleteLegacyEngineExecutables();
    // The start-up update check, on its own once the first frame is drawn.
    void runAutoUpdate();

    // SeatShellPort.
    void setRemainingMinutes(qint64 minutes) override;
    void setGameMode(int mode) override;
    void sessionChanged() override { rebuild(); }
    void showToast(const QString &text, std::chrono::milliseconds duration,
                   const QString &accentColour) override;
    void showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                          const QString &title) override;
    void exitProgramFully(const QString &detail, const QString &endKind, int exitCode) override;

    // LoginShellPort.
    void setMember(MemberState member) override { m_member = std::move(member); }
    void loginChanged() override { rebuild(); }
    void startRoutingAfterLogin() override;
    bool isIdleForLogout() const override;
    void closeViewerAndDropResume() override;
    void setLogoutInProgress(bool inProgress) override { m_busy.logoutInProgress = inProgress; }

    // ShellPort.
    void refresh() override { rebuild(); }
    LauncherView::Page currentPage() const override { return m_views.viewIndex; }
    void minimiseWindow() override;
    void hideWindow() override;
    void closeWindow() override;
    void showToast(const QString &text, std::chrono::milliseconds duration) override;
    QCoro::Task<> showTimedMessage(QString text, std::chrono::milliseconds duration,
                                   QString title) override;
    void setExiting(bool exiting) override;
    void exitProgram() override;
    bool isLogoutRunning() const override { return m_busy.logoutInProgress; }
    bool isLoginInFlight() const override { return loginForm().loginInFlight; }
    bool isSpectating() const override;
    bool isWatchClosing() const override;
    void startUnderBusyLock(std::function<QCoro::Task<>()> action) override;

    // What each change signal covers; rebuild() emits the signals of the groups that
    // changed.
    struct Snapshot
    {
        int viewIndex = 0;
        int tabIndex = 0;
        int spectatingPageIndex = 0;
        bool loggedIn = false;
        QString memberId;
        QString displayName;
        QString gameName;
        int gameMode = 0;
        int streamingPreset = 0;
        QList<int> allowedGameModes;
        bool gameModeLocked = false;
        RemainingTimeView remainingTime;
        bool busy = false;
        bool connectionStarting = false;
        bool lobbyBackEnabled = false;
        bool closeEnabled = false;
        bool operator==(const Snapshot &) const = default;
    };
    Snapshot snapshot() const;

    void logStart();
    void restoreStreamingPreset();
    void restoreLoginFields();
    bool autologinMarkerExists() const;

    ControllerEnvironment m_environment;
    QPointer<QWindow> m_window;
    QMetaObject::Connection m_windowListener;
    Notifier m_notifier;
    bool m_mounted = false;
    bool m_firstFrameSeen = false;
    QList<std::function<void()>> m_afterFirstFrame;

    MemberState m_member;
    ViewState m_views;
    ProgramExitState m_programExit;
    ExitState m_exit;
    BusyState m_busy;
    Continuity m_continuity;
    Snapshot m_lastSnapshot;
    // Groups that join with their flows: the wait queue, the push control socket, the
    // engine, the end reservation, the notices and spectating.

    // Last, so that they go first: they reach into the state above.
    SeatSession m_seat;
    SessionLogBinding m_sessionLog;
    MemberLogin m_memberLogin;
    SessionPageBinding m_sessionPage;
    WaitQueueBinding m_waitQueue;
    SessionEndBinding m_sessionEnd;
    WatchBinding m_watch;
    UpdateBinding m_update;
    RemoteScreenBinding m_remoteScreen;
    ExitConfirmationBinding m_exitConfirmation;
    ProgramExitBinding m_programExitBinding;
    ControlSocketBinding m_controlSocket;
    TransferReleaseBinding m_transferRelease;
    EndReservationBinding m_endReservation;
    AlternateSeatBinding m_alternateSeat;
    ParkingBinding m_parking;
    SignUpBinding m_signUp;
    ChargeBinding m_charge;
    InquiryBinding m_inquiry;
    HandoffBinding m_handoff;
};

} // namespace kavnir
