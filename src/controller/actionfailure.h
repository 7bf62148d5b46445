#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

namespace kavnir {

class LauncherController;

// Awaits an action the member started and shows its failure as a toast, as every failed
// controller action is shown. Nothing is shown once the controller is gone.
QCoro::Task<> showFailureAsToast(QPointer<LauncherController> controller, QCoro::Task<> action);

} // namespace kavnir
