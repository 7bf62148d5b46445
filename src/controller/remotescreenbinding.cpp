/*
 * Reopens the remote picture of the current seat, and ends the program from the notice that the
 * picture has closed. The notice's two actions run under the controller's busy lock, while the
 * watch binding gets a reopen callback that takes no lock here. Both reopen paths build the same
 * context and pass it to the shared reopen flow.
 */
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
    // The callback holds a QPointer, so calling it after this object is gone yields a task that
    // does nothing. The controller's watch binding must exist before this constructor runs.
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
    // The exit holds the lock to its end, so that no reopen starts a viewer for a seat
    // being ended.
    SessionEndBinding *sessionEnd = m_controller.sessionEnd();
    // Read at the click and captured by value, so the exit carries the code the notice had then,
    // even if the screen state changes later.
    const int code = m_controller.seatSession().connectionScreen().remoteClosedCode;
    QCoro::Task<> locked = m_controller.runUnderBusyLock([sessionEnd, code] {
        return sessionEnd->exitProgram(u"고객이 원격화면 닫힘 안내에서 접속종료를 누름"_qs,
                                       u"normal"_qs, code);
    });
    runDetached(std::move(locked), lcSeat, "exit from the remote-screen-closed notice");
}

QCoro::Task<> RemoteScreenBinding::reopenRemoteScreen()
{
    QPointer<WatchBinding> watch(m_controller.watch());
    const LauncherController *controller = &m_controller;
    ReopenContext context;
    // The same memory object goes into each context, so it carries over from one reopen to the
    // next.
    context.memory = m_memory;
    // The context gets functions instead of values, so the flow sees the state at the moment it
    // asks. A watch or transfer binding that is gone counts as not busy.
    context.spectatingLeaving = [watch] {
        return watch && watch->isCloseInProgress();
    };
    context.endInProgress = [controller] {
        return controller->isEndingSession();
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
    // Self is used only to start the reopen and is not touched after the wait.
    QCoro::Task<> reopening = self->reopenRemoteScreen();
    co_await std::move(reopening);
}

} // namespace kavnir
