/*
 * Awaits an action and turns its LauncherError or standard exception into a toast, so neither
 * reaches the caller.
 */
#include "controller/actionfailure.h"

#include "common/launchererror.h"
#include "controller/launchercontroller.h"
#include "controller/notifier.h"

namespace kavnir {

QCoro::Task<> showFailureAsToast(QPointer<LauncherController> controller, QCoro::Task<> action)
{
    try {
        co_await std::move(action);
    } catch (const LauncherError &failure) {
        // The controller may have been destroyed during the await; the QPointer then reads null.
        if (controller)
            controller->notifier()->showToast(failure.message());
    } catch (const std::exception &) {
        if (controller)
            controller->notifier()->showToast(u"처리 중 오류가 발생했습니다."_qs);
    }
}

} // namespace kavnir
