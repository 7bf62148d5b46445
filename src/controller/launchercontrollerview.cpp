// What the controller shows: the values its properties read, and the change signals
// of the groups that changed.
#include "buildsettings.h"
#include "controller/launchercontroller.h"
#include "seat/sessionchecks.h"
#include "system/stafflevel.h"
#include "ui/sidebarmenu.h"

namespace kavnir {

// The time itself comes from the seat's billed clock; only the parked flag is added here. It stays
// false while a seat session exists, even if a parked lobby is still noted.
RemainingTimeView LauncherController::remainingTime() const
{
    RemainingTimeView view = computeRemainingTime(m_seat.billedClockReading());
    view.parkedSeatRunning = continuity().parkedLobby && !m_seat.hasSession();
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
    const ContinuityState &c = continuity();
    // Off for as long as a logout would be refused, the checks after login included.
    return !m_watch.isSpectating() && !c.postLoginRoutingRunning && !c.parkedCheckRunning &&
           !c.resumeRunning && !isConnectionStarting() && !c.parkedLobbyEndRunning &&
           !m_busy.logoutInProgress && !c.parkPreparationRunning && !m_exit.exiting;
}

// Collects the facts from the seat, the continuity state, the login form and the exit binding, and
// leaves the decision to isCloseButtonEnabled. A new reason to block the close needs a fact here
// and a rule there.
bool LauncherController::isCloseEnabled() const
{
    const ContinuityState &continuity = this->continuity();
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
    // The namespace is needed: inside this class the bare name finds this method, which would then
    // call itself.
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

// Copies the values that rebuild compares. A property announced by one of the grouped signals has
// to be copied here and compared there, or its change goes out through stateChanged alone.
LauncherController::Snapshot LauncherController::snapshot() const
{
    Snapshot now;
    now.viewIndex = m_views.viewIndex;
    now.tabIndex = m_views.tabIndex;
    now.spectatingPageIndex = spectatingPageIndex();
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

// Takes a new snapshot, compares it with the last one and emits one signal for each group that
// differs. If only the game mode goes from 11 to 12, memberChanged is emitted and then
// stateChanged, while the view, time and control groups stay quiet.
void LauncherController::rebuild()
{
    // The new snapshot is stored before any signal goes out, so a slot that calls rebuild again
    // compares against current values. As now refers to the member, the comparisons left in the
    // outer call then see the newest snapshot too.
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
    // Sent on every rebuild, changed or not. Values outside the snapshot, such as the login form's
    // text and message, have no group signal of their own here.
    Q_EMIT stateChanged();
}

} // namespace kavnir
