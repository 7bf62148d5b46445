/*
 * Joins the wait queue to the launcher controller. It answers the queue's questions about login,
 * live session and parked ticket from the controller's state, and performs the window, toast and
 * exit steps the queue asks for. A claim becomes a connect flow on one of two paths: under the
 * busy lock when the queue emits claimRequested, or through recoverQueueClaim after a login. The
 * object registers itself with the seat session on construction and takes itself out on
 * destruction.
 */
#include "controller/waitqueuebinding.h"

#include "continuity/queueclaimrecord.h"
#include "controller/actionfailure.h"
#include "controller/launchercontroller.h"
#include "controller/mainwindowmanager.h"
#include "seat/connectflow.h"
#include "seat/queueclaimflow.h"

namespace kavnir {

namespace {

// Both claim paths build their options here, so that a connect run always gets the entry together
// with the queue it came from.
ConnectRunOptions claimOptions(QPointer<WaitQueue> queue, WaitQueueEntry entry)
{
    ConnectRunOptions options;
    options.claimEntry = std::move(entry);
    options.queue = std::move(queue);
    return options;
}

} // namespace

WaitQueueBinding::WaitQueueBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
    , m_queue(*this, this)
{
    controller.seat()->setWaitQueue(this);
    connect(&m_queue, &WaitQueue::claimRequested, this, &WaitQueueBinding::claimCurrentEntry);
}

WaitQueueBinding::~WaitQueueBinding()
{
    // Keeps the seat from holding a pointer to a destroyed binding. The seat itself must still
    // exist at this point.
    m_controller.seat()->setWaitQueue(nullptr);
}

void WaitQueueBinding::addConnectBlockers(ConnectBlockers &blockers) const
{
    const QueueClaimState &claims = m_queue.claimState();
    blockers.claimRecordUnreadable = claims.recordUnreadable;
    // The queue's record in memory comes first; the store is read only when there is none and it
    // was not already found unreadable.
    std::optional<QueueClaimRecord> record = claims.record;
    if (!record && !blockers.claimRecordUnreadable) {
        // A record this login has not taken up (the routing stopped at a parked seat,
        // or before it for want of minutes) still stands for a claim whose seat may
        // exist.
        try {
            const QueueClaimArtifactRead read =
                readQueueClaimArtifact(m_controller.recoveryStore());
            // The flag is false on this path, so the assignment cannot wipe out an earlier
            // "unreadable".
            blockers.claimRecordUnreadable =
                read.status == PendingWaitQueueClaimArtifactStatus::unreadable;
            record = read.record;
        } catch (const std::exception &) {
            // No place for records on this computer: none can have been left there.
        }
    }
    if (record) {
        blockers.claimRecord = OwnedRecord{record->userId, record->dealerCode};
        const std::shared_ptr<ServiceSession> live =
            m_controller.seatSession().currentSession().session;
        // An empty key on the live session matches nothing; without that test a record whose key
        // is empty too would pass for this session's own.
        blockers.claimRecordOfLiveSession = live && !live->startRequestKey.isEmpty() &&
                                            live->startRequestKey == record->startRequestKey;
    }
    blockers.waitQueueEntryHeld = m_queue.hasEntry();
}

QCoro::Task<bool> WaitQueueBinding::recoverClaimAfterLogin()
{
    SeatSession *seat = m_controller.seat();
    // The recovery suspends, and the queue may be gone when it resumes, hence the weak pointer.
    QPointer<WaitQueue> queue(&m_queue);
    const MemberState &member = m_controller.member();
    // The runner only hands back the named flow's task: no coroutine frame holds its
    // captures.
    const ClaimConnectRunner runner = [seat, queue](WaitQueueEntry entry) {
        return runConnectFlow(seat, claimOptions(queue, std::move(entry)));
    };
    return recoverQueueClaim(queue, member.memberId, member.gameMode, member.streamingPreset,
                             runner);
}

QCoro::Task<> WaitQueueBinding::probeAfterLogin()
{
    return m_queue.probeWaitQueueAfterLogin(m_controller.member().memberId);
}

void WaitQueueBinding::claimCurrentEntry()
{
    // The slot takes the entry the queue holds at this moment, and starts nothing when it holds
    // none.
    const WaitQueueEntry *entry = m_queue.currentEntry();
    if (!entry)
        return;
    SeatSession *seat = m_controller.seat();
    // The entry is copied into the options, because the pointer leads into the queue, whose entry
    // may change while the flow runs.
    ConnectRunOptions options = claimOptions(QPointer<WaitQueue>(&m_queue), *entry);
    showFailureAsToast(
        QPointer<LauncherController>(&m_controller),
        m_controller.runUnderBusyLock([seat, options]() { return runConnectFlow(seat, options); }));
}

bool WaitQueueBinding::isMounted() const
{
    return m_controller.isMounted();
}

bool WaitQueueBinding::isExiting() const
{
    return m_controller.isExiting();
}

std::optional<QueueCredentials> WaitQueueBinding::credentials() const
{
    // Callers get no credentials at all before a login, rather than a set with empty fields.
    if (!m_controller.isLoggedIn())
        return std::nullopt;
    const MemberState &member = m_controller.member();
    return QueueCredentials{member.memberId, member.sessionPassword, member.deviceId};
}

bool WaitQueueBinding::hasLiveSession() const
{
    return m_controller.seatSession().currentSession().session != nullptr;
}

bool WaitQueueBinding::hasParkedTicket() const
{
    return m_controller.continuity().hasParkedTicket();
}

const RecoveryStore &WaitQueueBinding::recoveryStore()
{
    return m_controller.recoveryStore();
}

void WaitQueueBinding::showLobby()
{
    CurrentSessionState &state = m_controller.seat()->currentSession();
    // The attempt and the live session are cleared before the page switches, so that the rebuild
    // at the end draws from a state with no seat in it.
    state.connecting = false;
    setLiveSession(state, nullptr);
    m_controller.setViewIndex(LauncherView::Lobby);
    m_controller.seat()->rebuild();
}

void WaitQueueBinding::showToast(const QString &text, std::chrono::milliseconds duration)
{
    QString shown = text;
    // A bar in the queue's text stands for a line break: "a|b" is shown on two lines.
    shown.replace(u'|', u'\n');
    m_controller.notifier()->showToast(shown, duration);
}

void WaitQueueBinding::rebuild()
{
    m_controller.rebuild();
}

void WaitQueueBinding::beginProgramExit()
{
    // Set ahead of the rebuild, so that whatever the rebuild asks already sees the exit under way.
    m_controller.m_exit.exiting = true;
    m_controller.seat()->currentSession().connecting = false;
    m_controller.seat()->rebuild();
}

void WaitQueueBinding::destroyMainWindow()
{
    QWindow *window = m_controller.window();
    if (!window)
        return;
    // The close is no longer a question once the member chose to leave.
    if (MainWindowManager *manager = MainWindowManager::of(window))
        manager->setPreventClose(false);
    // close() delivers the close event before it returns, so the prevention has to be lifted by
    // now. A window without a manager is simply closed.
    window->close();
}

std::optional<QString> WaitQueueBinding::enterWaitQueue(const QJsonObject &queueReply)
{
    return m_queue.enterAfterNoFreeSeat(queueReply);
}

bool WaitQueueBinding::clearClaimRecordOf(const ServiceSession &session)
{
    return clearQueueClaimRecord(m_queue, session);
}

} // namespace kavnir
