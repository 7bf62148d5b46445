#pragma once

#include "continuity/exitintentresender.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace kavnir {

// Once at start-up: re-sends the end of a program-exit record that a previous run left
// on disk, with the stored event key. A confirmed end deletes the record; an
// unconfirmed one goes to the resender's loop. A record that cannot be read or
// rebuilt is logged, left on disk and keeps new seats blocked for this run. The
// resender's start-up check is finished in every case.
QCoro::Task<> resendStoredExitIntentOnStart(ExitIntentResender::StoreOpener openStore,
                                            QPointer<ExitIntentResender> resender);

} // namespace kavnir
