#pragma once

#include "seat/seatsession.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace kavnir {

// A seat refused its owner and the failed session was ended: the reassignment panel
// counts 30 s down while the service cleans the seat up. False, and no panel, when the
// screen is gone or the key is not a session key.
bool startAlternateSeatCountdown(SeatSession &seat, const QString &failedSessionKey);

// The panel's "다시 접속하기" once the countdown is over: one connect that names the
// failed session, so the service does not give the same seat again. Nothing while
// seconds remain, without a key or while another connect runs.
QCoro::Task<> retryWithAlternateSeat(SeatSession *seat);

// Hides the panel and cancels its countdown.
void resetReassignmentPanel(SeatSession &seat);

// The panel's sentence with `secondsLeft` to go.
QString reassignmentStatusText(int secondsLeft);

} // namespace kavnir
