/*
 * Starts the retry on another seat under the controller's busy lock and shows its failure as a
 * toast.
 */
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
    // The kavnir:: qualifier picks the free function; the bare name would find this member
    // function instead.
    showFailureAsToast(
        QPointer<LauncherController>(&m_controller),
        m_controller.runUnderBusyLock([seat]() { return kavnir::retryWithAlternateSeat(seat); }));
}

} // namespace kavnir
