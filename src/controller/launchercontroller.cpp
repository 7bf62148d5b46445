#include "controller/launchercontroller.h"

#include "account/rememberedpassword.h"
#include "buildsettings.h"
#include "common/timings.h"
#include "controller/actionfailure.h"
#include "controller/loginrestore.h"
#include "controller/mainwindowmanager.h"
#include "controller/sessionchecks.h"
#include "engine/legacyengineexecutables.h"
#include "ledger/logsessionevent.h"
#include "ledger/sessioneventledger.h"
#include "service/memberprofile.h"
#include "service/valuescramblers.h"
#include "system/launchersettings.h"
#include "system/stafflevel.h"
#include "ui/sidebarmenu.h"

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <limits>

namespace kavnir {

namespace {
const QString settingStreamingPreset = u"lastStreamingPreset"_qs;
const QString autologinMarker = u"autologin"_qs;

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

LauncherController::LauncherController(ControllerEnvironment environment, QObject *parent)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_notifier(this)
    , m_seat(*this, this)
    , m_sessionLog(m_notifier, this)
    , m_memberLogin(*this, this)
    , m_sessionPage(m_seat, this)
    , m_waitQueue(*this)
    , m_sessionEnd(*this)
    , m_watch(*this)
    , m_update(*this)
    , m_remoteScreen(*this)
    , m_exitConfirmation([this] { return m_mounted; }, this)
    , m_programExitBinding(*this)
    , m_controlSocket(m_seat, this)
    , m_transferRelease(m_seat, m_controlSocket, this)
    , m_endReservation(*this)
    , m_alternateSeat(*this)
    , m_parking(*this)
    , m_signUp(m_notifier, this)
    , m_charge(
          m_notifier,
          [this]() -> const MemberState * { return isLoggedIn() ? &m_member : nullptr; }, this)
    , m_inquiry(*this)
    , m_handoff(*this)
{
    // One source for every flow that may hold a new seat back.
    m_seat.setConnectBlockersSource([this] {
        ConnectBlockers blockers = m_sessionEnd.connectBlockers();
        m_waitQueue.addConnectBlockers(blockers);
        m_parking.addConnectBlockers(blockers);
        m_handoff.addConnectBlockers(blockers);
        return blockers;
    });
    m_seat.setParkedResume(&m_parking);
    m_parking.setCompletedHandoffCleanUp(
        [this](const ParkedSessionTicket &ticket) { m_handoff.cleanUpCompletedHandoff(ticket); });
    connect(&m_watch, &WatchBinding::changed, this, &LauncherController::watchViewportChanged);
    m_memberLogin.setVersionGate(&m_update);
    m_memberLogin.setSignUpEntrance(&m_signUp);
    m_memberLogin.setLogoutSessionEnd(&m_sessionEnd);
    m_memberLogin.setRecoveryStoreSource(
        [this]() -> const RecoveryStore & { return recoveryStore(); });
    m_memberLogin.setRemainingTimeClockReset(
        [this](qint64 minutes) { m_seat.resetRemainingTimeClock(minutes); });
    connect(&m_seat, &SeatSession::stateChanged, this, &LauncherController::rebuild);
    m_sessionPage.setBusyLockSource([this] { return m_busy.lockHeld || isEndingSession(); });
    m_sessionPage.setParkOfferedSource([this] { return m_parking.isParkOffered(); });
    connect(&m_parking, &ParkingBinding::changed, &m_sessionPage, &SessionPageBinding::refresh);
    connect(this, &LauncherController::controlsChanged, &m_sessionPage,
            &SessionPageBinding::refresh);
}

LauncherController::~LauncherController()
{
    m_mounted = false;
    closeWatchViewer();
    stopTimer(m_programExit.resendTimer);
    ++m_programExit.resendGeneration;
    detachWindowListener();
    m_sessionLog.detach();
    m_afterFirstFrame.clear();
}

void LauncherController::componentComplete()
{
    m_mounted = true;
    attachWindowListener();
    m_sessionLog.attach(SessionEventLedger::instance());
    loadParkedArtifactStatus();
    resendStoredExitIntentOnStart();
    deleteLegacyEngineExecutables();
    runAfterFirstFrame([this] { runAutoUpdate(); });
    logStart();
    restoreStreamingPreset();
    restoreLoginFields();
    m_memberLogin.rebuild();
    rebuild();
}

void LauncherController::setWindow(QWindow *window)
{
    if (m_window == window)
        return;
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
    if (isGameModeLocked() || !m_member.profile.allowedGameModes.contains(mode))
        return;
    m_member.gameMode = mode;
    rebuild();
}

void LauncherController::chooseStreamingPreset(int presetId)
{
    if (isConnectionStarting() || (presetId != 7 && presetId != 10))
        return;
    m_member.streamingPreset = presetId;
    rebuild();
    writeLauncherSetting(settingStreamingPreset, QString::number(presetId));
}

RemainingTimeView LauncherController::remainingTime() const
{
    RemainingTimeView view = computeRemainingTime(m_seat.billedClockReading());
    view.parkedSeatRunning = m_continuity.parkedLobby && !m_seat.hasSession();
    return view;
}

QVariantList LauncherController::allowedGameModes() const
{
    QVariantList modes;
    for (int mode : m_member.profile.allowedGameModes)
        modes.append(mode);
    return modes;
}

bool LauncherController::isGameModeLocked() const
{
    return m_member.profile.modeLock;
}

bool LauncherController::isConnectionStarting() const
{
    return m_seat.isConnecting();
}

bool LauncherController::isLobbyBackEnabled() const
{
    const ContinuityState &c = m_continuity;
    return m_views.spectatingPageIndex == LauncherView::Workspace && !c.parkedCheckRunning &&
           !c.resumeRunning && !isConnectionStarting() && !c.parkedLobbyEndRunning &&
           !m_busy.logoutInProgress && !c.parkPreparationRunning && !m_exit.exiting;
}

bool LauncherController::isCloseEnabled() const
{
    const ContinuityState &continuity = m_continuity;
    CloseButtonFacts facts;
    facts.remoteScreenClosedNoticeShown = isRemoteClosedNoticeShown(m_seat.connectionScreen());
    facts.closeActionDisabled =
        m_programExitBinding.closeAction() == MainWindowCloseAction::disabled;
    facts.startupRecoveryCheckRunning = continuity.startupRecoveryCheckRunning;
    facts.loginInFlight = loginForm().loginInFlight;
    facts.connecting = m_seat.isConnecting();
    facts.parkPreparationRunning = continuity.parkPreparationRunning;
    facts.resumeRunning = continuity.resumeRunning;
    return isCloseButtonEnabled(facts);
}

bool LauncherController::isStaff() const
{
    return staffFlag();
}

QString LauncherController::staffTabLabel() const
{
    return isStaff() ? kavnir::staffTabLabel() : QString();
}

QVariantList LauncherController::sidebarEntries() const
{
    return sidebarMenuModel(isStaff(), staffTabLabel());
}

QString LauncherController::versionText() const
{
    return QString::fromLatin1(build::versionText);
}

QString LauncherController::supportPhone() const
{
    return QString::fromUtf8(build::supportPhone);
}

const RecoveryStore &LauncherController::recoveryStore()
{
    return kavnir::recoveryStore(m_continuity);
}

void LauncherController::onFirstFrame()
{
    if (m_firstFrameSeen)
        return;
    m_firstFrameSeen = true;
    const auto callbacks = std::exchange(m_afterFirstFrame, {});
    for (const auto &callback : callbacks)
        callback();
}

void LauncherController::runAfterFirstFrame(std::function<void()> callback)
{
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

LauncherController::Snapshot LauncherController::snapshot() const
{
    Snapshot now;
    now.viewIndex = m_views.viewIndex;
    now.tabIndex = m_views.tabIndex;
    now.spectatingPageIndex = m_views.spectatingPageIndex;
    now.loggedIn = isLoggedIn();
    now.memberId = m_member.memberId;
    now.displayName = m_member.displayName;
    now.gameName = m_member.gameName;
    now.gameMode = m_member.gameMode;
    now.streamingPreset = m_member.streamingPreset;
    now.allowedGameModes = m_member.profile.allowedGameModes;
    now.gameModeLocked = isGameModeLocked();
    now.remainingTime = remainingTime();
    now.busy = m_busy.lockHeld;
    now.connectionStarting = isConnectionStarting();
    now.lobbyBackEnabled = isLobbyBackEnabled();
    now.closeEnabled = isCloseEnabled();
    return now;
}

void LauncherController::rebuild()
{
    const Snapshot before = std::exchange(m_lastSnapshot, snapshot());
    const Snapshot &now = m_lastSnapshot;
    if (before.viewIndex != now.viewIndex || before.tabIndex != now.tabIndex ||
        before.spectatingPageIndex != now.spectatingPageIndex)
        Q_EMIT viewChanged();
    if (before.loggedIn != now.loggedIn || before.memberId != now.memberId ||
        before.displayName != now.displayName || before.gameName != now.gameName ||
        before.gameMode != now.gameMode || before.streamingPreset != now.streamingPreset ||
        before.allowedGameModes != now.allowedGameModes ||
        before.gameModeLocked != now.gameModeLocked)
        Q_EMIT memberChanged();
    if (!(before.remainingTime == now.remainingTime))
        Q_EMIT remainingTimeChanged();
    if (before.busy != now.busy || before.connectionStarting != now.connectionStarting ||
        before.lobbyBackEnabled != now.lobbyBackEnabled || before.closeEnabled != now.closeEnabled)
        Q_EMIT controlsChanged();
    Q_EMIT stateChanged();
}

MainWindowManager *LauncherController::windowManager() const
{
    return MainWindowManager::of(m_window);
}

void LauncherController::attachWindowListener()
{
    MainWindowManager *manager = windowManager();
    if (!manager || m_windowListener)
        return;
    m_windowListener = connect(manager, &MainWindowManager::closeRequested, this,
                               &LauncherController::onWindowClose);
}

void LauncherController::detachWindowListener()
{
    disconnect(m_windowListener);
    m_windowListener = {};
}

QCoro::Task<void> LauncherController::runUnderBusyLock(std::function<QCoro::Task<void>()> action)
{
    if (!m_mounted || m_busy.lockHeld)
        co_return;
    QPointer<LauncherController> self(this);
    m_busy.lockHeld = true;
    rebuild();

    std::exception_ptr failure;
    try {
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }

    if (self) {
        self->m_busy.lockHeld = false;
        if (self->m_mounted)
            self->rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LauncherController::routeAfterLogin()
{
    QPointer<LauncherController> self(this);
    const QString memberId = m_member.memberId;
    m_continuity.postLoginRoutingRunning = true;
    m_continuity.otherComputerStateUnsettled = false;
    rebuild();

    std::exception_ptr failure;
    try {
        co_await routeAfterLoginSteps(self, memberId);
    } catch (...) {
        failure = std::current_exception();
    }

    if (self) {
        self->m_continuity.postLoginRoutingRunning = false;
        if (self->m_mounted)
            self->rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LauncherController::routeAfterLoginSteps(QPointer<LauncherController> self,
                                                           QString memberId)
{
    co_await self->checkParkedSessionAfterLogin();
    if (!self || !self->m_mounted || !self->isLoggedIn() || self->m_member.memberId != memberId)
        co_return;

    const ContinuityState &continuity = self->m_continuity;
    if (continuity.parkedCheckFoundSession || continuity.hasParkedTicket() ||
        continuity.recoveryCleanUpOutstanding || self->m_seat.hasSession())
        co_return;

    if (self->m_member.remainingMinutes > 0) {
        if (co_await self->checkHandoffAfterLogin() || !self)
            co_return;
        if (co_await self->recoverQueueClaim() || !self)
            co_return;
        co_await self->probeWaitQueueAfterLogin();
        co_return;
    }

    self->m_continuity.otherComputerStateUnsettled = false;
    // Not awaited: the routing is done once the message is up.
    [[maybe_unused]] auto shown =
        self->m_notifier.showTimedMessage(u"남은 시간이 없습니다.|충전 후 이용해 주세요."_qs,
                                          timings().noMinutesMessage, u"Message"_qs);
}

QCoro::Task<void> LauncherController::checkParkedSessionAfterLogin()
{
    co_await m_parking.checkParkedSessionAfterLogin();
}

QCoro::Task<bool> LauncherController::checkHandoffAfterLogin()
{
    return m_handoff.checkHandoffAfterLogin(m_member.memberId);
}

QCoro::Task<bool> LauncherController::recoverQueueClaim()
{
    return m_waitQueue.recoverClaimAfterLogin();
}

QCoro::Task<void> LauncherController::probeWaitQueueAfterLogin()
{
    return m_waitQueue.probeAfterLogin();
}

void LauncherController::bringWindowToFront()
{
    if (!m_mounted)
        return;
    if (MainWindowManager *manager = windowManager()) {
        manager->show();
        manager->focus();
    }
    rebuild();
}

void LauncherController::requestConnect()
{
    if (m_watch.isCloseInProgress())
        return;
    SeatSession *seat = &m_seat;
    showFailureAsToast(QPointer<LauncherController>(this),
                       runUnderBusyLock([seat]() { return seat->connect(); }));
}

void LauncherController::setRemainingMinutes(qint64 minutes)
{
    m_member.remainingMinutes = std::max<qint64>(minutes, 0);
}

void LauncherController::setGameMode(int mode)
{
    m_member.gameMode = mode;
}

void LauncherController::showToast(const QString &text, std::chrono::milliseconds duration,
                                   const QString &accentColour)
{
    if (accentColour.isEmpty())
        m_notifier.showToast(text, duration);
    else
        m_notifier.showToast(text, duration, QColor::fromString(accentColour));
}

void LauncherController::showTimedMessage(const QString &text, std::chrono::milliseconds duration,
                                          const QString &title)
{
    // Nobody waits for it to close.
    m_notifier.showTimedMessage(text, duration, title);
}

void LauncherController::exitProgramFully(const QString &detail, const QString &endKind,
                                          int exitCode)
{
    // The seat session asks for this only when the operator turns a closed remote
    // window into program exit 1: nobody is asked.
    m_sessionEnd.exitProgramFully(detail, endKind, exitCode, true);
}

void LauncherController::startRoutingAfterLogin()
{
    showFailureAsToast(QPointer<LauncherController>(this), routeAfterLogin());
}

bool LauncherController::isIdleForLogout() const
{
    const ContinuityState &continuity = m_continuity;
    return !m_exit.exiting && m_views.spectatingPageIndex == LauncherView::Workspace &&
           !m_busy.logoutInProgress && !continuity.postLoginRoutingRunning &&
           !continuity.parkedCheckRunning && !continuity.resumeRunning &&
           !continuity.parkedLobbyEndRunning && !continuity.parkPreparationRunning &&
           !m_seat.isConnecting();
}

void LauncherController::closeViewerAndDropResume()
{
    closeWatchViewer();
    ++m_continuity.resumeGeneration;
}

void LauncherController::closeWatchViewer()
{
    m_watch.closeWatchViewer();
}

bool LauncherController::isResumeAttemptCurrent(quint64 attempt, const QString &memberId) const
{
    ResumeAttemptFacts facts;
    facts.mounted = m_mounted;
    facts.loggedIn = isLoggedIn();
    facts.exiting = m_exit.exiting;
    facts.resumeRunning = m_continuity.resumeRunning;
    facts.connecting = m_seat.isConnecting();
    facts.resumeGeneration = m_continuity.resumeGeneration;
    facts.loggedInMemberId = m_member.memberId;
    facts.logoutInProgress = m_busy.logoutInProgress;
    facts.parkedLobbyEndRunning = m_continuity.parkedLobbyEndRunning;
    return kavnir::isResumeAttemptCurrent(facts, attempt, memberId);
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

void LauncherController::restoreLoginFields()
{
    const QString loginId = readLauncherSetting(QString::fromUtf16(lastLoginIdSetting));
    const QString rememberSetting = QString::fromUtf16(rememberLoginPwSetting);
    const bool markerExists = autologinMarkerExists();
    LoginFormState &form = m_memberLogin.form();
    const RememberDecision decision =
        decideRememberPassword(readLauncherSetting(rememberSetting), markerExists);
    form.rememberPassword = decision.remember;
    if (!decision.remember)
        forgetRememberedPassword();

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
        if (!password.isEmpty())
            form.passwordText = password;
    }
    if (decision.decidedByMarker)
        writeLauncherSetting(rememberSetting, u"1"_qs);
    runAfterFirstFrame([this] {
        m_memberLogin.form().pendingFocus = LoginFocus::Password;
        m_memberLogin.rebuild();
    });
}

bool LauncherController::autologinMarkerExists() const
{
    return QFileInfo(QDir(m_environment.executableFolder).filePath(autologinMarker)).isDir();
}

} // namespace kavnir
