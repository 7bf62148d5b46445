/*
 * Joins the wait queue to the seat session, the continuity store and the shell. As the queue's
 * port it answers questions about login, live session and parked ticket from their current state,
 * and passes view changes, toasts and exit on to them. In the other direction a claimRequested
 * signal becomes a connect flow run that carries a copy of the entry. After a login, one call
 * takes up a claim left behind and another looks for a reservation the service still holds. The
 * seat session, continuity and shell are held by reference and must outlive the binding.
 */
#include "seat/waitqueuebinding.h"

#include "common/shellport.h"
#include "continuity/continuity.h"
#include "continuity/queueclaimrecord.h"
#include "seat/connectflow.h"
#include "seat/queueclaimflow.h"
#include "seat/seatsession.h"

namespace kavnir {

namespace {

// The entry is held as a copy, while the queue is only watched through a QPointer, which turns
// null if the queue is destroyed during a run.
ConnectRunOptions claimOptions(QPointer<WaitQueue> queue, WaitQueueEntry entry)
{
    ConnectRunOptions options;
    options.claimEntry = std::move(entry);
    options.queue = std::move(queue);
    return options;
}

} // namespace

// The queue receives this object as its port while it is still being built, which works because
// the queue's constructor only stores the reference. Being both a member and a child does not
// delete it twice: members go before the QObject base, and a destroyed child leaves its parent's
// list.
WaitQueueBinding::WaitQueueBinding(SeatSession &seat, Continuity &continuity, ShellPort &shell,
                                   QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_continuity(continuity)
    , m_shell(shell)
    , m_queue(*this, this)
{
    m_seat.setWaitQueue(this);
    connect(&m_queue, &WaitQueue::claimRequested, this, &WaitQueueBinding::claimCurrentEntry);
}

WaitQueueBinding::~WaitQueueBinding()
{
    // Runs before m_queue is destroyed, so the seat session is detached while the binding is still
    // whole.
    m_seat.setWaitQueue(nullptr);
}

void WaitQueueBinding::addConnectBlockers(ConnectBlockers &blockers) const
{
    const QueueClaimState &claims = m_queue.claimState();
    blockers.claimRecordUnreadable = claims.recordUnreadable;
    // The record in memory comes first; the file is read only when there is none and it is not
    // already known to be unreadable.
    std::optional<QueueClaimRecord> record = claims.record;
    if (!record && !blockers.claimRecordUnreadable) {
        // A record this login has not taken up (the routing stopped at a parked seat,
        // or before it for want of minutes) still stands for a claim whose seat may
        // exist.
        try {
            const QueueClaimArtifactRead read = readQueueClaimArtifact(m_continuity.store());
            blockers.claimRecordUnreadable =
                read.status == PendingWaitQueueClaimArtifactStatus::unreadable;
            record = read.record;
        } catch (const std::exception &) {
            // No place for records on this computer: none can have been left there.
        }
    }
    if (record) {
        blockers.claimRecord = OwnedRecord{record->userId, record->dealerCode};
        const std::shared_ptr<ServiceSession> live = m_seat.currentSession().session;
        // Tells whether the record stems from the very request that started the live session. An
        // empty key never counts as a match, so two missing keys are not taken for the same
        // request.
        blockers.claimRecordOfLiveSession = live && !live->startRequestKey.isEmpty() &&
                                            live->startRequestKey == record->startRequestKey;
    }
    blockers.waitQueueEntryHeld = m_queue.hasEntry();
}

QCoro::Task<bool> WaitQueueBinding::recoverClaimAfterLogin()
{
    SeatSession *seat = &m_seat;
    QPointer<WaitQueue> queue(&m_queue);
    // Member values are read when the call is made, so the recovery works for the member logged in
    // at that time.
    const MemberState &member = m_seat.member();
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
    return m_queue.probeWaitQueueAfterLogin(m_seat.member().memberId);
}

void WaitQueueBinding::claimCurrentEntry()
{
    const WaitQueueEntry *entry = m_queue.currentEntry();
    if (!entry)
        return;
    SeatSession *seat = &m_seat;
    // The entry is copied now, because a later poll may replace the one currentEntry points to.
    // The lambda carries the options by value for the same reason.
    ConnectRunOptions options = claimOptions(QPointer<WaitQueue>(&m_queue), *entry);
    m_shell.startUnderBusyLock([seat, options]() { return runConnectFlow(seat, options); });
}

bool WaitQueueBinding::isMounted() const
{
    return m_shell.isMounted();
}

bool WaitQueueBinding::isExiting() const
{
    return m_shell.isExiting();
}

std::optional<QueueCredentials> WaitQueueBinding::credentials() const
{
    // None unless someone is logged in, and the queue's poll, probe and cancel all stop at that
    // before sending anything.
    if (!m_seat.isLoggedIn())
        return std::nullopt;
    const MemberState &member = m_seat.member();
    return QueueCredentials{member.memberId, member.sessionPassword, member.deviceId};
}

bool WaitQueueBinding::hasLiveSession() const
{
    return m_seat.currentSession().session != nullptr;
}

bool WaitQueueBinding::hasParkedTicket() const
{
    return m_continuity.hasParkedTicket();
}

const RecoveryStore &WaitQueueBinding::recoveryStore()
{
    return m_continuity.store();
}

void WaitQueueBinding::showLobby()
{
    // The connecting flag and the live session are dealt with before the view changes and the seat
    // rebuilds, so both happen on the settled state. Callers must expect more than a change of
    // view here.
    CurrentSessionState &state = m_seat.currentSession();
    state.connecting = false;
    setLiveSession(state, nullptr);
    m_shell.setViewIndex(LauncherView::Lobby);
    m_seat.rebuild();
}

void WaitQueueBinding::showToast(const QString &text, std::chrono::milliseconds duration)
{
    QString shown = text;
    // A bar in the text marks a line break: "a|b" is shown on two lines. The caller's text is left
    // as it was.
    shown.replace(u'|', u'\n');
    m_shell.showToast(shown, duration);
}

void WaitQueueBinding::rebuild()
{
    m_shell.refresh();
}

void WaitQueueBinding::beginProgramExit()
{
    // From here isExiting answers true, which makes the queue ignore another exit request. The
    // window itself is closed later by destroyMainWindow.
    m_shell.setExiting(true);
    m_seat.currentSession().connecting = false;
    m_seat.rebuild();
}

void WaitQueueBinding::destroyMainWindow()
{
    m_shell.closeWindow();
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
