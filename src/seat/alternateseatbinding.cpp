/*
 * Hands the panel's retry to the shell as a function that makes the task, so the connect runs
 * under the shell's busy lock.
 */
#include "seat/alternateseatbinding.h"

#include "common/shellport.h"
#include "seat/alternateseatretry.h"

namespace kavnir {

AlternateSeatBinding::AlternateSeatBinding(SeatSession &seat, ShellPort &shell, QObject *parent)
    : QObject(parent)
    , m_seat(seat)
    , m_shell(shell)
{}

void AlternateSeatBinding::retryWithAlternateSeat()
{
    // The pointer is copied into the coroutine's frame, so the task does not depend on this object
    // or on the lambda.
    SeatSession *seat = &m_seat;
    m_shell.startUnderBusyLock([seat]() { return kavnir::retryWithAlternateSeat(seat); });
}

} // namespace kavnir
