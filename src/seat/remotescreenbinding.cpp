/*
 * Connects the buttons of the closed-picture notice to the reopen flow and to the program exit.
 * Both buttons run their work under the shell's busy lock as detached tasks, while
 * reopenRemoteScreen and reopenThrough take no lock themselves. The flow gets its own copy of the
 * context, whose callbacks guard against a destroyed binding.
 */
#include "seat/remotescreenbinding.h"

#include "common/detachedtask.h"
#include "common/logcategories.h"
#include "common/shellport.h"
#include "seat/seatsession.h"
#include "seat/sessionendbinding.h"

namespace kavnir {

RemoteScreenBinding::RemoteScreenBinding(SeatSession &seat, ShellPort &shell,
                                         SessionEndBinding &sessionEnd, ReopenContext context,
                                         QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_shell(shell)
    , m_sessionEnd(sessionEnd)
    , m_context(std::move(context))
{
    // Copies of the context share this one object, so the time written by one reopen is there for
    // the repeat check of the next.
    m_context.memory = std::make_shared<ReopenMemory>();
    // The reopen calls back after its awaits: by then the binding may be gone.
    const QPointer<RemoteScreenBinding> self(this);
    m_context.spectatingLeaving = [self] {
        return self && self->m_shell.isWatchClosing();
    };
    // A destroyed binding counts as an end in progress, so the start decision becomes ignore.
    m_context.endInProgress = [self] {
        return !self || self->m_shell.isEndingSession();
    };
}

void RemoteScreenBinding::reopen()
{
    QCoro::Task<> locked = m_shell.runUnderBusyLock([this] { return reopenRemoteScreen(); });
    runDetached(std::move(locked), lcSeat, "remote screen reopen");
}

void RemoteScreenBinding::exitFromNotice()
{
    // The exit holds the lock to its end, so that no reopen starts a viewer for a seat
    // being ended.
    SessionEndBinding *sessionEnd = &m_sessionEnd;
    const int code = m_seat.connectionScreen().remoteClosedCode;
    QCoro::Task<> locked = m_shell.runUnderBusyLock([sessionEnd, code] {
        return sessionEnd->exitProgram(u"고객이 원격화면 닫힘 안내에서 접속종료를 누름"_qs,
                                       u"normal"_qs, code);
    });
    runDetached(std::move(locked), lcSeat, "exit from the remote-screen-closed notice");
}

QCoro::Task<> RemoteScreenBinding::reopenRemoteScreen()
{
    return kavnir::reopenRemoteScreen(&m_seat, m_context);
}

QCoro::Task<> RemoteScreenBinding::reopenThrough(QPointer<RemoteScreenBinding> self)
{
    if (!self)
        co_return;
    // Nothing reads self after this wait begins, so the binding may go meanwhile.
    QCoro::Task<> reopening = self->reopenRemoteScreen();
    co_await std::move(reopening);
}

} // namespace kavnir
