// Where a member goes after logging in: each step is handed to the object that owns its
// flow, in the order the routing takes them.
#include "common/timings.h"
#include "controller/actionfailure.h"
#include "controller/launchercontroller.h"

namespace kavnir {

// Pairs beginPostLoginRouting with endPostLoginRouting around the steps. A step that throws still
// reaches the end call, and its exception goes on to the caller afterwards.
QCoro::Task<void> LauncherController::routeAfterLogin()
{
    // Taken before the first suspension: once the steps are waiting, the controller may be
    // destroyed or another member may be logged in.
    QPointer<LauncherController> self(this);
    const QString memberId = m_member.memberId;
    m_continuity.beginPostLoginRouting();
    rebuild();

    std::exception_ptr failure;
    try {
        co_await routeAfterLoginSteps(self, memberId);
    } catch (...) {
        failure = std::current_exception();
    }

    if (self) {
        self->m_continuity.endPostLoginRouting();
        if (self->m_mounted)
            self->rebuild();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> LauncherController::routeAfterLoginSteps(QPointer<LauncherController> self,
                                                           QString memberId)
{
    const bool parkedFound = co_await self->checkParkedSessionAfterLogin();
    // The check takes its time. A logout, an unmount or a login under another ID meanwhile means
    // the remaining steps no longer belong to this login, so they are dropped.
    if (!self || !self->m_mounted || !self->isLoggedIn() || self->m_member.memberId != memberId)
        co_return;

    const ContinuityState &continuity = self->continuity();
    // A parked session, a recovery clean-up still outstanding or a live seat session comes before
    // the handoff, the queue and the no-minutes message.
    if (parkedFound || continuity.hasParkedTicket() || continuity.recoveryCleanUpOutstanding ||
        self->m_seat.hasSession())
        co_return;

    if (self->m_member.remainingMinutes > 0) {
        // The awaited step finishes before self is read, so the null test covers a controller
        // destroyed during the wait. A true result from either step ends the routing; the queue is
        // probed only after both gave false.
        if (co_await self->checkHandoffAfterLogin() || !self)
            co_return;
        if (co_await self->recoverQueueClaim() || !self)
            co_return;
        co_await self->probeWaitQueueAfterLogin();
        co_return;
    }

    self->m_continuity.setOtherComputerUnsettled(false);
    // Not awaited: the routing is done once the message is up.
    [[maybe_unused]] auto shown =
        self->m_notifier.showTimedMessage(u"남은 시간이 없습니다.|충전 후 이용해 주세요."_qs,
                                          timings().noMinutesMessage, u"Message"_qs);
}

QCoro::Task<bool> LauncherController::checkParkedSessionAfterLogin()
{
    co_await m_parking.checkParkedSessionAfterLogin();
    co_return continuity().parkedCheckFoundSession;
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

void LauncherController::startRoutingAfterLogin()
{
    showFailureAsToast(QPointer<LauncherController>(this), routeAfterLogin());
}

} // namespace kavnir
