#include "seat/controlcommandapply.h"

#include "ledger/logsessionevent.h"
#include "seat/controlsocketoperations.h"

#include <QPointer>

namespace kavnir {

namespace {

QCoro::Task<> terminateLiveSession(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                   ControlCommand command)
{
    QPointer<QObject> alive(seat);
    logSessionEvent(u"ADMIN_PUSH"_qs, u"관리자 종료 명령 수신"_qs, command.reason,
                    command.resultCode, SessionEventLevel::warning);
    // Under way while the session ends; awaited before "applied" so the two arrive in
    // order.
    QCoro::Task<bool> received = sendControlAck(session, command.commandId, u"received"_qs);
    session->resultCode = command.resultCode;
    session->detailCode = command.detailCode;

    QCoro::Task<> ending = seat->handleServerSessionEnd(session, command.reason);
    co_await std::move(ending);
    // Applied only when the session was really let go; an engine that would not stop
    // keeps it live, and the service then hears only "received".
    const bool applied = alive && !isLiveSession(*seat, session);

    co_await std::move(received);
    if (applied)
        co_await sendControlAck(session, command.commandId, u"applied"_qs);
}

} // namespace

QCoro::Task<> applyControlCommand(SeatSession *seat, std::shared_ptr<ServiceSession> session,
                                  ControlCommand command)
{
    // A release is the hand-over's own to carry out (continuity), never this one's.
    if (command.action != QString::fromUtf16(terminateSessionAction) ||
        !isLiveSession(*seat, session))
        co_return;
    co_await terminateLiveSession(seat, std::move(session), std::move(command));
}

} // namespace kavnir
