/*
 * Builds the launcher's parts, links them to each other and runs the start-up and shutdown steps
 * around them. The constructor only wires; work begins in componentComplete(), once QML has set
 * the properties, and some of it is held back until onFirstFrame(). Choices made on the screens
 * change the shared state and then call rebuild(), which tells the bindings. Longer actions go
 * through runUnderBusyLock(), so that one runs at a time. Callbacks that may outlive their target
 * hold a QPointer to it.
 */
#include "controller/launchercontroller.h"

#include "account/rememberedpassword.h"
#include "buildsettings.h"
#include "common/timings.h"
#include "controller/actionfailure.h"
#include "controller/loginrestore.h"
#include "controller/mainwindowmanager.h"
#include "controller/sessionpagebinding.h"
#include "engine/legacyengineexecutables.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "seat/sessionchecks.h"
#include "service/memberprofile.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"
#include "system/stafflevel.h"
#include "ui/connectionseathealth.h"
#include "ui/sidebarmenu.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace kavnir {

namespace {
// Read at start and written by chooseStreamingPreset(); both must use the same key or the choice
// is lost between runs.
const QString settingStreamingPreset = u"lastStreamingPreset"_qs;
const QString autologinMarker = u"autologin"_qs;

// Accepts an empty pointer and leaves it empty, so a repeated call does nothing.
void stopTimer(std::unique_ptr<QTimer> &timer)
{
    if (timer)
        timer->stop();
    timer.reset();
}
} // namespace

LauncherController::LauncherController(QObject *parent)
    : LauncherController(ControllerEnvironment::ofRunningProcess(), parent)
{}

// Members are built in the order the header declares them, whatever the order here. Several parts
// receive references to, or lambdas over, parts built after them: m_sessionEnd gets
// m_exitConfirmation, and its first lambda reaches m_parking. A part may store these while it is
// being constructed, but must not use them until the whole controller is built.
LauncherController::LauncherController(ControllerEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_notifier(this)
    , m_seat(*this, this)
    , m_sessionLog(m_notifier, this)
    , m_memberLogin(*this, this)
    , m_sessionPage(m_seat, this)
    , m_waitQueue(m_seat, m_continuity, *this, this)
    , m_sessionEnd({m_seat, m_continuity, *this, m_exitConfirmation,
                    [this] { m_parking.cleanUpBeforeNewConnect(); },
                    [this] {
                        m_waitQueue.queue()->resetWaitQueue();
                    }},
                   this)
    , m_watch(m_seat, *this, this)
    , m_update(
          *this, m_memberLogin, [this] { return m_window.data(); }, this)
    , m_remoteScreen(m_seat, *this, m_sessionEnd, reopenContext(), this)
    , m_exitConfirmation([this] { return m_mounted; }, this)
    , m_programExitBinding(
          {m_seat, m_continuity, *this, m_exitConfirmation, m_sessionEnd,
           [this](QString detail) { return m_parking.closeKeepingPark(std::move(detail)); },
           [this] {
               return isRemoteClosedNoticeShown(m_seat.connectionScreen());
           }},
          this)
    , m_controlSocket(m_seat, this)
    , m_transferRelease(m_seat, m_controlSocket, this)
    , m_endReservation(*this)
    , m_alternateSeat(m_seat, *this, this)
    , m_parking({m_seat, m_continuity, *this, m_exitConfirmation, m_sessionEnd.exitIntents(),
                 [this] {
                     return m_sessionEnd.endRetryPort();
                 }},
                this)
    , m_signUp(*this, this)
    , m_charge(
          *this, [this]() -> const MemberState * { return isLoggedIn() ? &m_member : nullptr; },
          this)
    , m_inquiry(m_seat, *this, this)
    , m_handoff(
          m_seat, m_continuity, *this, [this] { m_parking.resumeParkedSession(); }, this)
{
    // One source for every flow that may hold a new seat back.
    m_seat.setConnectBlockersSource([this] {
        // Asked afresh on every call: the session end supplies the first set, and the other three
        // flows add theirs to the same object.
        ConnectBlockers blockers = m_sessionEnd.connectBlockers();
        m_waitQueue.addConnectBlockers(blockers);
        m_parking.addConnectBlockers(blockers);
        m_handoff.addConnectBlockers(blockers);
        return blockers;
    });
    // m_parking takes m_seat in its constructor, so the link back can only be set once both exist.
    m_seat.setParkedResume(&m_parking);
    m_parking.setCompletedHandoffCleanUp(
        [this](const ParkedSessionTicket &ticket) { m_handoff.cleanUpCompletedHandoff(ticket); });
    // In the order the three were made, as they used to connect themselves.
    connect(this, &LauncherController::stateChanged, &m_watch, &WatchBinding::shellChanged);
    connect(this, &LauncherController::stateChanged, &m_programExitBinding,
            &ProgramExitBinding::changed);
    connect(this, &LauncherController::stateChanged, &m_parking, &ParkingBinding::changed);
    // m_remoteScreen is declared after m_watch and so destroyed before it; the QPointer keeps this
    // callback from reaching a dead screen.
    m_watch.setReopenRemoteScreen([screen = QPointer<RemoteScreenBinding>(&m_remoteScreen)] {
        return RemoteScreenBinding::reopenThrough(screen);
    });
    connect(&m_watch, &WatchBinding::changed, this, &LauncherController::watchViewportChanged);
    // m_memberLogin is built before the update, sign-up and session-end parts it needs, so it gets
    // them through setters.
    m_memberLogin.setVersionGate(&m_update);
    m_memberLogin.setSignUpEntrance(&m_signUp);
    m_memberLogin.setLogoutSessionEnd(&m_sessionEnd);
    m_memberLogin.setRecoveryStoreSource(
        [this]() -> const RecoveryStore & { return recoveryStore(); });
    m_memberLogin.setRemainingTimeClockReset(
        [this](qint64 minutes) { m_seat.resetRemainingTimeClock(minutes); });
    connect(&m_seat, &SeatSession::stateChanged, this, &LauncherController::rebuild);
    // Wider than the busy lock alone: the page also stays locked while a logout, close or exit is
    // ending the session.
    m_sessionPage.setBusyLockSource([this] { return m_busy.lockHeld || isEndingSession(); });
    m_sessionPage.setParkOfferedSource([this] { return m_parking.isParkOffered(); });
    connect(&m_parking, &ParkingBinding::changed, &m_sessionPage, &SessionPageBinding::refresh);
    connect(this, &LauncherController::controlsChanged, &m_sessionPage,
            &SessionPageBinding::refresh);
}

ReopenContext LauncherController::reopenContext()
{
    ReopenContext context;
    // Evaluated when called, not now: m_transferRelease does not exist yet while m_remoteScreen is
    // being constructed. Once the controller is gone it answers false.
    context.releasing = [self = QPointer<LauncherController>(this)] {
        return self && self->m_transferRelease.release().isReleaseRunning();
    };
    context.describeSeatHealth = describeSeatHealth;
    return context;
}

LauncherController::~LauncherController()
{
    // Cleared first, so that runUnderBusyLock() refuses new actions during the steps below.
    m_mounted = false;
    closeWatchViewer();
    stopTimer(m_programExit.resendTimer);
    ++m_programExit.resendGeneration;
    detachWindowListener();
    m_sessionLog.detach();
    // The waiting callbacks capture this, so they are dropped unrun.
    m_afterFirstFrame.clear();
}

void LauncherController::componentComplete()
{
    // A window assigned by QML before this point was only stored, because setWindow() attaches the
    // listener only when mounted. The next line makes up for that.
    m_mounted = true;
    attachWindowListener();
    m_sessionLog.attach(SessionEventLedger::instance());
    loadParkedArtifactStatus();
    resendStoredExitIntentOnStart();
    deleteLegacyEngineExecutables();
    runAfterFirstFrame([this] { runAutoUpdate(); });
    logStart();
    // The restore steps write straight into the state without any signal; the two rebuilds at the
    // end are what bring the restored values to the screen.
    restoreStreamingPreset();
    restoreLoginFields();
    m_memberLogin.rebuild();
    rebuild();
}

void LauncherController::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
    // Must come before the new window is attached: attachWindowListener() does nothing while a
    // connection is held, so close requests would still come from the old window.
    detachWindowListener();
    m_window = window;
    if (m_mounted)
        attachWindowListener();
    Q_EMIT windowChanged();
    rebuild();
}

void LauncherController::openTimeCredit()
{
    m_charge.openTimeCreditScreen();
}

void LauncherController::selectTab(int tabIndex)
{
    m_views.tabIndex = tabIndex;
    rebuild();
}

void LauncherController::setViewIndex(LauncherView::Page page)
{
    m_views.viewIndex = page;
    rebuild();
}

void LauncherController::chooseGameMode(int mode)
{
    // Either test alone refuses: while the choice is locked, even a mode on the member's list is
    // ignored.
    if (isGameModeLocked() || !m_member.profile.allowedGameModes.contains(mode))
        return;
    m_member.gameMode = mode;
    rebuild();
}

void LauncherController::chooseStreamingPreset(int presetId)
{
    // Only 7 and 10 are accepted. A call with 8, or any call while a connection is starting,
    // changes nothing and writes nothing.
    if (isConnectionStarting() || (presetId != 7 && presetId != 10))
        return;
    m_member.streamingPreset = presetId;
    rebuild();
    writeLauncherSetting(settingStreamingPreset, QString::number(presetId));
}

const RecoveryStore &LauncherController::recoveryStore()
{
    return m_continuity.store();
}

void LauncherController::onFirstFrame()
{
    if (m_firstFrameSeen)
        return;
    // Set before the callbacks run, so that one which schedules another through
    // runAfterFirstFrame() has it run at once instead of left in a list nobody empties again.
    m_firstFrameSeen = true;
    // The list is moved out first, so the loop walks a local copy that a callback cannot alter.
    const auto callbacks = std::exchange(m_afterFirstFrame, {});
    for (const auto &callback : callbacks)
        callback();
}

void LauncherController::runAfterFirstFrame(std::function<void()> callback)
{
    // After the first frame the callback runs inside this call, before it returns, so the caller's
    // state must be ready by then.
    if (m_firstFrameSeen) {
        callback();
        return;
    }
    m_afterFirstFrame.append(std::move(callback));
}

void LauncherController::onWindowClose()
{
    m_programExitBinding.onWindowClose();
}

MainWindowManager *LauncherController::windowManager() const
{
    return MainWindowManager::of(m_window);
}

void LauncherController::attachWindowListener()
{
    MainWindowManager *manager = windowManager();
    // At most one connection is held, so one close request leads to one onWindowClose(). Without a
    // manager nothing is connected, and the next try comes with a new window.
    if (!manager || m_windowListener)
        return;
    m_windowListener = connect(manager, &MainWindowManager::closeRequested, this,
                               &LauncherController::onWindowClose);
}

void LauncherController::detachWindowListener()
{
    // Disconnecting an empty handle merely returns false, so callers need not check whether a
    // listener was attached.
    disconnect(m_windowListener);
    m_windowListener = {};
}

// The action is taken by value so that the coroutine frame keeps it and its captures alive across
// the await.
QCoro::Task<void> LauncherController::runUnderBusyLock(std::function<QCoro::Task<void>()> action)
{
    // A refused action is not queued; the task completes normally, so the caller cannot tell it
    // from one that ran.
    if (!m_mounted || m_busy.lockHeld)
        co_return;
    QPointer<LauncherController> self(this);
    m_busy.lockHeld = true;
    rebuild();

    // The error is kept instead of passed on at once, so that success and failure both go through
    // the release below.
    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }

    // The controller may have been destroyed during the await. If it is alive but unmounted, the
    // lock is still released, only without a redraw.
    if (self) {
        self->m_busy.lockHeld = false;
        if (self->m_mounted)
            self->rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void LauncherController::requestConnect()
{
    // Connecting is ignored while the watch viewer is still closing.
    if (m_watch.isCloseInProgress())
        return;
    SeatSession *seat = &m_seat;
    showFailureAsToast(QPointer<LauncherController>(this),
                       runUnderBusyLock([seat]() { return seat->connect(); }));
}

void LauncherController::loadParkedArtifactStatus()
{
    m_parking.loadParkedArtifactStatus();
}

void LauncherController::resendStoredExitIntentOnStart()
{
    m_programExit.checkRunning = false;
    m_sessionEnd.resendStoredExitIntentOnStart();
}

void LauncherController::deleteLegacyEngineExecutables()
{
    // The namespace is needed: the member function of the same name would hide the free one, and
    // it takes no argument.
    kavnir::deleteLegacyEngineExecutables(m_environment.executableFolder);
}

void LauncherController::runAutoUpdate()
{
    m_update.startStartupCheck();
}

void LauncherController::logStart()
{
    logSessionEvent(u"APP"_qs, u"고객 접속기 시작"_qs,
                    u"버전 "_qs + QString::fromLatin1(build::versionText), std::nullopt,
                    SessionEventLevel::system);
}

void LauncherController::restoreStreamingPreset()
{
    m_member.streamingPreset =
        kavnir::restoreStreamingPreset(readLauncherSetting(settingStreamingPreset));
}

// Fills the login form from the stored settings and chooses the field that gets the focus: the id
// when none can be restored, otherwise the password. The focus waits for the first frame and needs
// its own rebuild of the login page, since the one at start has already run by then.
void LauncherController::restoreLoginFields()
{
    const QString loginId = readLauncherSetting(QString::fromUtf16(lastLoginIdSetting));
    const QString rememberSetting = QString::fromUtf16(rememberLoginPwSetting);
    const bool markerExists = autologinMarkerExists();
    LoginFormState &form = m_memberLogin.form();
    const RememberDecision decision =
        decideRememberPassword(readLauncherSetting(rememberSetting), markerExists);
    form.rememberPassword = decision.remember;
    // Happens before the id is looked at, so a stored password is dropped even when there is no id
    // to restore.
    if (!decision.remember)
        forgetRememberedPassword();

    // Without a usable id the password is not read, and a decision made by the marker is not
    // saved, so the next start decides again.
    if (!isRestorableLoginId(loginId)) {
        form.idText.clear();
        runAfterFirstFrame([this] {
            m_memberLogin.form().pendingFocus = LoginFocus::MemberId;
            m_memberLogin.rebuild();
        });
        return;
    }
    form.idText = loginId;
    if (decision.remember) {
        const QString password =
            readProtectedLauncherSetting(QString::fromUtf16(lastLoginPwSetting));
        // An empty result leaves the form's password text as it was.
        if (!password.isEmpty())
            form.passwordText = password;
    }
    // Turns the marker's decision into a stored setting, which the next start reads as "1".
    if (decision.decidedByMarker)
        writeLauncherSetting(rememberSetting, u"1"_qs);
    runAfterFirstFrame([this] {
        m_memberLogin.form().pendingFocus = LoginFocus::Password;
        m_memberLogin.rebuild();
    });
}

bool LauncherController::autologinMarkerExists() const
{
    // Only a folder of that name beside the executable counts; a plain file, or nothing there,
    // gives false.
    return QFileInfo(QDir(m_environment.executableFolder).filePath(autologinMarker)).isDir();
}

} // namespace kavnir
