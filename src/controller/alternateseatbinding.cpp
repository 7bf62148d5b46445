#include "controller/alternateseatbinding.h"

#include "controller/actionfailure.h"
#include "controller/launchercontroller.h"
#include "seat/alternateseatretry.h"

namespace kavnir {

AlternateSeatBinding::AlternateSeatBinding(LauncherController &controller)
    : QObject(&controller)
    , m_controller(controller)
{}

void AlternateSeatBinding::retryWithAlternateSeat()
{
    SeatSession *seat = m_controller.seat();
    showFailureAsToast(
        QPointer<LauncherController>(&m_controller),
        m_controller.runUnderBusyLock([seat]() { return kavnir::retryWithAlternateSeat(seat); }));
}

void AlternateSeatBinding::exitProgram()
{
    if (m_controller.seatSession().connectionScreen().reassignmentText.isEmpty())
        return;
    m_controller.sessionEnd()->exitProgramFully(u"다른 좌석 재배정 안내 화면에서 프로그램 종료"_qs,
                                                u"window_close"_qs, 0, false);
}

} // namespace kavnir
