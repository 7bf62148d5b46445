#include "controller/remotescreenbinding.h"

#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "controller/launchercontroller.h"
#include "ui/connectionseathealth.h"

namespace kavnir {

RemoteScreenBinding::RemoteScreenBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
{
    QPointer<RemoteScreenBinding> self(this);
    controller.watch()->setReopenRemoteScreen([self] { return reopenThrough(self); });
}

void RemoteScreenBinding::reopen()
{
    QCoro::Task<> locked = m_controller.runUnderBusyLock([this] { return reopenRemoteScreen(); });
    runDetached(std::move(locked), lcSeat, "remote screen reopen");
}

void RemoteScreenBinding::exitFromNotice()
{
    if (m_controller.isBusy())
        return;
    m_controller.sessionEnd()->exitProgramFully(
        u"고객이 원격화면 닫힘 안내에서 접속종료를 누름"_qs, u"normal"_qs,
        m_controller.seatSession().connectionScreen().remoteClosedCode, false);
}

QCoro::Task<> RemoteScreenBinding::reopenRemoteScreen()
{
    QPointer<WatchBinding> watch(m_controller.watch());
    ReopenContext context;
    context.memory = m_memory;
    context.spectatingLeaving = [watch] {
        return watch && watch->isCloseInProgress();
    };
    QPointer<TransferReleaseBinding> transfer(m_controller.transferRelease());
    context.releasing = [transfer] {
        return transfer && transfer->release().isReleaseRunning();
    };
    context.describeSeatHealth = describeSeatHealth;
    return kavnir::reopenRemoteScreen(m_controller.seat(), std::move(context));
}

QCoro::Task<> RemoteScreenBinding::reopenThrough(QPointer<RemoteScreenBinding> self)
{
    if (!self)
        co_return;
    QCoro::Task<> reopening = self->reopenRemoteScreen();
    co_await std::move(reopening);
}

} // namespace kavnir
